var
  i: Integer;
begin
  for i := 1 to LineCount do
  begin
    GotoLine(i);
    SetCurrentLine(CurrentLine + ' (' + IntToStr(i) + ')');
  end;
end.
