# The run of call i (from 1) of tracer.cpp's table: build, sampler, layout,
# x0, y0, dx, count, n. Keep it in step with the table.
import sys, itertools
xs=[-9.75,-2.5,-1.25,0.25,0.5,1.75,2.5,3.25,20.5,20.25,36.25,37.5,38.75,39.5,45.25]
ys=[-1.5,-0.75,0.5,0.25,5.75,5.5,10.75,11.5,11.25,12.25,13.5]
dxs=[1,-1,2,-2,3,-3,5,-5,0]; counts=[1,5,16,33,61]; ns=[0,3]
calls=[]; m=0
for b in ['SSE3','SSE41','AVX10']:
  for s in [17,18]:
    for t in ['transposed','plain']:
      for x,y,dx,c,n in itertools.product(xs,ys,dxs,counts,ns):
        if (m*7+3)%29!=0: m+=1; continue
        m+=1; calls.append((b,s,t,x,y,dx,c,n))
for a in sys.argv[1:]:
    print(a, calls[int(a)-1])
