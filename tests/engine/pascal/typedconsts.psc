program TypedConsts;
{ Typed constant arrays (one and two dimensions, strings, records), named
  constants and constant expressions in array bounds and subranges. }
uses SysUtils;

const
  MaxTools = 4;
  Half = MaxTools div 2;
  First = 'B';
  Feeds: array[1..3] of Double = (100.0, 250.5, 80);
  Names: array[0..2] of string = ('Drill', 'Mill', 'Tap');
  Grid: array[1..2, 1..3] of Integer = ((1, 2, 3), (4, 5, 6));
  Letters: array['a'..'c'] of Integer = (10, 20, 30);
  Flags: array[Boolean] of string = ('off', 'on');
  Scale = 2.5 * 4;
  Greeting = 'G' + 'Code';

type
  TTool = record
    Number: Integer;
    Name: string;
  end;
  TSlots = array[0..MaxTools - 1] of Integer;
  TRange = Half..MaxTools * 2;

const
  Spindle: TTool = (Number: 5; Name: 'Spindle');
  Table: array[1..2] of TTool = ((Number: 1; Name: 'T1'), (Number: 2; Name: 'T2'));

var
  slots: TSlots;
  more: array[Half..MaxTools + Half] of string;
  r: TRange;
  i, j, sum: Integer;
  total: Double;

function Lookup(k: Integer): string;
const Local: array[1..3] of string = ('one', 'two', 'three');
begin
  Result := Local[k];
end;

begin
  total := 0;
  for i := Low(Feeds) to High(Feeds) do total := total + Feeds[i];
  WriteLn('feeds: ', total:0:2, ' ', Feeds[2]:0:1);
  for i := 0 to 2 do Write(Names[i], ' ');
  WriteLn;
  sum := 0;
  for i := 1 to 2 do
    for j := 1 to 3 do sum := sum * 10 + Grid[i, j];
  WriteLn('grid: ', sum, ' ', Grid[2][1]);
  WriteLn('letters: ', Letters['b'], ' ', Letters[Succ('b')]);
  WriteLn('flags: ', Flags[False], ' ', Flags[3 > 2]);
  WriteLn('slots: ', Low(slots), '..', High(slots), ' ', Length(slots));
  for i := Low(slots) to High(slots) do slots[i] := i * i;
  WriteLn('slot 3: ', slots[MaxTools - 1]);
  WriteLn('more: ', Low(more), '..', High(more));
  r := High(TRange);
  WriteLn('range: ', Low(TRange), '..', r);
  WriteLn('expressions: ', Scale:0:1, ' ', Greeting, ' ', Ord(First), ' ', Half);
  WriteLn('records: ', Spindle.Number, ' ', Spindle.Name, ' ', Table[2].Name, ' ', Table[1].Number);
  WriteLn('local: ', Lookup(1), ' ', Lookup(3));
end.
