{ Writes one line per case in the form the C++ conformance test reads:
  function name, the arguments, then the result, separated by tabs.
  Arguments: s:<escaped text>, i:<Integer>, I:<Int64>, d:<the 16 hex digits of a Double's bits>.
  Result: =<escaped text> for a value, !<exception class> for a raised error. }
unit rtout;
{$mode delphi}
interface
uses SysUtils;

function Esc(const v: string): string;
function S(const v: string): string;
function I(v: Int64): string;
function D(v: Double): string;
procedure Emit(const fn: string; const args: array of string; const res: string);
procedure EmitErr(const fn: string; const args: array of string; E: Exception);
function ConstArgs(const args: array of const): string;

implementation

function Esc(const v: string): string;
var k: Integer;
begin
  Result := '';
  for k := 1 to Length(v) do
    case v[k] of
      '\': Result := Result + '\\';
      #13: Result := Result + '\r';
      #10: Result := Result + '\n';
      #9:  Result := Result + '\t';
      #0:  Result := Result + '\0';
    else
      Result := Result + v[k];
    end;
end;

function S(const v: string): string;
begin
  Result := 's:' + Esc(v);
end;

function I(v: Int64): string;
begin
  Result := 'i:' + IntToStr(v);
end;

function D(v: Double): string;
var bits: Int64;
begin
  Move(v, bits, SizeOf(bits));
  Result := 'd:' + IntToHex(bits, 16);
end;

procedure Emit(const fn: string; const args: array of string; const res: string);
var line: string; k: Integer;
begin
  line := fn;
  for k := 0 to High(args) do
    line := line + #9 + args[k];
  WriteLn(line + #9 + '=' + Esc(res));
end;

procedure EmitErr(const fn: string; const args: array of string; E: Exception);
var line: string; k: Integer;
begin
  line := fn;
  for k := 0 to High(args) do
    line := line + #9 + args[k];
  WriteLn(line + #9 + '!' + E.ClassName);
end;

{ The arguments of a Format call, each in the argument notation above. }
function ConstArgs(const args: array of const): string;
var k: Integer;
begin
  Result := '';
  for k := 0 to High(args) do
  begin
    if k > 0 then Result := Result + #9;
    case args[k].VType of
      vtInteger:    Result := Result + I(args[k].VInteger);
      vtInt64:      Result := Result + 'I:' + IntToStr(args[k].VInt64^);
      vtExtended:   Result := Result + D(args[k].VExtended^);
      vtAnsiString: Result := Result + S(AnsiString(args[k].VAnsiString));
      vtChar:       Result := Result + S(args[k].VChar);
    else
      Result := Result + '?';
    end;
  end;
end;

end.
