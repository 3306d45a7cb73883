program Text;
uses SysUtils, Classes;
procedure Run;
var
  sl: TStringList;
  i, p: Integer;
  line: string;
  x: Double;
begin
  sl := TStringList.Create;
  for i := 1 to 1000000 do
    sl.Add('N' + IntToStr(i) + ' G01 X' + FormatFloat('0.000', i / 7));
  for i := 0 to sl.Count - 1 do
  begin
    line := sl[i];
    p := Pos('X', line);
    x := StrToFloat(Copy(line, p + 1, Length(line) - p));
    sl[i] := Copy(line, 1, p) + FormatFloat('0.000', x * 2);
  end;
  WriteLn(sl.Count, ' ', sl[sl.Count - 1]);
  sl.Free;
end;
begin
  Run;
end.
