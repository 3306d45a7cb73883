program StringList2;
{ TStringList beyond the basics: sorted lists and duplicates, Find, moving
  items, name=value pairs, delimited and comma text, and files. }
uses SysUtils, Classes;

var
  sl, other: TStringList;
  i: Integer;
  found: Boolean;

procedure Dump(const title: string; l: TStringList);
var
  k: Integer;
begin
  Write(title, ' (', l.Count, '):');
  for k := 0 to l.Count - 1 do Write(' <', l[k], '>');
  WriteLn;
end;

begin
  sl := TStringList.Create;
  other := TStringList.Create;
  try
    sl.Sorted := True;
    sl.Duplicates := dupIgnore;
    sl.Add('T2'); sl.Add('t1'); sl.Add('T2'); sl.Add('T10');
    Dump('ignore', sl);
    sl.Duplicates := dupAccept;
    sl.Add('t2');
    Dump('accept', sl);
    sl.Duplicates := dupError;
    try
      sl.Add('T1');
    except
      on E: Exception do WriteLn(E.ClassName, ': ', E.Message);
    end;
    found := sl.Find('T10', i);
    WriteLn('Find T10 ', found, ' ', i);
    found := sl.Find('T15', i);
    WriteLn('Find T15 ', found, ' ', i);
    sl.CaseSensitive := True;
    WriteLn('IndexOf t1 ', sl.IndexOf('T1'), ' ', sl.IndexOf('t1'));
    try
      sl.Exchange(0, 1);
    except
      on E: Exception do WriteLn(E.ClassName, ': ', E.Message);
    end;

    sl.Sorted := False;
    sl.CaseSensitive := False;
    sl.Clear;
    sl.Add('a'); sl.Add('b'); sl.Add('c'); sl.Add('d');
    sl.Exchange(0, 3);
    Dump('exchange', sl);
    sl.Move(0, 2);
    Dump('move', sl);
    try
      sl.Move(0, 9);
    except
      on E: Exception do WriteLn(E.ClassName, ': ', E.Message);
    end;
    other.Add('e'); other.Add('f');
    sl.AddStrings(other);
    Dump('addstrings', sl);

    sl.Clear;
    sl.Add('Feed=120');
    sl.Add('Speed=2400');
    sl.Add('Tool=T5=short');
    sl.Add('plain');
    WriteLn(sl.Values['feed'], ' ', sl.Values['Tool'], ' [', sl.Values['plain'], '] [', sl.Values['none'], ']');
    WriteLn(sl.Names[0], ' ', sl.Names[2], ' [', sl.Names[3], '] ', sl.ValueFromIndex[2]);
    WriteLn(sl.IndexOfName('SPEED'), ' ', sl.IndexOfName('plain'), ' ', sl.IndexOfName('x'));
    sl.Values['Speed'] := '3000';
    sl.Values['Coolant'] := 'M8';
    sl.Values['Feed'] := '';
    Dump('values', sl);
    sl.NameValueSeparator := ':';
    sl.Add('X:1.5');
    WriteLn(sl.Values['X'], ' ', sl.Names[sl.Count - 1], ' [', sl.Values['Speed'], ']');

    sl.Clear;
    sl.Add('one'); sl.Add('two words'); sl.Add('say "hi"'); sl.Add(''); sl.Add('a,b');
    WriteLn(sl.CommaText);
    sl.Delimiter := ';';
    WriteLn(sl.DelimitedText);
    sl.QuoteChar := '''';
    WriteLn(sl.DelimitedText);
    sl.CommaText := 'x, "y z",,w';
    Dump('commatext', sl);
    sl.Delimiter := '|';
    sl.QuoteChar := '"';
    sl.StrictDelimiter := True;
    sl.DelimitedText := 'G01 X1| Y2 |"Z3|';
    Dump('strict', sl);
    sl.StrictDelimiter := False;
    sl.DelimitedText := 'G01 X1| Y2 |"Z 3"|';
    Dump('loose', sl);

    sl.Clear;
    sl.Add('N10 G00 X0');
    sl.Add('N20 M30');
    sl.SaveToFile('stringlist2_test.txt');
    other.Clear;
    other.LoadFromFile('stringlist2_test.txt');
    Dump('file', other);
    DeleteFile('stringlist2_test.txt');
    try
      other.LoadFromFile('no_such_dir/none.txt');
    except
      on E: Exception do WriteLn(E.ClassName);
    end;
  finally
    sl.Free;
    other.Free;
  end;
end.
