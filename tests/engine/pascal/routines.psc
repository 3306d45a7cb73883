program Routines;
{ Procedures and functions: value, var and const parameters, recursion, nested
  routines reaching their parent's variables, forward declarations, defaults. }
uses SysUtils;

var
  counter: Integer;

procedure Swap(var a, b: Integer);
var t: Integer;
begin
  t := a; a := b; b := t;
end;

procedure AddTo(var total: Double; const amount: Double);
begin
  total := total + amount;
end;

function Fact(n: Integer): Int64;
begin
  if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1);
end;

function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;

function IsEven(n: Integer): Boolean; forward;

function IsOdd(n: Integer): Boolean;
begin
  if n = 0 then Result := False else Result := IsEven(n - 1);
end;

function IsEven(n: Integer): Boolean;
begin
  if n = 0 then Result := True else Result := IsOdd(n - 1);
end;

function SumTo(n: Integer): Integer;
var total: Integer;

  procedure Step(k: Integer);
  begin
    total := total + k;
    Inc(counter);
  end;

  function Twice(k: Integer): Integer;
    function Inner: Integer;
    begin
      Inner := k * 2 + total * 0;
    end;
  begin
    Result := Inner;
  end;

var i: Integer;
begin
  total := 0;
  for i := 1 to n do Step(i);
  Result := Twice(total);
end;

function Greet(const name: string; const greeting: string = 'Hello'): string;
begin
  Result := greeting + ', ' + name;
end;

procedure Bump;
begin
  counter := counter + 100;
end;

function Counted: Integer;
begin
  Inc(counter);
  Result := counter;
end;

var
  x, y: Integer;
  d: Double;
  s: string;

procedure AppendTwice(var text: string);
begin
  text := text + text;
end;

begin
  x := 1; y := 2;
  Swap(x, y);
  WriteLn(x, ' ', y);
  d := 1.5;
  AddTo(d, 2.25);
  AddTo(d, 1);
  WriteLn(d:0:2);
  WriteLn(Fact(20));
  WriteLn(Fib(20));
  WriteLn(IsEven(10), ' ', IsOdd(7), ' ', IsEven(7));
  counter := 0;
  WriteLn(SumTo(10), ' ', counter);
  WriteLn(Greet('World'), ' / ', Greet('you', 'Bye'));
  Bump;
  Bump();
  WriteLn(counter);
  WriteLn(Counted + Counted);
  s := 'ab';
  AppendTwice(s);
  AppendTwice(s);
  WriteLn(s);
end.
