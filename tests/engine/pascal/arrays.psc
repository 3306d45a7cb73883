program Arrays;
{ Static arrays with any bounds, two dimensions, dynamic arrays, SetLength,
  Length, High, Low, and arrays handed to routines. }
uses SysUtils;

type
  TRow = array[1..3] of Integer;

var
  a: array[1..5] of Integer;
  m: array[0..2, 1..3] of Integer;
  neg: array[-2..2] of string;
  d: array of Double;
  names: array of string;
  ints: array of Integer;
  row, copyRow: TRow;
  alias: array of Integer;
  i, j, total: Integer;

function Sum(const v: array of Double): Double;
var k: Integer;
begin
  Result := 0;
  for k := Low(v) to High(v) do Result := Result + v[k];
end;

procedure Fill(var v: array of Integer; value: Integer);
var k: Integer;
begin
  for k := Low(v) to High(v) do v[k] := value + k;
end;

begin
  for i := 1 to 5 do a[i] := i * i;
  total := 0;
  for i := Low(a) to High(a) do total := total + a[i];
  WriteLn(total, ' ', Low(a), ' ', High(a), ' ', Length(a));
  for i := 0 to 2 do
    for j := 1 to 3 do
      m[i, j] := i * 10 + j;
  WriteLn(m[0, 1], ' ', m[2, 3], ' ', m[1][2]);
  for i := -2 to 2 do neg[i] := IntToStr(i);
  WriteLn(neg[-2], neg[0], neg[2], ' ', Low(neg), ' ', High(neg));
  SetLength(d, 4);
  WriteLn(Length(d), ' ', High(d), ' ', d[0]:0:1);
  for i := 0 to High(d) do d[i] := i + 0.5;
  WriteLn(Sum(d):0:2);
  SetLength(d, 6);
  WriteLn(Length(d), ' ', d[3]:0:1, ' ', d[5]:0:1);
  SetLength(d, 2);
  WriteLn(Length(d), ' ', Sum(d):0:2);
  SetLength(names, 3);
  names[0] := 'x'; names[1] := 'y'; names[2] := 'z';
  WriteLn(names[0] + names[1] + names[2], ' ', Length(names[1]));
  for i := 1 to 3 do row[i] := i * 7;
  WriteLn(row[1], ' ', row[3]);
  SetLength(ints, 3);
  Fill(ints, 100);
  WriteLn(ints[0], ' ', ints[2]);
  WriteLn(Length(row), ' ', a[3]);
  copyRow := row;
  copyRow[1] := -1;
  alias := ints;
  alias[0] := -5;
  WriteLn(row[1], ' ', copyRow[1], ' ', ints[0]);
end.
