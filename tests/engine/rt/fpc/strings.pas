{ String, path and string-list cases; see rtout.pas for the line form. }
program strings;
{$mode delphi}
uses SysUtils, Classes, rtout;

procedure CopyCase(const v: string; index, count: Integer);
begin
  Emit('Copy', [S(v), I(index), I(count)], Copy(v, index, count));
end;

procedure PosCase(const sub, v: string);
begin
  Emit('Pos', [S(sub), S(v)], IntToStr(Pos(sub, v)));
end;

procedure DeleteCase(const v: string; index, count: Integer);
var t: string;
begin
  t := v; Delete(t, index, count);
  Emit('Delete', [S(v), I(index), I(count)], t);
end;

procedure InsertCase(const sub, v: string; index: Integer);
var t: string;
begin
  t := v; Insert(sub, t, index);
  Emit('Insert', [S(sub), S(v), I(index)], t);
end;

procedure CaseCase(const v: string);
begin
  Emit('UpperCase', [S(v)], UpperCase(v));
  Emit('LowerCase', [S(v)], LowerCase(v));
  Emit('Trim', [S(v)], Trim(v));
  Emit('TrimLeft', [S(v)], TrimLeft(v));
  Emit('TrimRight', [S(v)], TrimRight(v));
  Emit('QuotedStr', [S(v)], QuotedStr(v));
end;

procedure ReplaceCase(const v, old, new: string; all, ignoreCase: Boolean);
var flags: TReplaceFlags;
begin
  flags := [];
  if all then Include(flags, rfReplaceAll);
  if ignoreCase then Include(flags, rfIgnoreCase);
  Emit('StringReplace', [S(v), S(old), S(new), I(Ord(all)), I(Ord(ignoreCase))],
    StringReplace(v, old, new, flags));
end;

procedure PathCase(const v: string);
begin
  Emit('ExtractFileName', [S(v)], ExtractFileName(v));
  Emit('ExtractFilePath', [S(v)], ExtractFilePath(v));
  Emit('ExtractFileExt', [S(v)], ExtractFileExt(v));
  Emit('ChangeFileExt', [S(v)], ChangeFileExt(v, '.bak'));
  Emit('IncludeTrailingPathDelimiter', [S(v)], IncludeTrailingPathDelimiter(v));
end;

procedure OrdChrCase(code: Integer);
begin
  Emit('Chr', [I(code)], Chr(code));
  Emit('Ord', [S(Chr(code))], IntToStr(Ord(Chr(code))));
end;

{ The sorted order of items equal but for case is left out: the library's
  quicksort picks a random pivot, so their order varies from run to run.
  A string list given as items joined with '|': Text, the sorted order, and IndexOf. }
procedure ListCase(const items, find: string);
var list: TStringList;
begin
  list := TStringList.Create;
  try
    list.Delimiter := '|';
    list.StrictDelimiter := True;
    list.DelimitedText := items;
    Emit('StringList.Text', [S(items)], list.Text);
    Emit('StringList.IndexOf', [S(items), S(find)], IntToStr(list.IndexOf(find)));
    list.Sort;
    Emit('StringList.Sort', [S(items)], list.Text);
    Emit('StringList.SortedIndexOf', [S(items), S(find)], IntToStr(list.IndexOf(find)));
  finally
    list.Free;
  end;
end;

{ Items added one by one to a sorted list: the index each Add returns and
  the final list, with duplicates ignored (the default) or accepted. }
procedure SortedAddCase(const items: string; accept: Boolean);
var parts, list: TStringList; k: Integer; indexes: string;
begin
  parts := TStringList.Create;
  list := TStringList.Create;
  try
    parts.Delimiter := '|';
    parts.StrictDelimiter := True;
    parts.DelimitedText := items;
    list.Sorted := True;
    if accept then list.Duplicates := dupAccept;
    indexes := '';
    for k := 0 to parts.Count - 1 do
      indexes := indexes + IntToStr(list.Add(parts[k])) + ',';
    list.Delimiter := '|';
    list.StrictDelimiter := True;
    Emit('StringList.SortedAdd', [S(items), I(Ord(accept))], indexes + ':' + list.DelimitedText);
  finally
    list.Free;
    parts.Free;
  end;
end;

procedure SetTextCase(const text: string);
var list: TStringList;
begin
  list := TStringList.Create;
  try
    list.Text := text;
    list.Delimiter := '|';
    list.StrictDelimiter := True;
    Emit('StringList.SetText', [S(text)], IntToStr(list.Count) + ':' + list.DelimitedText);
  finally
    list.Free;
  end;
end;

begin
  CopyCase('Hello', 2, 3); CopyCase('Hello', 0, 3); CopyCase('Hello', -5, 3); CopyCase('Hello', 4, 100);
  CopyCase('Hello', 6, 1); CopyCase('Hello', 7, 1); CopyCase('Hello', 2, 0); CopyCase('Hello', 2, -1);
  CopyCase('Hello', 1, MaxInt); CopyCase('', 1, 1); CopyCase('Hello', -1, 3); CopyCase('Hello', 5, 1);

  PosCase('l', 'Hello'); PosCase('lo', 'Hello'); PosCase('L', 'Hello'); PosCase('', 'Hello');
  PosCase('x', ''); PosCase('', ''); PosCase('Hello!', 'Hello'); PosCase('o', 'foo boo');

  DeleteCase('Hello', 2, 2); DeleteCase('Hello', 0, 2); DeleteCase('Hello', 4, 10); DeleteCase('Hello', 6, 1);
  DeleteCase('Hello', 1, 0); DeleteCase('Hello', 1, -1); DeleteCase('Hello', 5, 1); DeleteCase('Hello', -3, 2);

  InsertCase('XY', 'Hello', 1); InsertCase('XY', 'Hello', 3); InsertCase('XY', 'Hello', 6);
  InsertCase('XY', 'Hello', 9); InsertCase('XY', 'Hello', 0); InsertCase('XY', 'Hello', -4);
  InsertCase('', 'Hello', 2); InsertCase('XY', '', 1);

  CaseCase('Hello World'); CaseCase('  padded  '); CaseCase(#9#10' tabs '#13#10); CaseCase('');
  CaseCase('it''s'); CaseCase('   '); CaseCase(#0'a'#0); CaseCase('Mixed123_Az');

  ReplaceCase('aXbXc', 'X', '-', False, False); ReplaceCase('aXbXc', 'X', '-', True, False);
  ReplaceCase('aXbxc', 'x', '-', True, True); ReplaceCase('aXbxc', 'x', '-', True, False);
  ReplaceCase('aaaa', 'aa', 'a', True, False); ReplaceCase('abc', '', '-', True, False);
  ReplaceCase('abc', 'abc', '', True, False); ReplaceCase('G01 X10 X20', 'X', 'Y', False, True);
  ReplaceCase('abab', 'AB', 'xyz', True, True); ReplaceCase('', 'a', 'b', True, False);

  PathCase('/home/user/part.nc'); PathCase('part.nc'); PathCase('/home/user/'); PathCase('/home/user');
  PathCase('archive.tar.gz'); PathCase('/home/us.er/file'); PathCase('.bashrc'); PathCase('');
  PathCase('dir/sub/x.'); PathCase('/'); PathCase('C:\NC\part.nc'); PathCase('dir\sub\'); PathCase('a/b\c.d');

  OrdChrCase(65); OrdChrCase(0); OrdChrCase(10); OrdChrCase(126);

  ListCase('banana|Apple|cherry|apricot|Blueberry', 'APPLE'); ListCase('b|a|c', 'd');
  ListCase('x10|X2|x1|_a|a_|A|', 'x2'); ListCase('', 'a'); ListCase('one', 'one');
  ListCase('a b|a|ab|a-b|aBc|Ab_', 'AB'); ListCase('10|9|100|1', '9');
  SortedAddCase('pear|Apple|banana|apple|Pear|cherry', False); SortedAddCase('pear|Apple|banana|apple|Pear|cherry', True);
  SortedAddCase('b|B|b|a|A', True); SortedAddCase('c|b|a||', False);
  SetTextCase('a'#13#10'b'#10'c'#13'd'); SetTextCase('a'#13#10); SetTextCase(''); SetTextCase(#13#10#13#10);
  SetTextCase('x'#10#10'y');
end.
