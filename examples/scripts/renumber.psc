// Renumbers the blocks: every line that holds a program word gets a fresh N word
// N10, N20, ... in front; old N words are removed. Lines starting with "%" or "O"
// (program start and program numbers) and empty lines are left alone.
//
// Only a real block number goes: an N that starts a word (no letter in front of it)
// and is followed by a digit, outside comments. The N of a macro function such as
// SIN[60], of a word in a comment or of a variable name stays where it is.
program Renumber;

var
  i, n, at: Integer;
  line: string;

function IsLetter(c: Char): Boolean;
begin
  Result := ((c >= 'A') and (c <= 'Z')) or ((c >= 'a') and (c <= 'z'));
end;

function IsDigit(c: Char): Boolean;
begin
  Result := (c >= '0') and (c <= '9');
end;

// The position of the line's block number (its N), 0 when it has none.
function BlockNumberAt(const s: string): Integer;
var
  k: Integer;
  inComment: Boolean;
begin
  Result := 0;
  inComment := False;
  for k := 1 to Length(s) do
  begin
    if s[k] = '(' then
      inComment := True
    else if s[k] = ')' then
      inComment := False
    else if s[k] = ';' then
      Exit  // the rest of the line is a comment
    else if (not inComment) and ((s[k] = 'N') or (s[k] = 'n')) and (k < Length(s))
      and IsDigit(s[k + 1]) and ((k = 1) or not IsLetter(s[k - 1])) then
    begin
      Result := k;
      Exit;
    end;
  end;
end;

begin
  n := 0;
  for i := 1 to LineCount do
  begin
    line := Trim(GetLine(i));
    if (line = '') or (line[1] = '%') or (line[1] = 'O') or (line[1] = '(') then
      Continue;
    // Remove_S takes the first word of the address it is given (N or n, as
    // written) in the text it is given: it is given the line from the block
    // number on.
    at := BlockNumberAt(line);
    if at > 0 then
      line := Trim(Copy(line, 1, at - 1) + Remove_S(Copy(line, at, 1), Copy(line, at, Length(line))));
    n := n + 10;
    SetLine(i, Front_S('N' + IntToStr(n) + ' ', line));
  end;
  Note('Renumbered ' + IntToStr(n div 10) + ' blocks');
end.
