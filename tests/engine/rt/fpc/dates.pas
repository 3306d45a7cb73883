{ FormatDateTime cases with the library's default settings; see rtout.pas for the line form. }
program dates;
{$mode delphi}
uses SysUtils, DateUtils, rtout;

procedure DateCase(const f: string; dt: TDateTime);
begin
  try Emit('FormatDateTime', [S(f), D(dt)], FormatDateTime(f, dt));
  except on E: Exception do EmitErr('FormatDateTime', [S(f), D(dt)], E); end;
end;

const
  Formats: array[0..33] of string = (
    'c', 'd/m/yy', 'dd/mm/yyyy', 'ddd dddd', 'ddddd', 'dddddd', 'm mm mmm mmmm',
    'yy yyyy', 'y', 'h:n:s', 'hh:nn:ss', 'hh:nn:ss.zzz', 'z', 't', 'tt',
    'hh:mm', 'h:m:s', 'hh am/pm', 'h:nn AM/PM', 'hh a/p', 'hh A/P', 'hh ampm', 'yyyy-mm-dd"T"hh:nn:ss',
    '"quoted" ''single'' text', 'dd.mm.yyyy', 'yyyymmdd_hhnnss', 'mmm-d', 'hh:mm:ss mm', 'xyz',
    '', 'dddd, mmmm d, yyyy', 'mm/dd', 'h "h" n "min"', 'hhh nnn sss');
var
  values: array[0..6] of TDateTime;
  k, v: Integer;
begin
  values[0] := EncodeDateTime(2023, 3, 15, 18, 0, 0, 0);
  values[1] := EncodeDateTime(2024, 2, 29, 9, 5, 7, 89);
  values[2] := EncodeDate(2000, 1, 1);
  values[3] := EncodeDateTime(1999, 12, 31, 23, 59, 59, 999);
  values[4] := 0;
  values[5] := EncodeTime(0, 30, 0, 0);
  values[6] := EncodeDateTime(2026, 7, 4, 12, 0, 1, 500);
  for v := 0 to High(values) do
    for k := 0 to High(Formats) do
      DateCase(Formats[k], values[v]);
end.
