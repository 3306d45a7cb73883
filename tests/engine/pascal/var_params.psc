program VarParams;
{ var and out parameters are the caller's variables themselves, not copies made
  at the call and written back at its end. }
uses SysUtils;

type
  TRow = array[1..3] of Integer;
  TIntArray = array of Integer;

var
  g: Integer;
  gs: string;
  row: TRow;
  list: TIntArray;
  grid: array[0..2] of array[0..2] of Integer;
  names: array[1..3] of string;
  i, calls: Integer;

procedure DoubleBoth(var a, b: Integer);
begin
  a := a * 2;
  b := b * 2;
end;

procedure AddToGlobal(var x: Integer);
begin
  x := x + 1;
  g := g + 10;      { the same variable as x when g is passed }
  x := x + 100;
end;

procedure FailHalfway(var x: Integer);
begin
  x := 42;
  raise Exception.Create('stopped');
end;

procedure BumpIndex(var x: Integer);
begin
  i := i + 1;       { the element chosen at the call stays the target }
  x := x + 1000;
end;

procedure SetOut(out s: string; out n: Integer);
begin
  s := s + 'new';   { an out string starts empty }
  n := 7;
end;

procedure Outer(var total: Integer);
  procedure Inner(var t: Integer);
  begin
    t := t + 1;
  end;
  procedure TouchParent;
  begin
    total := total + 20;   { the parent's var parameter, from a nested routine }
    Inner(total);
  end;
var local: Integer;
begin
  local := 1;
  Inner(local);
  TouchParent;
  total := total + local;
end;

procedure HandOn(var x: Integer);
begin
  DoubleBoth(x, x);
end;

procedure ChangeCopy(r: TRow);
begin
  r[1] := 999;
  WriteLn('callee copy r[1] = ', r[1]);
end;

procedure ChangeRow(var r: TRow);
begin
  r[2] := 888;
end;

procedure Append(var s: string; const t: string);
begin
  s := s + t;
  Delete(s, 1, 1);
  Insert('<', s, 1);
end;

procedure ZeroInts(var a: array of Integer);
var k: Integer;
begin
  for k := 0 to High(a) do a[k] := 0;
end;

function SumOpen(const a: array of Integer): Integer;
var k: Integer;
begin
  Result := 0;
  for k := Low(a) to High(a) do Result := Result + a[k] * (k + 1);
end;

procedure ChangeOpen(a: array of Integer);
begin
  a[0] := -1;
end;

procedure Swap(var a, b: string);
var t: string;
begin
  t := a; a := b; b := t;
end;

function NextIndex: Integer;
begin
  Inc(calls);
  Result := calls;
end;

procedure Bracket(var s: string);
begin
  Delete(s, 1, 1);
  Insert('[', s, 1);
end;

procedure Grow(var a: TIntArray; n: Integer);
begin
  SetLength(a, n);
  a[n - 1] := n;
end;

var
  x, y, n: Integer;
  s: string;
begin
  x := 3;
  DoubleBoth(x, x);
  WriteLn('DoubleBoth(x, x): ', x);

  g := 1;
  AddToGlobal(g);
  WriteLn('global passed by reference: ', g);

  x := 0;
  try
    FailHalfway(x);
  except
    on E: Exception do WriteLn('after ', E.Message, ': x = ', x);
  end;

  SetLength(list, 5);
  for i := 0 to 4 do list[i] := i;
  i := 2;
  BumpIndex(list[i]);
  WriteLn('element: ', list[2], ' ', list[3], ' i = ', i);

  grid[1][2] := 4;
  DoubleBoth(grid[1][2], grid[1][2]);
  WriteLn('nested element: ', grid[1][2]);

  s := 'old';
  n := 99;
  SetOut(s, n);
  WriteLn('out: ', s, ' ', n);

  x := 1;
  Outer(x);
  WriteLn('outer frames: ', x);

  x := 5;
  HandOn(x);
  WriteLn('handed on: ', x);

  row[1] := 1; row[2] := 2; row[3] := 3;
  ChangeCopy(row);
  WriteLn('caller row[1] = ', row[1]);
  ChangeRow(row);
  WriteLn('caller row[2] = ', row[2]);

  s := 'abc';
  Append(s, 'def');
  WriteLn('string: ', s);

  names[1] := 'one'; names[2] := 'two'; names[3] := 'three';
  Swap(names[1], names[3]);
  WriteLn('swapped: ', names[1], ' ', names[3]);

  ZeroInts(row);
  WriteLn('zeroed: ', row[1], row[2], row[3]);
  row[1] := 1; row[2] := 2; row[3] := 3;
  WriteLn('open array from 1..3: ', SumOpen(row));
  WriteLn('open array literal: ', SumOpen([5, 6]));
  ChangeOpen(row);
  WriteLn('value open array leaves row[1] = ', row[1]);

  names[2] := 'xtwo';
  Bracket(names[2]);
  Delete(names[3], 1, 2);
  WriteLn('natives through var: ', names[2], ' ', names[3]);
  Grow(list, 7);
  WriteLn('SetLength through var: ', Length(list), ' ', list[6]);

  y := 10;
  Inc(y);
  Dec(y, 3);
  WriteLn('Inc/Dec: ', y);

  Inc(list[6], 2);
  Inc(row[2]);
  WriteLn('Inc of elements: ', list[6], ' ', row[2]);
  calls := 0;
  Inc(list[NextIndex], 10);
  WriteLn('Inc evaluates the index once: ', list[1], ' ', calls);
end.
