%
o2001 (pocket - 6061 plate, inch)
; work offset g54, top of plate z0
g21 g90 g17 g40 g80
t3 m6 ; 3/8 end mill
s2400 m3
g0 g54 x12.7 y12.7
g43 z2.54 h3 m8
g1 z-3.175 f203.2
x63.5 f304.8
y38.1
x12.7
y12.7
g0 z2.54
x25.4 y25.4
g1 z-6.35 f203.2
g3 x25.4 y25.4 i12.7 j0. f254.
g0 z2.54 m9
m5
g91 g28 z0
g90
m30
%
