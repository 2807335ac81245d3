# Two traces of accesses.py: the calls whose accesses differ, loads of the
# output (the bottom pass's reads of stored top values) left out, grouped by
# the ranges they touch; with a count N, the first N such calls and their runs.
import collections
import os
import subprocess
import sys

a=open(sys.argv[1]).read().split('\n'); b=open(sys.argv[2]).read().split('\n')
kinds=collections.Counter(); rows=[]
for x,y in zip(a,b):
    f=lambda l: collections.Counter(t for t in l.split()[1:] if not t.startswith('L:out'))
    if f(x)!=f(y):
        sx=f(x); sy=f(y)
        d=sorted(['-'+t for t in (sx-sy)]+['+'+t for t in (sy-sx)])
        kinds[tuple(sorted(set(t.split(':')[1] for t in d)))]+=1
        rows.append((x.split()[0], d))
print(kinds)
n=int(sys.argv[3]) if len(sys.argv)>3 else 0
if n and rows:
    w=subprocess.run(['python3',os.path.join(os.path.dirname(__file__),'which.py')]+[r[0] for r in rows],capture_output=True,text=True).stdout.strip().split('\n')
    c=collections.Counter(' '.join(l.split()[1:4])+' '+l.split()[6] for l in w)
    for k,v in sorted(c.items()): print(v,k)
    for l,r in list(zip(w,rows))[:n]: print(l, r[1][:8])
