program Sets;
{ Set types and set variables: constructors with variables and ranges, + - *,
  in, Include/Exclude, comparisons, sets of Char, of 0..255 and of enumerations. }
uses SysUtils;

type
  TAxis = (axX, axY, axZ, axA, axB);
  TAxes = set of TAxis;
  TByteSet = set of 0..255;
  TCharSet = set of Char;

const
  Digits = ['0'..'9'];
  Linear: TAxes = [axX, axY, axZ];
  Vowels: TCharSet = ['a', 'e', 'i', 'o', 'u'];

var
  a, b, c: TByteSet;
  axes: TAxes;
  cs: TCharSet;
  ax: TAxis;
  i, lo, hi, n: Integer;
  ch: Char;
  s: string;

function Show(const st: TByteSet): string;
var k: Integer;
begin
  Result := '[';
  for k := 0 to 255 do
    if k in st then
    begin
      if Result <> '[' then Result := Result + ',';
      Result := Result + IntToStr(k);
    end;
  Result := Result + ']';
end;

function AxesText(const st: TAxes): string;
const Names: array[TAxis] of string = ('X', 'Y', 'Z', 'A', 'B');
var x: TAxis;
begin
  Result := '';
  for x := Low(TAxis) to High(TAxis) do
    if x in st then Result := Result + Names[x];
  if Result = '' then Result := '-';
end;

begin
  lo := 3;
  hi := 6;
  a := [1, lo..hi, 10];
  WriteLn('a = ', Show(a));
  b := [5..12];
  WriteLn('a + b = ', Show(a + b));
  WriteLn('a - b = ', Show(a - b));
  WriteLn('a * b = ', Show(a * b));
  c := [];
  WriteLn('empty = ', Show(c), ' ', c = []);
  Include(c, 200);
  Include(c, 0);
  Include(c, 200);
  WriteLn('include = ', Show(c));
  Exclude(c, 200);
  Exclude(c, 7);
  WriteLn('exclude = ', Show(c));
  WriteLn('in: ', 4 in a, ' ', 7 in a, ' ', lo in a, ' ', 255 in c);
  WriteLn('compare: ', a = [1, 3, 4, 5, 6, 10], ' ', a <> b, ' ', [3, 4] <= a, ' ', a <= [3, 4], ' ',
    a >= [10], ' ', [] <= a);
  c := a;
  Include(c, 99);
  WriteLn('copy unchanged: ', Show(a), ' ', Show(c));
  n := 0;
  for i := 0 to 255 do
    if i in [2..4, 250..255] then Inc(n);
  WriteLn('literal in loop: ', n);

  axes := [axX, axZ];
  WriteLn('axes: ', AxesText(axes), ' ', AxesText(Linear), ' ', AxesText(Linear - axes));
  Include(axes, axB);
  WriteLn('axes+B: ', AxesText(axes), ' ', axY in axes, ' ', axB in axes);
  axes := axes * Linear;
  WriteLn('axes*Linear: ', AxesText(axes));
  axes := [];
  for ax := axY to axA do Include(axes, ax);
  WriteLn('range: ', AxesText(axes), ' ', AxesText([]), ' ', AxesText([axA..axB]));

  s := 'Tool 12 diameter 6.5';
  n := 0;
  for i := 1 to Length(s) do
    if s[i] in Digits then Inc(n);
  WriteLn('digits: ', n);
  cs := [];
  for i := 1 to Length(s) do
    if s[i] in Vowels then Include(cs, s[i]);
  s := '';
  for ch := 'a' to 'z' do
    if ch in cs then s := s + ch;
  WriteLn('vowels used: ', s);
  cs := ['a'..'f'] - Vowels;
  ch := 'c';
  WriteLn('char set: ', ch in cs, ' ', 'e' in cs, ' ', 'A' in ['A'..'Z'], ' ', ['x'] <= cs);
end.
