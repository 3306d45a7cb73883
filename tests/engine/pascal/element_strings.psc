program ElementStrings;
{ One character of a string held in an array element, a nested array, or a var
  parameter is assigned in place. }

uses SysUtils;
type
  TNames = array[1..3] of string;
var
  names: TNames;
  dyn: array of string;
  grid: array[0..1] of array[0..1] of string;
  i: Integer;

procedure Capitalise(var s: string);
begin
  s[1] := UpperCase(s[1])[1];
end;

procedure MarkAll(var list: TNames);
var k: Integer;
begin
  for k := 1 to 3 do list[k][Length(list[k])] := '!';
end;

begin
  names[1] := 'one'; names[2] := 'two'; names[3] := 'three';
  names[3][1] := 'T';
  WriteLn(names[3]);
  Capitalise(names[1]);
  WriteLn(names[1]);
  MarkAll(names);
  WriteLn(names[1], ' ', names[2], ' ', names[3]);

  SetLength(dyn, 2);
  dyn[0] := 'abc';
  dyn[1] := 'xyz';
  for i := 0 to 1 do dyn[i][2] := '-';
  WriteLn(dyn[0], ' ', dyn[1]);

  grid[1][0] := 'cell';
  grid[1][0][4] := 'L';
  WriteLn(grid[1][0]);
end.
