program Numbers;
{ Rounding (halves to even), truncation and the maths routines. }
uses SysUtils, Math;

var
  i: Integer;
  x: Double;
  v: array[0..7] of Double;

begin
  v[0] := 0.5; v[1] := 1.5; v[2] := 2.5; v[3] := -0.5; v[4] := -1.5; v[5] := 2.4999; v[6] := 3.5; v[7] := -2.5;
  for i := 0 to 7 do Write(Round(v[i]), ' ');
  WriteLn;
  for i := 0 to 7 do Write(Trunc(v[i]), ' ');
  WriteLn;
  WriteLn(Int(3.7):0:1, ' ', Int(-3.7):0:1, ' ', Frac(3.75):0:2, ' ', Frac(-3.75):0:2);
  WriteLn(Abs(-5), ' ', Abs(-2.5):0:1, ' ', Sqr(7), ' ', Sqr(1.5):0:2, ' ', Sqrt(16):0:1);
  WriteLn(Power(2, 10):0:0, ' ', Power(9, 0.5):0:1);
  WriteLn(Sin(0):0:4, ' ', Cos(0):0:4, ' ', ArcTan(1) * 4:0:6, ' ', Exp(1):0:6, ' ', Ln(Exp(2)):0:4);
  x := 10;
  x := x / 4;
  WriteLn(x:0:3);
  i := 7;
  Inc(i);
  Dec(i, 10);
  WriteLn(i, ' ', Odd(i), ' ', Odd(3));
  WriteLn(7 div 2, ' ', -7 div 2, ' ', 7 mod -2, ' ', -7 mod 2);
  WriteLn(Round(1234567.5), ' ', Round(-1234567.5), ' ', Trunc(1E10));
  x := 0.1 + 0.2;
  WriteLn(x = 0.3, ' ', Abs(x - 0.3) < 1E-12);
end.
