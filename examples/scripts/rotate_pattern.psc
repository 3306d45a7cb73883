// Rotates the hole pattern of the first drilling cycle by 30 degrees about X0 Y0:
// the lines from the first G81 up to the G80 that cancels it.
program RotatePattern;

var
  i, first, last: Integer;

begin
  first := 0;
  last := 0;
  for i := 1 to LineCount do
  begin
    if (first = 0) and HasAddress_S('G81', GetLine(i)) then
      first := i
    else if (first > 0) and HasAddress_S('G80', GetLine(i)) then
    begin
      last := i;
      Break;
    end;
  end;
  if first = 0 then
    Note('No drilling cycle found')
  else
  begin
    if last = 0 then
      last := LineCount;
    SelectLines(first, last);
    Rotate(30);
    Note('Rotated lines ' + IntToStr(first) + ' to ' + IntToStr(last));
  end;
end.
