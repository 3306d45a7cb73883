program FormatDemo;
{ Format with every type, width, precision, argument index and '*', and the
  errors for a missing or unfitting argument. }
uses SysUtils;

procedure Try1(const f: string; const args: array of const);
begin
  try
    WriteLn('[', Format(f, args), ']');
  except
    on E: Exception do WriteLn(E.ClassName, ': ', E.Message);
  end;
end;

begin
  Try1('%g|%g|%g|%g', [1/3, 2.5, 1E20, 0.00001234]);
  Try1('%g|%.3g|%10.4g|%-10.2g|', [123456789.125, 3.14159, 2.71828, 1234.5]);
  Try1('%e|%.3e|%12.2e|', [1/3, -12345.678, 0.5]);
  Try1('%f|%.0f|%.3f|%8.1f|%-8.1f|', [2.345, 2.5, -12.3456, 3.14159, 3.14159]);
  Try1('%n|%.0n|%.3n|%15.2n|', [1234567.891, 9876543.5, -1234.5, 1E6]);
  Try1('%m|%.0m|%.3m|', [1234.5, -99.5, 0.125]);
  Try1('%d|%5d|%-5d|%.4d|%8.3d|%d', [42, 42, 42, 42, -7, -2147483647]);
  Try1('%x|%4x|%.6x|%X|%x', [255, 10, 48879, 3054, -1]);
  Try1('%u|%s|%5s|%-5s|%.2s|', [7, 'abc', 'ab', 'ab', 'abcdef']);
  Try1('%1:s %0:s %s %s|', ['a', 'b', 'c']);
  Try1('%0:d %d %d|%0:d', [10, 20, 30]);
  Try1('%*d|%-*d|%.*f|%*.*f|', [5, 1, 4, 2, 2, 3.14159, 8, 3, 2.5]);
  Try1('%d%%', [50]);
  Try1('%s %d', ['only one']);
  Try1('%d', ['text']);
  Try1('%s', [1.5]);
  Try1('%f', [3]);
  Try1('%2:d', [1, 2]);
  Try1('%z', [1]);
end.
