program StringListDemo;
{ TStringList: adding, inserting, deleting, searching, sorting and Text. }
uses SysUtils, Classes;

var
  sl: TStringList;
  i: Integer;
  item: string;

begin
  sl := TStringList.Create;
  try
    sl.Add('pear');
    sl.Add('apple');
    i := sl.Add('Fig');
    WriteLn(i, ' ', sl.Count);
    sl.Insert(0, 'kiwi');
    WriteLn(sl[0], ' ', sl.Strings[1], ' ', sl[sl.Count - 1]);
    WriteLn(sl.IndexOf('APPLE'), ' ', sl.IndexOf('banana'));
    sl.Delete(1);
    sl[0] := 'Kiwi';
    Write(sl.Text);
    sl.Sort;
    for i := 0 to sl.Count - 1 do Write(sl[i], ';');
    WriteLn;
    for item in sl do Write('<', item, '>');
    WriteLn;
    sl.Clear;
    sl.Sorted := True;
    sl.Add('c'); sl.Add('a'); sl.Add('b');
    WriteLn(sl[0], sl[1], sl[2], ' ', sl.Count);
    sl.Sorted := False;
    sl.Text := 'one' + #10 + 'two' + #10 + 'three';
    WriteLn(sl.Count, ' ', sl[2]);
    try
      WriteLn(sl[5]);
    except
      on E: Exception do WriteLn('error: ', E.ClassName);
    end;
  finally
    sl.Free;
  end;
end.
