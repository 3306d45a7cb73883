program Ordinals;
{ Ordinal types keep their ranges: stores truncate, Cardinal is unsigned, Int64
  arithmetic wraps; High/Low of type names; not of a Byte; Char and Boolean as
  ordinals in loops, Inc/Dec/Succ/Pred/Ord; enumerations; typecasts. }
uses SysUtils;

type
  TAxis = (axX, axY, axZ);
  TDigit = 0..9;
  TLower = 'a'..'z';

var
  b: Byte;
  w: Word;
  si: ShortInt;
  sm: SmallInt;
  c: Cardinal;
  i: Integer;
  big, big2: Int64;
  ch: Char;
  flag: Boolean;
  ax: TAxis;
  d: TDigit;
  lw: LongWord;
  li: LongInt;
  s: string;
  counts: array['a'..'e'] of Integer;
  names: array[Boolean] of string;
  axisNames: array[TAxis] of string;
  total: Integer;

begin
  b := 255;
  b := b + 1;
  WriteLn('byte wraps: ', b);
  b := 5;
  WriteLn('not byte: ', not b);
  b := 200;
  WriteLn('byte sum is integer: ', b + b);
  b := b + b;
  WriteLn('stored: ', b);
  w := 65535;
  Inc(w);
  WriteLn('word: ', w);
  w := 3;
  Dec(w, 5);
  WriteLn('word dec: ', w);
  si := 127;
  Inc(si);
  WriteLn('shortint: ', si);
  sm := -32768;
  Dec(sm);
  WriteLn('smallint: ', sm);
  c := 0;
  Dec(c);
  WriteLn('cardinal: ', c);
  c := 4000000000;
  WriteLn('cardinal big: ', c, ' ', c > 0);
  i := -1;
  lw := i;
  WriteLn('longword of -1: ', lw);
  big := 3037000500;
  big2 := big * big;
  WriteLn('int64 wraps: ', big2);
  big := High(Int64);
  big := big + 1;
  WriteLn('int64 + 1: ', big);
  big := 1;
  big := big shl 40;
  WriteLn('int64 shl: ', big);
  li := High(LongInt);
  WriteLn('longint: ', li);
  WriteLn('High/Low: ', High(Integer), ' ', Low(Integer), ' ', High(Byte), ' ', Low(ShortInt), ' ',
    High(Word), ' ', High(SmallInt), ' ', High(Cardinal), ' ', High(Int64), ' ', Low(Int64));
  WriteLn('High(Char): ', Ord(High(Char)), ' Low(Char): ', Ord(Low(Char)));
  WriteLn('Boolean: ', High(Boolean), ' ', Low(Boolean));
  WriteLn('enum: ', Ord(High(TAxis)), ' ', Ord(Low(TAxis)));
  WriteLn('subrange: ', High(TDigit), ' ', Low(TDigit), ' ', High(TLower), ' ', Low(TLower));
  WriteLn('High of a Byte variable: ', High(b));

  s := '';
  for ch := 'a' to 'e' do s := s + ch;
  WriteLn('char loop: ', s);
  s := '';
  for ch := 'e' downto 'a' do s := s + UpperCase(ch);
  WriteLn('char downto: ', s);
  ch := 'a';
  Inc(ch);
  WriteLn('inc char: ', ch);
  Inc(ch, 3);
  WriteLn('inc char 3: ', ch);
  Dec(ch);
  WriteLn('dec char: ', ch);
  WriteLn('succ/pred char: ', Succ('m'), Pred('m'), ' ', Ord(Succ(ch)));
  WriteLn('succ/pred int: ', Succ(10), ' ', Pred(10));
  flag := False;
  flag := Succ(flag);
  WriteLn('succ false: ', flag);
  WriteLn('ord bool: ', Ord(True), ' ', Ord(False));
  s := '';
  for flag := False to True do
    if flag then s := s + 'T' else s := s + 'F';
  WriteLn('bool loop: ', s);
  ax := axX;
  Inc(ax);
  WriteLn('enum inc: ', Ord(ax));
  ax := Succ(ax);
  WriteLn('enum succ: ', Ord(ax), ' ', ax = axZ);
  ax := Pred(ax);
  WriteLn('enum pred: ', Ord(ax), ' ', ax > axX);
  total := 0;
  for ax := axX to axZ do total := total + Ord(ax) * 10;
  WriteLn('enum loop: ', total);
  d := 7;
  WriteLn('subrange: ', d + 1);

  for ch := 'a' to 'e' do counts[ch] := 0;
  s := 'abacabad';
  for i := 1 to Length(s) do
    if (s[i] >= 'a') and (s[i] <= 'e') then Inc(counts[s[i]]);
  for ch := Low(counts) to High(counts) do Write(ch, '=', counts[ch], ' ');
  WriteLn;
  names[False] := 'no';
  names[True] := 'yes';
  WriteLn('bool index: ', names[1 > 2], ' ', names[2 > 1]);
  axisNames[axX] := 'X';
  axisNames[axY] := 'Y';
  axisNames[axZ] := 'Z';
  for ax := Low(TAxis) to High(TAxis) do Write(axisNames[ax]);
  WriteLn;

  WriteLn('casts: ', Integer('A'), ' ', Byte(300), ' ', Char(66), ' ', Cardinal(-1), ' ', Boolean(1),
    ' ', Ord(TAxis(2)), ' ', Word(-1), ' ', ShortInt(200), ' ', SmallInt(40000), ' ', Int64(5) * 3);
  i := 1000000;
  WriteLn('int64 cast avoids wrap: ', Int64(i) * i);
  WriteLn('ord char: ', Ord('a'), ' chr: ', Chr(97));
  i := 70000;
  w := i;
  b := i;
  WriteLn('integer into word and byte: ', w, ' ', b);
end.
