program Conversions;
{ Text to numbers and back through out and var parameters (TryStrTo..., Val,
  Str), Booleans as text, and FloatToStrF in its five formats. }
uses SysUtils;

var
  n, code: Integer;
  big: Int64;
  d: Double;
  s: string;
  ok: Boolean;
  texts: array[0..7] of string;
  k: Integer;

procedure ShowFloat(v: Double);
begin
  WriteLn(FloatToStrF(v, ffGeneral, 15, 0), ' | ', FloatToStrF(v, ffGeneral, 4, 0), ' | ',
    FloatToStrF(v, ffExponent, 6, 2), ' | ', FloatToStrF(v, ffExponent, 3, 1), ' | ',
    FloatToStrF(v, ffFixed, 15, 3), ' | ', FloatToStrF(v, ffFixed, 7, 1), ' | ',
    FloatToStrF(v, ffNumber, 15, 2), ' | ', FloatToStrF(v, ffCurrency, 15, 2));
end;

begin
  texts[0] := '42'; texts[1] := ' -17'; texts[2] := '12a'; texts[3] := '';
  texts[4] := '$FF'; texts[5] := '2147483648'; texts[6] := '3.5'; texts[7] := '1e3';
  for k := 0 to 7 do begin
    { The value is set only where the text is valid. }
    if TryStrToInt(texts[k], n) then Write('[', texts[k], '] ', n) else Write('[', texts[k], '] no');
    if TryStrToFloat(texts[k], d) then WriteLn(' / ', FloatToStr(d)) else WriteLn(' / no');
  end;
  ok := TryStrToInt64('9000000000', big);
  WriteLn(ok, ' ', big);
  ok := TryStrToInt64('9223372036854775808', big);
  WriteLn(ok);
  WriteLn(StrToInt64Def('-9000000000', 0), ' ', StrToInt64Def('z1', -5), ' ', StrToInt64Def('', 7));

  Val('123', n, code); WriteLn('Val ', n, ' ', code);
  Val('12x4', n, code); WriteLn('Val ', code);
  Val('', n, code); WriteLn('Val ', code);
  Val('-$10', n, code); WriteLn('Val ', n, ' ', code);
  Val(' 77', n, code); WriteLn('Val ', n, ' ', code);
  Val('2.75', d, code); WriteLn('Val ', FloatToStr(d), ' ', code);
  Val('1.5E2', d, code); WriteLn('Val ', FloatToStr(d), ' ', code);
  Val('1.5.2', d, code); WriteLn('Val ', code);
  Val('4000000000', big, code); WriteLn('Val ', big, ' ', code);

  Str(42, s); WriteLn('[', s, ']');
  Str(-7:5, s); WriteLn('[', s, ']');
  Str(3.14159:0:2, s); WriteLn('[', s, ']');
  Str(2.5:8:3, s); WriteLn('[', s, ']');
  d := 1.5; Str(d, s); WriteLn('[', s, ']');
  d := -0.001; Str(d, s); WriteLn('[', s, ']');

  WriteLn(BoolToStr(True), ' ', BoolToStr(False), ' ', BoolToStr(True, True), ' ', BoolToStr(False, True));
  WriteLn(StrToBool('true'), ' ', StrToBool('FALSE'), ' ', StrToBool('-1'), ' ', StrToBool('0'), ' ',
    StrToBool('2'), ' ', StrToBool('0.0'));
  try
    WriteLn(StrToBool('yes'));
  except
    on E: Exception do WriteLn(E.ClassName, ': ', E.Message);
  end;
  try
    WriteLn(StrToInt64('12.5'));
  except
    on E: Exception do WriteLn(E.ClassName, ': ', E.Message);
  end;

  ShowFloat(1234.5678);
  ShowFloat(0.000123456);
  ShowFloat(0);
  ShowFloat(1234567.5);
  ShowFloat(-2.5);
  ShowFloat(0.125);
  { Precision limits the significant digits; Digits pads with zeros. }
  WriteLn(FloatToStrF(345.6789, ffFixed, 5, 3), ' ', FloatToStrF(345.6789, ffNumber, 4, 2), ' ',
    FloatToStrF(1E20, ffGeneral, 15, 0), ' ', FloatToStrF(1.5E-7, ffGeneral, 15, 0), ' ', FloatToStrF(12345, ffGeneral, 3, 2));
end.
