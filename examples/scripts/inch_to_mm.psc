// Converts a program written in inches to millimetres: every coordinate, arc centre,
// radius and feed word is scaled by 25.4, and G20 becomes G21. A program written in
// lower case is converted in lower case, and a ";" comment at the end of a line is
// kept as it is (its letters are not words). A line with a value that is not a plain
// number (a parameter such as X#100, an expression such as X[#1*2]) is left exactly
// as it is and reported with its line number, so that no line is half converted:
// convert those by hand.
program InchToMm;

const
  MmPerInch = 25.4;
  Letters = 'XYZIJKRF';

var
  i, k, at, skipped: Integer;
  line, words, remark, address, skippedLines: string;

begin
  skipped := 0;
  skippedLines := '';
  for i := 1 to LineCount do
  begin
    line := GetLine(i);
    // The words of the line come before a ";" comment.
    at := Pos(';', line);
    if (at > 0) and (Pos('(', line) = 0) then
    begin
      words := Copy(line, 1, at - 1);
      remark := Copy(line, at, Length(line));
    end
    else
    begin
      words := line;
      remark := '';
    end;
    try
      for k := 1 to Length(Letters) do
      begin
        // The case the words are written in, comments aside.
        address := Letters[k];
        if StripComment_S(words) <> UpperCase(StripComment_S(words)) then
          address := LowerCase(address);
        words := Scale_S(address, MmPerInch, words);
      end;
      words := StringReplace(words, 'G20', 'G21', []);
      words := StringReplace(words, 'g20', 'g21', []);
      SetLine(i, words + remark);
    except
      skipped := skipped + 1;
      if skippedLines <> '' then
        skippedLines := skippedLines + ', ';
      skippedLines := skippedLines + IntToStr(i);
    end;
  end;
  Note('Converted ' + IntToStr(LineCount - skipped) + ' lines to millimetres');
  if skipped > 0 then
    Note('Left unconverted, a value is not a plain number: line ' + skippedLines);
end.
