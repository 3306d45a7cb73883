program Control;
{ Every statement form: if, case, the three loops, break, continue, exit. }
uses SysUtils;

var
  i, j, n: Integer;
  s: string;

function Classify(n: Integer): string;
begin
  case n of
    0: Result := 'zero';
    1, 2, 3: Result := 'small';
    4..9: Result := 'medium';
    10, 20..29, 100: Result := 'special';
  else
    Result := 'other';
  end;
end;

function FirstOver(limit: Integer): Integer;
var k: Integer;
begin
  Result := -1;
  for k := 1 to 100 do
    if k * k > limit then
    begin
      Result := k;
      Exit;
    end;
  Result := 0;
end;

begin
  for i := -1 to 12 do Write(Classify(i), ' ');
  WriteLn;
  WriteLn(Classify(25), ' ', Classify(100), ' ', Classify(101));
  for i := 5 downto 1 do Write(i);
  WriteLn;
  for i := 3 to 1 do Write('never');
  n := 0;
  while n < 10 do n := n + 3;
  WriteLn(n);
  n := 0;
  repeat
    n := n + 1;
  until n * n > 50;
  WriteLn(n);
  s := '';
  for i := 1 to 10 do
  begin
    if i mod 2 = 0 then Continue;
    if i > 7 then Break;
    s := s + IntToStr(i);
  end;
  WriteLn(s);
  s := '';
  for i := 1 to 3 do
    for j := 1 to 3 do
    begin
      if j = 2 then Continue;
      s := s + IntToStr(i) + IntToStr(j) + ' ';
    end;
  WriteLn(s);
  i := 0;
  while True do
  begin
    Inc(i);
    if i >= 4 then Break;
  end;
  WriteLn(i);
  WriteLn(FirstOver(50), ' ', FirstOver(20000));
  if i = 4 then
    if n = 8 then WriteLn('both') else WriteLn('inner else')
  else
    WriteLn('outer else');
  i := 10;
  Dec(i, 3);
  Inc(i, 10);
  Dec(i);
  WriteLn(i);
end.
