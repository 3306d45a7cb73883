program MathUnitDemo;
{ The Math unit routines that NC scripts use for feeds, angles and limits:
  rounding towards an infinity, signs, powers, ranges and the typed Min/Max. }
uses SysUtils, Math;

var
  i: Integer;
  big: Int64;
  d: Double;

begin
  WriteLn(Ceil(1.2), ' ', Ceil(-1.2), ' ', Ceil(3.0), ' ', Ceil(-0.5), ' ', Ceil(0.0000001));
  WriteLn(Floor(1.8), ' ', Floor(-1.2), ' ', Floor(3.0), ' ', Floor(-0.0000001));
  WriteLn(Sign(-7), ' ', Sign(0), ' ', Sign(12), ' ', Sign(-0.25), ' ', Sign(0.0), ' ', Sign(3.5));
  WriteLn(FloatToStr(ArcTan2(1, 1)), ' ', FloatToStr(ArcTan2(1, -1)), ' ', FloatToStr(ArcTan2(-1, 0)), ' ',
    FloatToStr(ArcTan2(0, 0)));
  WriteLn(FloatToStr(RadToDeg(ArcTan2(3, 4))), ' ', FloatToStr(DegToRad(180)));
  WriteLn(FloatToStr(IntPower(2, 10)), ' ', FloatToStr(IntPower(2, -2)), ' ', FloatToStr(IntPower(-3, 3)), ' ',
    FloatToStr(IntPower(1.5, 0)));
  WriteLn(FloatToStr(Power(2, 0.5)), ' ', FloatToStr(Power(10, -3)), ' ', FloatToStr(Power(-8, 3)), ' ',
    FloatToStr(Power(0, 0)));
  try
    WriteLn(FloatToStr(Power(-8, 1/3)));
  except
    on E: Exception do WriteLn('Power: ', E.ClassName);
  end;
  if InRange(5, 1, 10) then Write('in ') else Write('out ');
  if InRange(10, 1, 10) then Write('in ') else Write('out ');
  if InRange(0, 1, 10) then Write('in ') else Write('out ');
  if InRange(2.5, 2.5, 3) then Write('in ') else Write('out ');
  if InRange(3.01, 2.5, 3) then WriteLn('in') else WriteLn('out');
  WriteLn(EnsureRange(15, 0, 10), ' ', EnsureRange(-3, 0, 10), ' ', EnsureRange(4, 0, 10), ' ',
    FloatToStr(EnsureRange(2.75, 0.5, 2.5)), ' ', FloatToStr(EnsureRange(0.1, 0.5, 2.5)));
  WriteLn(IfThen(True, 3, 4), ' ', IfThen(False, 3, 4), ' ', IfThen(False, 3), ' ',
    FloatToStr(IfThen(True, 1.5, 2.5)), ' ', FloatToStr(IfThen(False, 1.5)));
  i := Min(3, 9);
  big := 5000000000;
  big := Max(big, 7);
  d := Min(2.5, 1.25);
  WriteLn(i, ' ', Max(3, 9), ' ', Min(-4, 2), ' ', big, ' ', FloatToStr(d), ' ', FloatToStr(Max(0.1, 0.2)));
  WriteLn(FloatToStr(Max(1, 2.5)), ' ', FloatToStr(Min(1.5, -2)));
  WriteLn(Ceil(2.5 * 4), ' ', Floor(100.0 / 3), ' ', Round(Power(10, 2)));
  WriteLn(FloatToStr(Tan(Pi / 4)), ' ', FloatToStr(ArcSin(1)), ' ', FloatToStr(ArcCos(0.5)), ' ',
    FloatToStr(Hypot(3, 4)), ' ', FloatToStr(Log10(1000)), ' ', FloatToStr(Log2(8)), ' ', FloatToStr(LogN(3, 81)));
  { RoundTo halves to even, SimpleRoundTo away from zero. }
  WriteLn(FloatToStr(RoundTo(1234.5678, -2)), ' ', FloatToStr(RoundTo(1234.5678, 2)), ' ', FloatToStr(RoundTo(2.5, 0)), ' ',
    FloatToStr(RoundTo(3.5, 0)), ' ', FloatToStr(RoundTo(-12.5, 0)));
  WriteLn(FloatToStr(SimpleRoundTo(1234.5678, -2)), ' ', FloatToStr(SimpleRoundTo(2.5, 0)), ' ',
    FloatToStr(SimpleRoundTo(-2.5, 0)), ' ', FloatToStr(SimpleRoundTo(1250, 2)), ' ', FloatToStr(SimpleRoundTo(0.125, -2)));
  try
    WriteLn(FloatToStr(ArcSin(2)));
  except
    on E: Exception do WriteLn('ArcSin: ', E.ClassName);
  end;
  try
    WriteLn(FloatToStr(Log10(0)));
  except
    on E: Exception do WriteLn('Log10: ', E.ClassName);
  end;
end.
