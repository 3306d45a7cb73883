program Exceptions;
{ try/except with class filters, try/finally order, raising across routines,
  re-raising, and the run-time errors of conversions and division. }
uses SysUtils;

var
  log: string;

procedure Check(n: Integer);
begin
  if n < 0 then raise Exception.Create('negative: ' + IntToStr(n));
  if n = 0 then raise EConvertError.Create('zero');
  log := log + 'ok' + IntToStr(n) + ' ';
end;

procedure Outer(n: Integer);
begin
  try
    Check(n);
  finally
    log := log + 'finally' + IntToStr(n) + ' ';
  end;
end;

function SafeDiv(a, b: Integer): Integer;
begin
  try
    Result := a div b;
  except
    on E: EDivByZero do
    begin
      WriteLn('caught: ', E.Message);
      Result := 0;
    end;
  end;
end;

function Early(n: Integer): string;
begin
  Result := 'start';
  try
    if n > 0 then Exit;
    Result := 'middle';
  finally
    Result := Result + '+cleanup';
  end;
end;

var
  i: Integer;

begin
  log := '';
  for i := 1 downto -1 do
  begin
    try
      Outer(i);
    except
      on E: EConvertError do log := log + 'convert(' + E.Message + ') ';
      on E: Exception do log := log + 'general(' + E.Message + ') ';
    end;
  end;
  WriteLn(log);
  WriteLn(SafeDiv(10, 2), ' ', SafeDiv(1, 0));
  WriteLn(Early(1), ' ', Early(0));
  try
    i := StrToInt('12abc');
  except
    on E: EConvertError do WriteLn('conversion failed: ', E.ClassName);
  end;
  try
    try
      raise Exception.Create('inner');
    except
      on E: Exception do
      begin
        WriteLn('first handler: ', E.Message);
        raise;
      end;
    end;
  except
    on E: Exception do WriteLn('second handler: ', E.Message);
  end;
  try
    StrToFloat('abc');
  except
    WriteLn('bare except');
  end;
  try
    try
      WriteLn('body');
    finally
      WriteLn('finally runs');
    end;
  except
    WriteLn('not reached');
  end;
  for i := 1 to 3 do
  begin
    try
      if i = 2 then Continue;
      WriteLn('loop ', i);
    finally
      WriteLn('leave ', i);
    end;
  end;
  WriteLn('end');
end.
