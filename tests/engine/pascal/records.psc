program Records;
{ Records: fields, arrays of records, nested records, fields holding arrays,
  value semantics on assignment, value/var/const parameters, function results. }
uses SysUtils;

type
  TPoint = record
    X, Y: Double;
  end;
  TTool = record
    Number: Integer;
    Diameter: Double;
    Name: string;
    Tip: TPoint;
    Offsets: array[1..3] of Double;
    Active: Boolean;
  end;
  TToolTable = array[1..4] of TTool;

var
  t, u: TTool;
  tools: TToolTable;
  list: array of TTool;
  p: TPoint;
  i: Integer;

function MakePoint(x, y: Double): TPoint;
begin
  Result.X := x;
  Result.Y := y;
end;

function YesNo(b: Boolean): string;
begin
  if b then Result := 'True' else Result := 'False';
end;

function Describe(const tool: TTool): string;
begin
  Result := Format('T%d %s D=%.3f tip=(%.1f,%.1f) off=%.2f/%.2f/%.2f %s',
    [tool.Number, tool.Name, tool.Diameter, tool.Tip.X, tool.Tip.Y,
     tool.Offsets[1], tool.Offsets[2], tool.Offsets[3], YesNo(tool.Active)]);
end;

procedure Grow(tool: TTool);
begin
  tool.Diameter := tool.Diameter * 2;
  tool.Name := 'changed';
  tool.Offsets[1] := 99;
end;

procedure Wear(var tool: TTool; amount: Double);
begin
  tool.Diameter := tool.Diameter - amount;
  tool.Offsets[2] := tool.Offsets[2] + amount;
end;

function Biggest(const table: TToolTable): TTool;
var k: Integer;
begin
  Result := table[1];
  for k := 2 to 4 do
    if table[k].Diameter > Result.Diameter then Result := table[k];
end;

begin
  WriteLn('default: ', Describe(t));
  t.Number := 7;
  t.Diameter := 6.35;
  t.Name := 'End mill';
  t.Tip := MakePoint(1.5, -2);
  t.Offsets[1] := 0.1;
  t.Active := True;
  WriteLn(Describe(t));
  u := t;
  u.Name := 'Copy';
  u.Tip.X := 100;
  u.Offsets[1] := 5;
  WriteLn('original: ', Describe(t));
  WriteLn('copy:     ', Describe(u));
  Grow(t);
  WriteLn('by value: ', Describe(t));
  Wear(t, 0.25);
  WriteLn('by var:   ', Describe(t));
  for i := 1 to 4 do
  begin
    tools[i].Number := i;
    tools[i].Diameter := i * 2.5;
    tools[i].Name := 'T' + IntToStr(i);
    tools[i].Tip.Y := i;
  end;
  tools[3].Diameter := 50;
  tools[2] := t;
  tools[2].Number := 22;
  WriteLn('t after element copy: ', t.Number);
  WriteLn('biggest: ', Describe(Biggest(tools)));
  WriteLn('element: ', tools[2].Name, ' ', tools[4].Tip.Y:0:1, ' ', tools[1].Offsets[3]:0:1);
  SetLength(list, 2);
  list[0] := tools[1];
  list[1].Name := 'dyn';
  list[1].Diameter := 3;
  WriteLn('dynamic: ', list[0].Name, ' ', list[1].Name, ' ', list[1].Diameter:0:2, ' ', Length(list));
  p := MakePoint(3, 4);
  WriteLn('point: ', Sqrt(p.X * p.X + p.Y * p.Y):0:3);
  with t do
  begin
    Number := 42;
    Name := Name + '!';
    Tip.X := 9;
  end;
  WriteLn('with: ', t.Number, ' ', t.Name, ' ', t.Tip.X:0:1);
end.
