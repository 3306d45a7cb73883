%
N10 o2001 (pocket - 6061 plate, inch)
N20 ; work offset g54, top of plate z0
N30 g20 g90 g17 g40 g80
N40 t3 m6 ; 3/8 end mill
N50 s2400 m3
N60 g0 g54 x0.5 y0.5
N70 g43 z0.1 h3 m8
N80 g1 z-0.125 f8.
N90 x2.5 f12.
N100 y1.5
N110 x0.5
N120 y0.5
N130 g0 z0.1
N140 x1.0 y1.0
N150 g1 z-0.25 f8.
N160 g3 x1.0 y1.0 i0.5 j0. f10.
N170 g0 z0.1 m9
N180 m5
N190 g91 g28 z0
N200 g90
N210 m30
%
