program StrUtilsDemo;
{ SysUtils and StrUtils string routines: comparisons, searching from the end,
  the left/right/middle parts, case-insensitive tests and replacements. }
uses SysUtils, StrUtils;

procedure Sign3(n: Integer);
begin
  if n < 0 then Write('<') else if n > 0 then Write('>') else Write('=');
end;

procedure B(v: Boolean);
begin
  if v then Write('T') else Write('F');
end;

var
  s: string;
  i: Integer;

begin
  { Only the sign of a comparison is defined; programs test it against 0. }
  Sign3(CompareStr('abc', 'abd')); Sign3(CompareStr('abc', 'ab')); Sign3(CompareStr('abc', 'abc'));
  Sign3(CompareStr('a', 'B')); Sign3(CompareStr('', 'x')); WriteLn;
  Sign3(CompareText('abc', 'ABC')); Sign3(CompareText('a', 'B')); Sign3(CompareText('Z', 'a'));
  Sign3(CompareText('ab', 'AB c')); Sign3(CompareText('_', 'a')); WriteLn;
  B(SameText('Hello', 'HELLO')); B(SameText('Hello', 'Hell')); B(SameText('', '')); WriteLn;

  WriteLn('[', StringOfChar('*', 5), '][', StringOfChar('-', 0), '][', StringOfChar('x', -3), ']');
  WriteLn(UpCase('a'), UpCase('z'), UpCase('A'), UpCase('5'), UpCase('{'));
  WriteLn(LastDelimiter('\/', 'C:\work/parts\p1.nc'), ' ', LastDelimiter('.', 'noext'), ' ',
    LastDelimiter('.:', 'a.b:c.d'), ' ', LastDelimiter('', 'abc'));
  WriteLn(Concat('G', '01', ' X', '1.5'), ' ', Concat('one'), '|', Concat('', ''), '|');

  WriteLn(LeftStr('Spindle', 3), '|', LeftStr('ab', 5), '|', LeftStr('ab', 0), '|', LeftStr('ab', -1), '|');
  WriteLn(RightStr('Spindle', 3), '|', RightStr('ab', 5), '|', RightStr('ab', 0), '|');
  WriteLn(MidStr('Spindle', 2, 3), '|', MidStr('Spindle', 6, 10), '|', MidStr('Spindle', 9, 2), '|',
    MidStr('Spindle', 0, 2), '|');
  WriteLn(DupeString('ab', 3), '|', DupeString('ab', 0), '|', DupeString('', 4), '|');
  s := 'X1 Y2 X3 Y4';
  WriteLn(PosEx('X', s, 1), ' ', PosEx('X', s, 2), ' ', PosEx('X', s, 8), ' ', PosEx('X', s, 20), ' ',
    PosEx('Y', s), ' ', PosEx('', s, 1), ' ', PosEx('X', s, 0));
  WriteLn(ReverseString('G01 X5'), '|', ReverseString(''), '|');

  B(AnsiStartsStr('G0', 'G01 X1')); B(AnsiStartsStr('g0', 'G01 X1')); B(AnsiStartsStr('', 'abc'));
  B(AnsiEndsStr('M30', 'N10 M30')); B(AnsiEndsStr('m30', 'N10 M30')); B(AnsiEndsStr('', 'abc'));
  B(AnsiContainsStr('N10 G01 X1', 'G01')); B(AnsiContainsStr('N10 G01 X1', 'g01'));
  B(AnsiContainsStr('abc', '')); WriteLn;
  B(AnsiStartsText('g0', 'G01 X1')); B(AnsiStartsText('G1', 'G01 X1'));
  B(AnsiEndsText('m30', 'N10 M30')); B(AnsiEndsText('M3', 'N10 M30'));
  B(AnsiContainsText('N10 G01 X1', 'g01')); B(AnsiContainsText('N10 G01 X1', 'G02')); WriteLn;
  WriteLn(AnsiReplaceStr('X1 x2 X3', 'X', 'Y'), '|', AnsiReplaceText('X1 x2 X3', 'x', 'Z'), '|',
    AnsiReplaceStr('aaa', 'a', ''), '|', AnsiReplaceStr('abc', '', 'Q'), '|');
  WriteLn(StuffString('G01 X10 Y20', 5, 3, 'X15'), '|', StuffString('abc', 2, 0, '--'), '|',
    StuffString('abc', 3, 5, 'Z'), '|', StuffString('abc', 10, 1, 'Z'), '|');
  WriteLn(IfThen(True, 'yes', 'no'), ' ', IfThen(False, 'yes', 'no'), ' [', IfThen(False, 'yes'), ']');
  for i := 1 to 3 do Write(IfThen(Odd(i), 'odd', 'even'), ' ');
  WriteLn;
  Sign3(AnsiCompareText('tool', 'TOOL')); Sign3(AnsiCompareText('a', 'B')); Sign3(AnsiCompareStr('a', 'a'));
  Sign3(AnsiCompareStr('abc', 'abd'));
  B(AnsiSameText('Feed', 'FEED')); B(AnsiSameStr('Feed', 'FEED')); B(SameStr('x', 'x')); WriteLn;
  WriteLn(AnsiPos('X', 'G01 X5'), ' ', AnsiPos('Z', 'G01 X5'), ' ', AnsiQuotedStr('it''s', ''''), ' ',
    AnsiQuotedStr('a"b', '"'), ' ', AnsiDequotedStr('''it''''s''', ''''), ' [', AnsiDequotedStr('plain', ''''), ']');
end.
