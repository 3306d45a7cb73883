program DateRoutines;
{ SysUtils and DateUtils date arithmetic on fixed dates: decoding, month and
  year steps that clamp the day, whole-unit differences and parts of a date. }
uses SysUtils, DateUtils;

var
  d, t, dt, e: TDateTime;
  y, m, dd, h, n, s, ms: Word;

procedure Show(const title: string; v: TDateTime);
begin
  WriteLn(title, ' ', FormatDateTime('yyyy-mm-dd hh:nn:ss.zzz', v));
end;

begin
  d := EncodeDate(2024, 2, 29);
  DecodeDate(d, y, m, dd);
  WriteLn(y, '-', m, '-', dd);
  t := EncodeTime(13, 45, 30, 250);
  DecodeTime(t, h, n, s, ms);
  WriteLn(h, ':', n, ':', s, '.', ms);
  dt := EncodeDateTime(2023, 12, 31, 23, 59, 59, 999);
  DecodeDateTime(dt, y, m, dd, h, n, s, ms);
  WriteLn(y, ' ', m, ' ', dd, ' ', h, ' ', n, ' ', s, ' ', ms);
  WriteLn(IsLeapYear(2024), ' ', IsLeapYear(1900), ' ', IsLeapYear(2000), ' ', IsLeapYear(2023));
  Show('IncMonth', IncMonth(EncodeDate(2024, 1, 31), 1));
  Show('IncMonth-', IncMonth(EncodeDate(2024, 3, 31), -13));
  Show('IncYear', IncYear(d, 1));
  Show('IncWeek', IncWeek(d, 2));
  Show('IncDay', IncDay(d, -60));
  Show('IncHour', IncHour(dt, 1));
  Show('IncMinute', IncMinute(d + t, 15));
  Show('IncSecond', IncSecond(d + t, -31));
  e := EncodeDate(2024, 3, 10) + EncodeTime(6, 0, 0, 0);
  WriteLn(DaysBetween(d, e), ' ', HoursBetween(d, e), ' ', MinutesBetween(d, e), ' ', SecondsBetween(e, d), ' ',
    WeeksBetween(d, e + 30), ' ', MonthsBetween(EncodeDate(2024, 1, 15), EncodeDate(2024, 4, 14)), ' ',
    YearsBetween(EncodeDate(2000, 6, 1), EncodeDate(2024, 5, 31)));
  WriteLn(YearOf(dt), ' ', MonthOf(dt), ' ', DayOf(dt), ' ', HourOf(dt), ' ', MinuteOf(dt), ' ', SecondOf(dt), ' ',
    MilliSecondOf(dt));
  WriteLn(DaysInMonth(d), ' ', DaysInMonth(EncodeDate(2023, 2, 1)), ' ', DaysInAMonth(2024, 4), ' ',
    DaysInYear(d), ' ', DaysInAYear(2023));
  WriteLn(DayOfWeek(d), ' ', DayOfTheWeek(d), ' ', DayOfTheWeek(EncodeDate(2024, 3, 3)), ' ', DayOfTheYear(d));
  Show('StartOfTheDay', StartOfTheDay(d + t));
  Show('EndOfTheDay', EndOfTheDay(d + t));
  Show('DateOf', DateOf(d + t));
  Show('TimeOf', TimeOf(d + t));
  WriteLn(CompareDate(d, d + t), ' ', CompareDate(d, d + 1), ' ', CompareDateTime(d + t, d), ' ',
    CompareDateTime(d, d), ' ', SameDate(d, d + t), ' ', SameDate(d, d + 1));
  Show('RecodeDate', RecodeDate(d + t, 2020, 7, 4));
  Show('RecodeTime', RecodeTime(d + t, 8, 30, 0, 0));
  WriteLn(FormatDateTime('dddd d mmmm yyyy', EncodeDate(2024, 7, 14)));
  WriteLn(Trunc(Tomorrow - Today), ' ', Trunc(Today - Yesterday));
  WriteLn(TryEncodeDate(2023, 2, 29, e), ' ', TryEncodeDate(2024, 2, 29, e), ' ', FormatDateTime('yyyy-mm-dd', e), ' ',
    TryEncodeTime(23, 59, 60, 0, e), ' ', TryEncodeTime(6, 30, 0, 0, e), ' ', FormatDateTime('hh:nn', e));
  WriteLn(IsValidDate(2023, 2, 29), ' ', IsValidDate(2024, 12, 31), ' ', IsValidTime(24, 0, 0, 0), ' ',
    IsValidTime(23, 59, 59, 999), ' ', DayOfTheMonth(dt));
  Show('StartOfTheMonth', StartOfTheMonth(d + t));
  Show('EndOfTheMonth', EndOfTheMonth(d + t));
  Show('StartOfTheYear', StartOfTheYear(d + t));
  Show('EndOfTheYear', EndOfTheYear(d + t));
  Show('RecodeYear', RecodeYear(dt, 2020));
  Show('RecodeMonth', RecodeMonth(EncodeDate(2024, 1, 30), 3));
  Show('RecodeDay', RecodeDay(d + t, 1));
  Show('RecodeHour', RecodeHour(d + t, 0));
  Show('RecodeMinute', RecodeMinute(d + t, 5));
  Show('RecodeSecond', RecodeSecond(d + t, 59));
  try
    Show('RecodeMonth', RecodeMonth(d, 13));
  except
    on Ex: Exception do WriteLn(Ex.ClassName);
  end;
  try
    DecodeDate(EncodeDate(2023, 2, 29), y, m, dd);
  except
    on Ex: Exception do WriteLn(Ex.ClassName, ': ', Ex.Message);
  end;
  try
    t := EncodeTime(24, 0, 0, 0);
  except
    on Ex: Exception do WriteLn(Ex.ClassName, ': ', Ex.Message);
  end;
end.
