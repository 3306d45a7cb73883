// Renumbers the blocks: every line that holds a program word gets a fresh N word
// N10, N20, ... in front; old N words are removed. Lines starting with "%" or "O"
// (program start and program numbers) and empty lines are left alone.
program Renumber;

var
  i, n: Integer;
  line: string;

begin
  n := 0;
  for i := 1 to LineCount do
  begin
    line := Trim(GetLine(i));
    if (line = '') or (line[1] = '%') or (line[1] = 'O') or (line[1] = '(') then
      Continue;
    if HasAddress_S('N', line) then
      line := Remove_S('N', line);
    n := n + 10;
    SetLine(i, Front_S('N' + IntToStr(n) + ' ', line));
  end;
  Note('Renumbered ' + IntToStr(n div 10) + ' blocks');
end.
