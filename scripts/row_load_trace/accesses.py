# Lackey's log (with the tracer's RANGE lines) on stdin; writes one line per
# call: the multiset of loads (L), stores (S) and modifies (M) that fall into
# the image, the record, the constant blocks and the output, by range and
# offset, and size.
import collections
import sys

ranges=[]
segs=[]; cur=collections.Counter(); 
mk=None
for line in sys.stdin:
    if line.startswith('RANGE'):
        _,n,lo,hi=line.split(); ranges.append((n,int(lo,16),int(hi,16)))
        if n=='marker': mk=(int(lo,16),int(hi,16))
        continue
    if len(line)<3 or line[0]!=' ': continue
    k=line[1]
    a,sz=line[3:].strip().split(',')
    a=int(a,16)
    if mk and mk[0]<=a<mk[1]:
        segs.append(cur); cur=collections.Counter(); continue
    for n,lo,hi in ranges:
        if lo<=a<hi:
            cur[(k,n,a-lo,int(sz))]+=1; break
segs.append(cur)
out=open(sys.argv[1],'w')
for i,s in enumerate(segs):
    out.write('%d %s\n'%(i,' '.join('%s:%s:%d:%d*%d'%(k+(c,)) for k,c in sorted(s.items()))))
