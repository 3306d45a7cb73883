program Basics;
{ Constants, variables, literals and the arithmetic, bitwise and comparison operators. }
uses SysUtils;

const
  Limit = 10;
  Greeting = 'it''s';
  Hex = $FF;
  Big = 1.5E3;

var
  i, j: Integer;
  k: Int64;
  x, y: Double;
  s: string;
  b: Boolean;

begin
  WriteLn(Limit, ' ', Greeting, ' ', Hex, ' ', Big:0:1);
  i := 17; j := 5;
  WriteLn(i + j, ' ', i - j, ' ', i * j, ' ', i div j, ' ', i mod j);
  WriteLn(-i div j, ' ', -i mod j, ' ', i div -j, ' ', i mod -j);
  WriteLn((i / j):0:4);
  WriteLn(i and j, ' ', i or j, ' ', i xor j, ' ', not i);
  WriteLn(1 shl 10, ' ', 1024 shr 3, ' ', $F0 shr 4);
  WriteLn(i > j, ' ', i < j, ' ', i = 17, ' ', i <> 17, ' ', i >= 17, ' ', j <= 4);
  b := (i > 10) and (j > 10);
  WriteLn(b, ' ', (i > 10) or (j > 10), ' ', not b, ' ', (i > 10) xor (j > 1));
  s := 'ab' + 'cd' + #65 + #66;
  WriteLn(s, ' ', Length(s));
  s := 'line1'#13#10'line2';
  WriteLn(Length(s), ' ', Ord(s[6]), ' ', Ord(s[7]));
  x := 2.5; y := 0.25;
  WriteLn(x * y:0:4, ' ', x + y:8:3, '|');
  WriteLn(3 + 4 * 2, ' ', (3 + 4) * 2, ' ', 10 - 2 - 3, ' ', 100 div 10 div 5);
  i := MaxInt;
  i := i + 1;
  WriteLn(i);
  k := 2147483647;
  k := k * 4;
  WriteLn(k);
  WriteLn(1.5E-3:0:5, ' ', 12345.678:0:1);
  WriteLn('a' < 'b', ' ', 'abc' = 'abc', ' ', 'B' < 'a');
  WriteLn(Ord('A'), ' ', Chr(97), ' ', Ord(True), ' ', Ord(False));
end.
