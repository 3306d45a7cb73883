program Overload;
{ Overloaded routines chosen by the number and the types of the arguments. }
uses SysUtils;

function Describe(x: Integer): string; overload;
begin
  Result := 'Integer ' + IntToStr(x);
end;

function Describe(x: Int64): string; overload;
begin
  Result := 'Int64 ' + IntToStr(x);
end;

function Describe(x: Double): string; overload;
begin
  Result := 'Double ' + FloatToStr(x);
end;

function Describe(const s: string): string; overload;
begin
  Result := 'String ' + s;
end;

function Describe(c: Char): string; overload;
begin
  Result := 'Char ' + c;
end;

function Describe(b: Boolean): string; overload;
begin
  if b then Result := 'Boolean yes' else Result := 'Boolean no';
end;

function Describe(x, y: Integer): string; overload;
begin
  Result := 'Two ' + IntToStr(x + y);
end;

procedure Move(x: Double); overload;
begin
  WriteLn('Move X', x:0:3);
end;

procedure Move(x, y: Double); overload;
begin
  WriteLn('Move X', x:0:3, ' Y', y:0:3);
end;

procedure Move(x, y, z: Double; const comment: string = ''); overload;
begin
  WriteLn('Move X', x:0:3, ' Y', y:0:3, ' Z', z:0:3, ' ', comment);
end;

function Twice(x: Integer): Integer; overload;
begin
  Result := x * 2;
end;

function Twice(const s: string): string; overload;
begin
  Result := s + s;
end;

var
  i: Integer;
  big: Int64;
  d: Double;
  b: Byte;
  s: string;
  c: Char;

begin
  i := 7;
  big := 10000000000;
  d := 2.5;
  b := 200;
  s := 'abc';
  c := 'z';
  WriteLn(Describe(i));
  WriteLn(Describe(big));
  WriteLn(Describe(d));
  WriteLn(Describe(s));
  WriteLn(Describe(c));
  WriteLn(Describe(True));
  WriteLn(Describe(b));
  WriteLn(Describe(3, 4));
  WriteLn(Describe(42));
  WriteLn(Describe(1.5));
  WriteLn(Describe('x'));
  WriteLn(Describe('text'));
  WriteLn(Describe(i * 2));
  WriteLn(Describe(big + 1));
  Move(1);
  Move(1, 2.5);
  Move(1, 2, 3);
  Move(1, 2, 3, 'rapid');
  WriteLn(Twice(21), ' ', Twice('ab'), ' ', Twice(Twice(2)));
end.
