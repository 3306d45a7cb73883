// Converts a program written in inches to millimetres: every coordinate and arc
// centre word is scaled by 25.4, feed rates too, and G20 becomes G21.
program InchToMm;

const
  MmPerInch = 25.4;

var
  i: Integer;
  line: string;

begin
  SelectAll;
  Scale('X', MmPerInch);
  Scale('Y', MmPerInch);
  Scale('Z', MmPerInch);
  Scale('R', MmPerInch);
  Scale('I', MmPerInch);
  Scale('J', MmPerInch);
  Scale('F', MmPerInch);
  for i := 1 to LineCount do
  begin
    line := GetLine(i);
    if Pos('G20', line) > 0 then
      SetLine(i, StringReplace(line, 'G20', 'G21', []));
  end;
  Note('Converted ' + IntToStr(LineCount) + ' lines to millimetres');
end.
