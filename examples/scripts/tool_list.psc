// Lists the tool changes of the program with their line numbers and the comment
// that names the tool, then saves the list as tools.txt in the user files folder.
program ToolList;

var
  i, count: Integer;
  line, name: string;

begin
  ClearPrint;
  count := 0;
  name := '';
  Print('Tool changes');
  for i := 1 to LineCount do
  begin
    line := GetLine(i);
    if (GetComment_S(line) <> '') and not HasAddress_S('M6', line) then
      name := GetComment_S(line);
    if HasAddress_S('M6', line) or HasAddress_S('M06', line) then
    begin
      Inc(count);
      Print(Format('%4d  T%s  %s', [i, FormatFloat('0', GetValue_S('T', line)), name]));
    end;
  end;
  Print(IntToStr(count) + ' tool changes');
  SavePrint('tools.txt');
end.
