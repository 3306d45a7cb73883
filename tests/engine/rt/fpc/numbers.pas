{ Number conversion, rounding and maths cases; see rtout.pas for the line form. }
program numbers;
{$mode delphi}
uses SysUtils, Math, rtout;

procedure FloatToStrCase(v: Double);
begin
  Emit('FloatToStr', [D(v)], FloatToStr(v));
end;

procedure StrToFloatCase(const v: string);
begin
  try Emit('StrToFloat', [S(v)], FloatToStr(StrToFloat(v)));
  except on E: Exception do EmitErr('StrToFloat', [S(v)], E); end;
end;

procedure StrToFloatDefCase(const v: string; def: Double);
begin
  Emit('StrToFloatDef', [S(v), D(def)], FloatToStr(StrToFloatDef(v, def)));
end;

procedure StrToIntCase(const v: string);
begin
  try Emit('StrToInt', [S(v)], IntToStr(StrToInt(v)));
  except on E: Exception do EmitErr('StrToInt', [S(v)], E); end;
end;

procedure StrToIntDefCase(const v: string; def: Integer);
begin
  Emit('StrToIntDef', [S(v), I(def)], IntToStr(StrToIntDef(v, def)));
end;

procedure IntToStrCase(v: Int64);
begin
  Emit('IntToStr', [I(v)], IntToStr(v));
end;

procedure RoundingCase(v: Double);
begin
  try Emit('Round', [D(v)], IntToStr(Round(v)));
  except on E: Exception do EmitErr('Round', [D(v)], E); end;
  try Emit('Trunc', [D(v)], IntToStr(Trunc(v)));
  except on E: Exception do EmitErr('Trunc', [D(v)], E); end;
  Emit('Int', [D(v)], FloatToStr(Int(v)));
  Emit('Frac', [D(v)], FloatToStr(Frac(v)));
end;

procedure MathCase(const fn: string; v: Double);
var r: Double;
begin
  try
    if fn = 'Sqrt' then r := Sqrt(v)
    else if fn = 'Sqr' then r := Sqr(v)
    else if fn = 'ArcTan' then r := ArcTan(v)
    else if fn = 'Exp' then r := Exp(v)
    else if fn = 'Ln' then r := Ln(v)
    else if fn = 'Sin' then r := Sin(v)
    else if fn = 'Cos' then r := Cos(v)
    else r := 0;
    Emit(fn, [D(v)], FloatToStr(r));
  except on E: Exception do EmitErr(fn, [D(v)], E); end;
end;

procedure PowerCase(b, ex: Double);
begin
  try Emit('Power', [D(b), D(ex)], FloatToStr(Power(b, ex)));
  except on E: Exception do EmitErr('Power', [D(b), D(ex)], E); end;
end;

procedure FormatFloatCase(const f: string; v: Double);
begin
  try Emit('FormatFloat', [S(f), D(v)], FormatFloat(f, v));
  except on E: Exception do EmitErr('FormatFloat', [S(f), D(v)], E); end;
end;

{ A Double argument, so that Format sees a Double's value and not a wider constant. }
function dv(v: Double): Double;
begin
  Result := v;
end;

procedure FormatCase(const f: string; const args: array of const);
var a: string;
begin
  a := ConstArgs(args);
  try Emit('Format', [S(f), a], Format(f, args));
  except on E: Exception do EmitErr('Format', [S(f), a], E); end;
end;

var
  x, y, z: Double;
  k: Integer;
  big: Int64;
begin
  { FloatToStr: 15 significant digits, exponent form past 15 integer digits and below 1E-5. }
  x := 0.1; y := 0.2; FloatToStrCase(x + y);
  FloatToStrCase(1e15); FloatToStrCase(1e14); FloatToStrCase(123456789012345.0);
  FloatToStrCase(999999999999999.0); FloatToStrCase(1e16); FloatToStrCase(1234567890123456.0);
  FloatToStrCase(123456789012345678.0); FloatToStrCase(1.5e20); FloatToStrCase(-1.5e20);
  FloatToStrCase(1e-5); FloatToStrCase(1.5e-5); FloatToStrCase(1e-4); FloatToStrCase(0.000123456);
  FloatToStrCase(1e-6); FloatToStrCase(1.2345e-10); FloatToStrCase(1e100); FloatToStrCase(1e-100);
  FloatToStrCase(1.7976931348623157e308); FloatToStrCase(4.9406564584124654e-324);
  FloatToStrCase(0); x := 0; x := -x; FloatToStrCase(x);
  FloatToStrCase(1); FloatToStrCase(-1); FloatToStrCase(0.5); FloatToStrCase(-0.5);
  FloatToStrCase(2.5); FloatToStrCase(1/3); FloatToStrCase(2/3); FloatToStrCase(-2/3);
  FloatToStrCase(100); FloatToStrCase(123.456); FloatToStrCase(0.1); FloatToStrCase(3.14159265358979);
  FloatToStrCase(9.99999999999999e14); FloatToStrCase(9.999999999999999e14);
  FloatToStrCase(0.99999999999999999); FloatToStrCase(1234567890123465.0); FloatToStrCase(1234567890123455.0);
  FloatToStrCase(0.7999999999999999); FloatToStrCase(2.675);
  FloatToStrCase(0.000099999999999999999); FloatToStrCase(0.0000099999999999999999); FloatToStrCase(999999999999999.5);
  FloatToStrCase(-123.456e-20); FloatToStrCase(65536.0 * 65536.0 * 65536.0); FloatToStrCase(12345.678901234567);
  x := 1.1; y := 2.2; FloatToStrCase(x * y); FloatToStrCase(x + y);
  for k := -7 to 21 do FloatToStrCase(Power(10, k) * 1.25);

  { Text to number. }
  StrToFloatCase('1.5'); StrToFloatCase(' 1.5'); StrToFloatCase('1.5 '); StrToFloatCase('-1.5e3');
  StrToFloatCase('1E5'); StrToFloatCase('+2'); StrToFloatCase('.5'); StrToFloatCase('5.');
  StrToFloatCase(''); StrToFloatCase('abc'); StrToFloatCase('1.2.3'); StrToFloatCase('1,5');
  StrToFloatCase('1e'); StrToFloatCase('0x10'); StrToFloatCase('$10'); StrToFloatCase('1e400');
  StrToFloatCase('  '); StrToFloatCase('-0'); StrToFloatCase('1.7976931348623157e308');
  StrToFloatCase('12345678901234567890'); StrToFloatCase('Inf'); StrToFloatCase('NaN');
  StrToFloatCase('1.5x'); StrToFloatCase('- 1');
  StrToFloatCase('1E+5'); StrToFloatCase('+.5e1'); StrToFloatCase('.'); StrToFloatCase('-.');
  StrToFloatCase('e5'); StrToFloatCase('1.5E+'); StrToFloatCase('1_000'); StrToFloatCase('1e-400');
  StrToFloatDefCase('2.25', 7); StrToFloatDefCase('x', 7); StrToFloatDefCase('', -1.5);

  StrToIntCase('42'); StrToIntCase('-42'); StrToIntCase('+42'); StrToIntCase(' 42');
  StrToIntCase('42 '); StrToIntCase('$FF'); StrToIntCase('0x1F'); StrToIntCase('$ff');
  StrToIntCase('12x'); StrToIntCase(''); StrToIntCase('1.0'); StrToIntCase('2147483647');
  StrToIntCase('-2147483648'); StrToIntCase('-'); StrToIntCase('007'); StrToIntCase('-$10');
  StrToIntCase('1e3'); StrToIntCase('$FFFFFFFF'); StrToIntCase('$100000000'); StrToIntCase('2147483648'); StrToIntCase('x1A'); StrToIntCase('0X1a'); StrToIntCase('#10'); StrToIntCase('&17'); StrToIntCase('%101');
  StrToIntCase('+-1'); StrToIntCase('$'); StrToIntCase('0x'); StrToIntCase('%'); StrToIntCase('&8');
  StrToIntCase('%102'); StrToIntCase('$G'); StrToIntCase('&777'); StrToIntCase(#9'5');
  StrToIntDefCase('17', 3); StrToIntDefCase('x17', 3); StrToIntDefCase('', -9);
  IntToStrCase(0); IntToStrCase(-1); IntToStrCase(2147483647); IntToStrCase(-2147483648);
  big := High(Int64); IntToStrCase(big); big := Low(Int64); IntToStrCase(big);

  { Round halves to even; Trunc, Int and Frac cut toward zero. }
  RoundingCase(2.5); RoundingCase(3.5); RoundingCase(-2.5); RoundingCase(-3.5);
  RoundingCase(0.5); RoundingCase(1.5); RoundingCase(-0.5); RoundingCase(2.4999999999999996);
  RoundingCase(2.6); RoundingCase(-2.6); RoundingCase(0); RoundingCase(123456789.5);
  RoundingCase(1e15 + 0.5); RoundingCase(4503599627370495.5); RoundingCase(-7.75);
  RoundingCase(9.2e18); RoundingCase(1e20);

  MathCase('Sqrt', 2); MathCase('Sqrt', 16); MathCase('Sqrt', 0); MathCase('Sqrt', -1);
  MathCase('Sqr', 1.5); MathCase('Sqr', -3); MathCase('Sqr', 1e200);
  MathCase('ArcTan', 1); MathCase('ArcTan', -1e300); MathCase('ArcTan', 0);
  MathCase('Exp', 1); MathCase('Exp', 0); MathCase('Exp', -1); MathCase('Exp', 710); MathCase('Exp', -800);
  MathCase('Ln', 1); MathCase('Ln', 10); MathCase('Ln', 0); MathCase('Ln', -1);
  MathCase('Sin', 1); MathCase('Cos', 1); MathCase('Sin', 0);
  PowerCase(2, 10); PowerCase(2, 0.5); PowerCase(2, -1); PowerCase(0, 0); PowerCase(-8, 1/3);
  PowerCase(-2, 3); PowerCase(-2, 2); PowerCase(0, -1); PowerCase(10, 308); PowerCase(10, 309);
  PowerCase(1.5, 2); PowerCase(-1.5, 2);

  { FormatFloat: digit placeholders, grouping, exponents, literal text and sections. }
  FormatFloatCase('0.00', 1234.5678); FormatFloatCase('#.##', 1234.5678); FormatFloatCase('#,##0.00', 1234567.891);
  FormatFloatCase('0', 2.5); FormatFloatCase('0', 3.5); FormatFloatCase('0', -2.5); FormatFloatCase('0.0', 0.25);
  FormatFloatCase('0.0', 0.35); FormatFloatCase('0.00', 1.005); FormatFloatCase('0.000', 2/3);
  FormatFloatCase('#', 0); FormatFloatCase('#.#', 0); FormatFloatCase('0', 0); FormatFloatCase('', 1234.5);
  FormatFloatCase('00000', 42); FormatFloatCase('#####', 42); FormatFloatCase('0.##', 1.5);
  FormatFloatCase('#,##0', -1234567); FormatFloatCase('#,##0.00;(#,##0.00)', -1234.5);
  FormatFloatCase('#,##0.00;(#,##0.00);zero', 0); FormatFloatCase('#,##0.00;(#,##0.00);zero', 12);
  FormatFloatCase('0.00;;nil', 0); FormatFloatCase('0.00;', -3); FormatFloatCase(';0.00', -3);
  FormatFloatCase('0.00E+00', 12345); FormatFloatCase('0.00E-00', 12345); FormatFloatCase('0.00E+00', 0.000123);
  FormatFloatCase('0.00E-00', 0.000123); FormatFloatCase('#.###E+0', 1234.5); FormatFloatCase('0E+0', 5);
  FormatFloatCase('##0.0E+0', 12345); FormatFloatCase('0.0e+00', 12345);
  FormatFloatCase('"Total: "0.00', 3.5); FormatFloatCase('0.00 ''mm''', 3.5); FormatFloatCase('$#,##0.00', 1234.5);
  FormatFloatCase('0.00%', 12.5); FormatFloatCase('0.0', -0.04); FormatFloatCase('0.0', -0.05); FormatFloatCase('0', -0.4);
  FormatFloatCase('0.00', 1e20); FormatFloatCase('#,##0', 1e18); FormatFloatCase('0.00', 1e-20);
  FormatFloatCase('0.###############', 0.1); FormatFloatCase('0.00000000000000000000', 0.1);
  FormatFloatCase('0', 1e16); FormatFloatCase('0', 1e17); FormatFloatCase('0', 9.99e17); FormatFloatCase('0.0', 123456789012345678.0); FormatFloatCase('x', 5); FormatFloatCase('0.0', 99.96);
  FormatFloatCase('#,##0.00', 999.999); FormatFloatCase('0,0', 1234); FormatFloatCase('#,#', 0);
  FormatFloatCase('0.00', -0.001); FormatFloatCase('00.00', -1.5); FormatFloatCase('0 0', 123);
  FormatFloatCase('#.##', 0.5); FormatFloatCase('0.##', 2); FormatFloatCase('"Total: "0.00', -3.5);
  FormatFloatCase('0.00E+00', -12345); FormatFloatCase('#E+0', 12345); FormatFloatCase('0.###E-0', 0.000123456);
  FormatFloatCase('#,##0.00;-#,##0.00', -0.001); FormatFloatCase('0.00;(0.00);"zero"', -0.001);
  FormatFloatCase('000', -5); FormatFloatCase('#,##0', 999.5); FormatFloatCase('0.0', 1e-10);
  FormatFloatCase('#.000', 0.0005); FormatFloatCase('0.00E+00', 9.999e99); FormatFloatCase('0.00E+00', 1e100);
  FormatFloatCase('00.0E+0', 0); FormatFloatCase('#', 5.5); FormatFloatCase('#', -0.4);
  FormatFloatCase('0.0', -1e-20); FormatFloatCase('#,##0.###', 1234567.0005); FormatFloatCase('0.00', 123456789012.345);
  FormatFloatCase('#,##0.00 "mm";-#,##0.00 "mm"', -12.345);
  FormatFloatCase('0.0;-0.0', -0.01); FormatFloatCase('0.00', 0.125); FormatFloatCase('0.00', 0.375);

  { Format: conversions, width, precision, justification, index and '*'. }
  FormatCase('%d', [42]); FormatCase('%5d|%-5d|%.5d|%5.3d', [42, 42, 42, 42]); FormatCase('%d', [-42]);
  FormatCase('%.3d', [-7]); FormatCase('%s|%10s|%-10s|%.2s', ['abc', 'abc', 'abc', 'abc']);
  x := 3.14159265358979;
  FormatCase('%f|%.2f|%10.3f|%-10.1f|%.0f', [x, x, x, x, x]);
  FormatCase('%e|%.3e|%12.4e', [x, x, x]); FormatCase('%g|%.3g|%.10g', [x, x, x]);
  x := 1234567.891; FormatCase('%n|%.1n|%.0n|%m|%.0m', [x, x, x, x, x]);
  x := -1234.5; FormatCase('%n|%m|%f', [x, x, x]);
  FormatCase('%x|%X|%.4x|%8x', [255, 255, 255, 255]); FormatCase('%x', [-1]);
  FormatCase('%u', [7]); FormatCase('%u', [-1]);
  FormatCase('%1:s %0:s %s', ['a', 'b', 'c']); FormatCase('%*d|%-*d|%.*f', [5, 42, 4, 7, 2, dv(3.14159)]);
  FormatCase('100%%', []); FormatCase('%s', [42]); FormatCase('%d', ['x']); FormatCase('%d %d', [1]);
  FormatCase('%q', [1]); FormatCase('%', []); FormatCase('%d', [dv(3.5)]); FormatCase('%f', [3]);
  FormatCase('%g', [dv(1e20)]); FormatCase('%g', [dv(1e-5)]); FormatCase('%g', [dv(0.1)]);
  x := 0.1; y := 0.2; z := x + y; FormatCase('%g|%e|%f', [z, z, z]);
  FormatCase('%.2f', [dv(2.675)]); FormatCase('%.1f', [dv(0.25)]); FormatCase('%.1f', [dv(0.35)]); FormatCase('%.0f', [dv(2.5)]);
  FormatCase('%.0f', [dv(3.5)]); FormatCase('%.2e', [dv(0.0)]); FormatCase('%e', [dv(-1.5e-300)]);
  FormatCase('%f', [dv(1e20)]); FormatCase('%.2n', [dv(0.5)]); FormatCase('%s and %s', ['x', 'y']);
  FormatCase('%-3s|', ['abcdef']); FormatCase('%3s|', ['abcdef']); FormatCase('%d', [2147483647]);
  big := 9000000000; FormatCase('%d', [big]); FormatCase('%x', [big]);
  FormatCase('%2:d', [1, 2]); FormatCase('%s', ['']);
  x := 0.1; y := 0.7; z := x + y;
  FormatCase('%g|%e|%.2f', [z, z, z]); FormatCase('%g|%g|%g', [dv(1e16), dv(1e17), dv(1/3)]);
  FormatCase('%.3g|%.3g|%.3g|%.2g|%.1g', [dv(12345.0), dv(0.0001234), dv(999.9), dv(999.9), dv(0.05)]);
  FormatCase('%.20f|%.17f|%.16f|%.30f', [dv(0.1), dv(0.1), dv(0.1), dv(1.0)]);
  FormatCase('%.20e|%.16e|%.1e|%.0e', [dv(0.1), z, dv(0.15), dv(7.5)]);
  FormatCase('%.1f|%.1f|%.2f|%.3f|%.2f', [dv(0.15), dv(0.45), dv(0.285), dv(1.0005), dv(0.125)]);
  FormatCase('%10.4s|%-6.2s|%06d|%0.3d', ['abcdef', 'abc', 42, 5]);
  FormatCase('%8.2n|%-12m|%.0n|%.0m|%e', [dv(1234567), dv(-5.5), dv(0.5), dv(2.5), dv(1e100)]);
  FormatCase('%.3e|%g|%5.1f|%x|%.0d|%d', [dv(9.9995), dv(123456789), dv(-0.04), 0, 0, -2147483647 - 1]);
  FormatCase('%3:s|%-*s|%s', ['a', 5, 'b', 'c', 'd']); FormatCase('%m|%m', [dv(-1234567.891), dv(1e-10)]);
  FormatCase('%.3n|%n|%m|%m|%.3m', [dv(0.0005), dv(1e20), dv(0.0), dv(-0.001), dv(12.34567)]);
end.
