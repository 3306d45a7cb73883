program Loop;
procedure Run;
var
  i: Integer;
  s: Double;
begin
  s := 0;
  for i := 1 to 10000000 do s := s + i mod 7;
  WriteLn(Round(s));
end;
begin
  Run;
end.
