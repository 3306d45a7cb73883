program DynamicArraysEmpty;
{ A dynamic array never assigned or set to nil has no elements; Length, High,
  Low and comparison with nil work on it, and an unset row of an array of
  arrays is empty. }
type
  TInts = array of Integer;
var
  a: TInts;
  jag: array of array of Integer;
  fixed: array[5..7] of Integer;

procedure Show(const name: string; const x: TInts);
begin
  WriteLn(name, ': Length=', Length(x), ' Low=', Low(x), ' High=', High(x), ' nil=', x = nil);
end;

function FirstIndex(const v: array of Integer): Integer;
begin
  Result := Low(v);
end;

function LastIndex(const v: array of Integer): Integer;
begin
  Result := High(v);
end;

begin
  Show('never assigned', a);
  SetLength(a, 3);
  Show('three', a);
  a := nil;
  Show('set to nil', a);
  SetLength(a, 2);
  a[1] := 9;
  Show('grown again', a);
  WriteLn('a[1] = ', a[1]);

  SetLength(jag, 3);
  SetLength(jag[1], 4);
  WriteLn('rows: ', Length(jag[0]), ' ', Length(jag[1]), ' ', Length(jag[2]));
  WriteLn('unset row High: ', High(jag[2]));

  fixed[5] := 1; fixed[6] := 2; fixed[7] := 3;
  WriteLn('open array of 5..7: Low=', FirstIndex(fixed), ' High=', LastIndex(fixed));
  WriteLn('empty open array: High=', LastIndex([]));
end.
