%
o2001 (pocket - 6061 plate, inch)
; work offset g54, top of plate z0
g20 g90 g17 g40 g80
t3 m6 ; 3/8 end mill
s2400 m3
g0 g54 x0.5 y0.5
g43 z0.1 h3 m8
g1 z-0.125 f8.
x2.5 f12.
y1.5
x0.5
y0.5
g0 z0.1
x1.0 y1.0
g1 z-0.25 f8.
g3 x1.0 y1.0 i0.5 j0. f10.
g0 z0.1 m9
m5
g91 g28 z0
g90
m30
%
