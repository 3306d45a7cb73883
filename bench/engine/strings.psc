program Strings;
{ Memory of a million-element array of short strings (measured by run.sh). }
uses SysUtils;
var
  a: array of string;
  i: Integer;
begin
  SetLength(a, 1000000);
  for i := 0 to 999999 do a[i] := 'N' + IntToStr(i + 1);
  WriteLn(Length(a));
end.
