program Strings;
{ The string routines, with their edge cases: clamping, absent text, conversions. }
uses SysUtils;

var
  s: string;
  i: Integer;

begin
  s := 'Hello, World';
  WriteLn(Copy(s, 1, 5), '|', Copy(s, 8, 100), '|', Copy(s, 0, 3), '|', Copy(s, 20, 2), '|', Copy(s, 3, -1), '|');
  WriteLn(Pos('World', s), ' ', Pos('world', s), ' ', Pos('', s), ' ', Pos('o', s));
  Delete(s, 6, 7);
  WriteLn(s, '|');
  Insert(' there', s, 6);
  WriteLn(s, '|');
  Delete(s, 100, 2);
  Insert('>', s, 1);
  Insert('<', s, 100);
  WriteLn(s);
  WriteLn(UpperCase('abc Def'), ' ', LowerCase('ABC dEF'));
  WriteLn('[', Trim('  x y  '), '][', TrimLeft('  x  '), '][', TrimRight('  x  '), ']');
  WriteLn(StringReplace('a-b-c', '-', '+', []), ' ', StringReplace('a-b-c', '-', '+', [rfReplaceAll]));
  WriteLn(StringReplace('aXbxc', 'x', '_', [rfReplaceAll, rfIgnoreCase]));
  WriteLn(QuotedStr('it''s'));
  s := 'abc';
  s[2] := 'X';
  WriteLn(s, ' ', s[1], ' ', Ord(s[3]));
  for i := Length(s) downto 1 do Write(s[i]);
  WriteLn;
  WriteLn(IntToStr(-42), ' ', IntToStr(1234567890123), ' ', StrToInt('  77'), ' ', StrToInt('-5'));
  WriteLn(StrToIntDef('12x', -1), ' ', StrToIntDef('$1F', -1), ' ', StrToInt64('9000000000'));
  WriteLn(FloatToStr(0.1), ' ', FloatToStr(1.5), ' ', FloatToStr(100), ' ', FloatToStr(1/3));
  WriteLn(FloatToStr(1E20), ' ', FloatToStr(-2.5E-7), ' ', FloatToStr(123456789012345678));
  WriteLn(StrToFloat('3.25'):0:3, ' ', StrToFloat(' 1E2'):0:1, ' ', StrToFloatDef('x', 9.5):0:1);
  WriteLn(FormatFloat('0.000', 3.14159), ' ', FormatFloat('#,##0.00', 1234567.891), ' ', FormatFloat('0.#', 2));
  WriteLn(FormatFloat('000', 7), ' ', FormatFloat('0.00', -0.005), ' ', FormatFloat('0.00', 2.5));
  WriteLn(Format('%d items, %s, %.2f, %5d|%-5d|', [3, 'ok', 2.345, 42, 42]));
  WriteLn(Format('%x %8.3f %s%%', [255, 3.14159, 'p']));
  WriteLn(IntToHex(255, 4), ' ', Chr(65), Chr(66), ' ', Ord('a'));
  WriteLn(Length(''), ' ', Length('abc'), ' ', Copy('', 1, 1), '|');
end.
