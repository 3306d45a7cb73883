// The Pascal standard routines, the exception classes and TStringList.
#include "engine.h"
#include "rt/pascal.h"
#include "rt/rterror.h"
#include "rt/stringlist.h"
#include "stdlib.h"
#include "vm.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cmath>
#include <random>

namespace tw::script {

namespace {

using VMr = VirtualMachine&;

const Value& A(VMr vm, int i) { return vm.GetInputArg(i); }
QString S(VMr vm, int i) { return vm.GetInputArg(i).toString(); }
double D(VMr vm, int i) { return vm.GetInputArg(i).toDouble(); }
int64_t I(VMr vm, int i) { return vm.GetInputArg(i).toInt64(); }
Value intValue(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX) return Value(int32_t(v));
    return Value(int64_t(v));
}
void ret(VMr vm, const Value& v) { vm.ReturnOutputArg(v); }

// One row of a routine table: name, argument count (-1: any), optional trailing
// arguments, result kind, parameter hints, handler.
struct Routine {
    const char* name;
    int argc;
    int defArgs;
    ResultKind kind;
    const char* hints;
    void (*fn)(VirtualMachine&);
};

void define(ClassRecord& cls, const Routine* table, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Routine& r = table[i];
        cls.DefineMethod(QLatin1String(r.name), r.argc, r.kind, QString(), r.fn, false, r.defArgs,
                         QLatin1String(r.hints));
    }
}

// Text for Write/WriteLn: Booleans as TRUE/FALSE, reals in the general form.
QString writeText(const Value& v)
{
    if (v.kind() == ValueKind::Boolean) return v.rawBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.kind() == ValueKind::Double) return rt::FloatToStr(v.rawDouble());
    if (v.isObject()) return v.rawObject() ? QStringLiteral("(object)") : QStringLiteral("nil");
    if (v.isArray()) return QStringLiteral("(array)");
    return v.toString();
}

std::mt19937_64& rng()
{
    static std::mt19937_64 g(12345);
    return g;
}

rt::FormatArg formatArg(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Integer: return rt::FormatArg::fromInteger(v.rawInt());
    case ValueKind::Int64: return rt::FormatArg::fromInt64(v.rawInt64());
    case ValueKind::Double:
    case ValueKind::Date: return rt::FormatArg::fromFloat(v.rawDouble());
    case ValueKind::Boolean: return rt::FormatArg::fromString(v.rawBool() ? QStringLiteral("True") : QStringLiteral("False"));
    default: return rt::FormatArg::fromString(v.toString());
    }
}

int setFlags(const Value& v)
{
    if (v.isArray()) {
        int f = 0;
        for (const Value& e : v.rawArray()->items) f |= int(e.toInt64());
        return f;
    }
    return int(v.toInt64());
}

Value resized(const Value& old, const Value* dims, int n, int level)
{
    int64_t len = dims[0].toInt64();
    if (len < 0) len = 0;
    Value arr = Value::newArray(len);
    if (old.isArray()) {
        const auto& src = old.rawArray()->items;
        for (size_t k = 0; k < src.size() && k < size_t(len); ++k) arr.rawArray()->items[k] = src[k];
    }
    if (n > 1)
        for (Value& el : arr.rawArray()->items) el = resized(el, dims + 1, n - 1, level + 1);
    return arr;
}

const Routine kPascal[] = {
    {"IntToStr", 1, 0, ResultKind::Variant, "Value: Int64", [](VMr vm) { ret(vm, rt::IntToStr(I(vm, 0))); }},
    {"IntToHex", 2, 0, ResultKind::Variant, "Value: Int64; Digits: Integer", [](VMr vm) {
         QString s = QString::number(quint64(I(vm, 0)) & (A(vm, 0).kind() == ValueKind::Integer ? 0xffffffffULL : ~0ULL), 16).toUpper();
         ret(vm, s.rightJustified(int(I(vm, 1)), u'0'));
     }},
    {"StrToInt", 1, 0, ResultKind::Integer, "S: string", [](VMr vm) { ret(vm, Value(int32_t(rt::StrToInt(S(vm, 0))))); }},
    {"StrToInt64", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, intValue(rt::StrToInt64(S(vm, 0)))); }},
    {"StrToIntDef", 2, 0, ResultKind::Integer, "S: string; Default: Integer",
     [](VMr vm) { ret(vm, Value(int32_t(rt::StrToIntDef(S(vm, 0), int32_t(I(vm, 1)))))); }},
    {"FloatToStr", 1, 0, ResultKind::Variant, "Value: Double", [](VMr vm) { ret(vm, rt::FloatToStr(D(vm, 0))); }},
    {"StrToFloat", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, Value(rt::StrToFloat(S(vm, 0)))); }},
    {"StrToFloatDef", 2, 0, ResultKind::Variant, "S: string; Default: Double",
     [](VMr vm) { ret(vm, Value(rt::StrToFloatDef(S(vm, 0), D(vm, 1)))); }},
    {"FormatFloat", 2, 0, ResultKind::Variant, "Format: string; Value: Double",
     [](VMr vm) { ret(vm, rt::FormatFloat(S(vm, 0), D(vm, 1))); }},
    {"Format", 2, 0, ResultKind::Variant, "Format: string; Args: array of const", [](VMr vm) {
         QList<rt::FormatArg> args;
         const Value& a = A(vm, 1);
         if (a.isArray())
             for (const Value& v : a.rawArray()->items) args.push_back(formatArg(v));
         else if (!a.isEmpty())
             args.push_back(formatArg(a));
         ret(vm, rt::Format(S(vm, 0), args));
     }},
    {"Copy", 3, 1, ResultKind::Variant, "S: string; Index: Integer; Count: Integer", [](VMr vm) {
         if (A(vm, 0).isArray()) {
             const auto& src = A(vm, 0).rawArray()->items;
             int64_t from = std::max<int64_t>(0, I(vm, 1));
             int64_t count = vm.InputArgCount() > 2 ? I(vm, 2) : int64_t(src.size());
             Value out = Value::newArray(0);
             for (int64_t k = from; k < int64_t(src.size()) && k < from + count; ++k) out.rawArray()->items.push_back(src[size_t(k)]);
             ret(vm, out);
             return;
         }
         ret(vm, rt::Copy(S(vm, 0), I(vm, 1), vm.InputArgCount() > 2 ? I(vm, 2) : INT32_MAX));
     }},
    {"Pos", 2, 0, ResultKind::Integer, "SubStr: string; S: string", [](VMr vm) { ret(vm, Value(int32_t(rt::Pos(S(vm, 0), S(vm, 1))))); }},
    {"Length", 1, 0, ResultKind::Integer, "S: string", [](VMr vm) {
         const Value& v = A(vm, 0);
         if (v.isArray()) ret(vm, intValue(int64_t(v.rawArray()->items.size())));
         else ret(vm, intValue(v.isString() ? v.rawString().size() : v.toString().size()));
     }},
    {"High", 1, 0, ResultKind::Integer, "A: array", [](VMr vm) {
         const Value& v = A(vm, 0);
         if (v.isArray()) ret(vm, intValue(int64_t(v.rawArray()->low) + int64_t(v.rawArray()->items.size()) - 1));
         else ret(vm, intValue(v.toString().size()));
     }},
    {"Low", 1, 0, ResultKind::Integer, "A: array", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, intValue(v.isArray() ? v.rawArray()->low : 1));
     }},
    {"SetLength", -1, 0, ResultKind::None, "var A: array; Length: Integer", [](VMr vm) {
         if (vm.InputArgCount() < 2) throw makeError(QStringLiteral("Not enough actual parameters"));
         const Value& v = A(vm, 0);
         if (v.isString() || (v.isEmpty() && vm.InputArgCount() == 2 && false)) {
             QString s = v.toString();
             int64_t n = std::max<int64_t>(0, I(vm, 1));
             if (n > (int64_t(1) << 30)) throw makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
             s.resize(qsizetype(n), QChar(u' '));
             vm.SetInputArg(0, Value(s));
             return;
         }
         std::vector<Value> dims;
         for (int k = 1; k < vm.InputArgCount(); ++k) dims.push_back(A(vm, k));
         if (v.isArray() && dims.size() == 1 && v.rawArray()->refs <= 2) {
             // Resize in place: other references to the same array see the change.
             int64_t n = std::max<int64_t>(0, dims[0].toInt64());
             if (n > (int64_t(1) << 31)) throw makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
             v.rawArray()->items.resize(size_t(n));
             return;
         }
         vm.SetInputArg(0, resized(v, dims.data(), int(dims.size()), 0));
     }},
    {"Delete", 3, 0, ResultKind::None, "var S: string; Index: Integer; Count: Integer", [](VMr vm) {
         QString s = S(vm, 0);
         rt::Delete(s, I(vm, 1), I(vm, 2));
         vm.SetInputArg(0, Value(s));
     }},
    {"Insert", 3, 0, ResultKind::None, "Source: string; var S: string; Index: Integer", [](VMr vm) {
         QString s = S(vm, 1);
         rt::Insert(S(vm, 0), s, I(vm, 2));
         vm.SetInputArg(1, Value(s));
     }},
    {"UpperCase", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, rt::UpperCase(S(vm, 0))); }},
    {"LowerCase", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, rt::LowerCase(S(vm, 0))); }},
    {"AnsiUpperCase", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, S(vm, 0).toUpper()); }},
    {"AnsiLowerCase", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, S(vm, 0).toLower()); }},
    {"Trim", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, rt::Trim(S(vm, 0))); }},
    {"TrimLeft", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, rt::TrimLeft(S(vm, 0))); }},
    {"TrimRight", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, rt::TrimRight(S(vm, 0))); }},
    {"StringReplace", 4, 0, ResultKind::Variant, "S: string; OldPattern: string; NewPattern: string; Flags: TReplaceFlags",
     [](VMr vm) { ret(vm, rt::StringReplace(S(vm, 0), S(vm, 1), S(vm, 2), setFlags(A(vm, 3)))); }},
    {"QuotedStr", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, rt::QuotedStr(S(vm, 0))); }},
    {"Chr", 1, 0, ResultKind::Variant, "Code: Integer", [](VMr vm) { ret(vm, rt::Chr(I(vm, 0))); }},
    {"Ord", 1, 0, ResultKind::Integer, "C: Char", [](VMr vm) {
         const Value& v = A(vm, 0);
         if (v.isString()) {
             if (v.rawString().isEmpty()) throw makeError(QStringLiteral("Ord of an empty string"), "ERangeError");
             ret(vm, Value(int32_t(rt::Ord(v.rawString()[0]))));
         } else if (v.kind() == ValueKind::Boolean) {
             ret(vm, Value(int32_t(v.rawBool() ? 1 : 0)));
         } else {
             ret(vm, intValue(v.toInt64()));
         }
     }},
    {"Succ", 1, 0, ResultKind::Variant, "X: Integer", [](VMr vm) { ret(vm, intValue(I(vm, 0) + 1)); }},
    {"Pred", 1, 0, ResultKind::Variant, "X: Integer", [](VMr vm) { ret(vm, intValue(I(vm, 0) - 1)); }},
    {"Odd", 1, 0, ResultKind::Variant, "X: Integer", [](VMr vm) { ret(vm, Value((I(vm, 0) & 1) != 0)); }},
    {"Abs", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) {
         const Value& v = A(vm, 0);
         if (v.kind() == ValueKind::Integer || v.kind() == ValueKind::Int64) {
             int64_t x = v.toInt64();
             ret(vm, intValue(x < 0 ? -x : x));
         } else {
             ret(vm, Value(std::fabs(v.toDouble())));
         }
     }},
    {"Round", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, intValue(rt::Round(D(vm, 0)))); }},
    {"Trunc", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, intValue(rt::Trunc(D(vm, 0)))); }},
    {"Int", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Int(D(vm, 0)))); }},
    {"Frac", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Frac(D(vm, 0)))); }},
    {"Sqrt", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Sqrt(D(vm, 0)))); }},
    {"Sqr", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) {
         const Value& v = A(vm, 0);
         if (v.kind() == ValueKind::Integer) ret(vm, intValue(int64_t(v.rawInt()) * v.rawInt()));
         else ret(vm, Value(rt::Sqr(v.toDouble())));
     }},
    {"Sin", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Sin(D(vm, 0)))); }},
    {"Cos", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Cos(D(vm, 0)))); }},
    {"ArcTan", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::ArcTan(D(vm, 0)))); }},
    {"Exp", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Exp(D(vm, 0)))); }},
    {"Ln", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Ln(D(vm, 0)))); }},
    {"Power", 2, 0, ResultKind::Variant, "Base: Double; Exponent: Double", [](VMr vm) { ret(vm, Value(rt::Power(D(vm, 0), D(vm, 1)))); }},
    {"Pi", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, Value(M_PI)); }},
    {"Max", 2, 0, ResultKind::Variant, "A: Double; B: Double", [](VMr vm) { ret(vm, compareValues(A(vm, 0), A(vm, 1)) >= 0 ? A(vm, 0) : A(vm, 1)); }},
    {"Min", 2, 0, ResultKind::Variant, "A: Double; B: Double", [](VMr vm) { ret(vm, compareValues(A(vm, 0), A(vm, 1)) <= 0 ? A(vm, 0) : A(vm, 1)); }},
    {"Random", 1, 1, ResultKind::Variant, "Range: Integer", [](VMr vm) {
         if (vm.InputArgCount() == 0) {
             ret(vm, Value(std::uniform_real_distribution<double>(0.0, 1.0)(rng())));
         } else {
             int64_t n = I(vm, 0);
             ret(vm, intValue(n <= 0 ? 0 : std::uniform_int_distribution<int64_t>(0, n - 1)(rng())));
         }
     }},
    {"Randomize", 0, 0, ResultKind::None, "", [](VMr) { rng().seed(std::random_device{}()); }},
    {"RandSeed", 1, 0, ResultKind::None, "Seed: Integer", [](VMr vm) { rng().seed(uint64_t(I(vm, 0))); }},
    {"Now", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, Value::date(rt::Now())); }},
    {"Date", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, Value::date(rt::Date())); }},
    {"Time", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, Value::date(rt::Time())); }},
    {"EncodeDate", 3, 0, ResultKind::Variant, "Year: Integer; Month: Integer; Day: Integer",
     [](VMr vm) { ret(vm, Value::date(rt::EncodeDate(int(I(vm, 0)), int(I(vm, 1)), int(I(vm, 2))))); }},
    {"EncodeTime", 4, 0, ResultKind::Variant, "Hour: Integer; Min: Integer; Sec: Integer; MSec: Integer",
     [](VMr vm) { ret(vm, Value::date(rt::EncodeTime(int(I(vm, 0)), int(I(vm, 1)), int(I(vm, 2)), int(I(vm, 3))))); }},
    {"FormatDateTime", 2, 0, ResultKind::Variant, "Format: string; DateTime: TDateTime",
     [](VMr vm) { ret(vm, rt::FormatDateTime(S(vm, 0), D(vm, 1))); }},
    {"DateToStr", 1, 0, ResultKind::Variant, "Date: TDateTime", [](VMr vm) { ret(vm, rt::DateToStr(D(vm, 0))); }},
    {"TimeToStr", 1, 0, ResultKind::Variant, "Time: TDateTime", [](VMr vm) { ret(vm, rt::TimeToStr(D(vm, 0))); }},
    {"DateTimeToStr", 1, 0, ResultKind::Variant, "DateTime: TDateTime", [](VMr vm) { ret(vm, rt::DateTimeToStr(D(vm, 0))); }},
    {"DayOfWeek", 1, 0, ResultKind::Integer, "DateTime: TDateTime", [](VMr vm) { ret(vm, Value(int32_t(rt::DayOfWeek(D(vm, 0))))); }},
    {"FileExists", 1, 0, ResultKind::Variant, "FileName: string", [](VMr vm) { ret(vm, Value(rt::FileExists(S(vm, 0)))); }},
    {"DirectoryExists", 1, 0, ResultKind::Variant, "Directory: string", [](VMr vm) { ret(vm, Value(rt::DirectoryExists(S(vm, 0)))); }},
    {"ExtractFileName", 1, 0, ResultKind::Variant, "FileName: string", [](VMr vm) { ret(vm, rt::ExtractFileName(S(vm, 0))); }},
    {"ExtractFilePath", 1, 0, ResultKind::Variant, "FileName: string", [](VMr vm) { ret(vm, rt::ExtractFilePath(S(vm, 0))); }},
    {"ExtractFileExt", 1, 0, ResultKind::Variant, "FileName: string", [](VMr vm) { ret(vm, rt::ExtractFileExt(S(vm, 0))); }},
    {"ChangeFileExt", 2, 0, ResultKind::Variant, "FileName: string; Extension: string",
     [](VMr vm) { ret(vm, rt::ChangeFileExt(S(vm, 0), S(vm, 1))); }},
    {"IncludeTrailingPathDelimiter", 1, 0, ResultKind::Variant, "S: string",
     [](VMr vm) { ret(vm, rt::IncludeTrailingPathDelimiter(S(vm, 0))); }},
    {"VarToStr", 1, 0, ResultKind::Variant, "V: Variant", [](VMr vm) { ret(vm, S(vm, 0)); }},
    {"VarIsNull", 1, 0, ResultKind::Variant, "V: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isNull())); }},
    {"VarIsEmpty", 1, 0, ResultKind::Variant, "V: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isEmpty())); }},
    {"VarIsArray", 1, 0, ResultKind::Variant, "V: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isArray())); }},
    {"Null", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, Value::null()); }},
    {"Unassigned", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, Value()); }},
    {"Assigned", 1, 0, ResultKind::Variant, "P: TObject", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, Value(v.isObject() ? v.rawObject() != nullptr : !v.isEmpty() && !v.isNull()));
     }},
    {"ShowMessage", 1, 0, ResultKind::None, "Msg: string", [](VMr vm) { vm.engine().host().ShowMessage(S(vm, 0)); }},
    {"InputBox", 3, 0, ResultKind::Variant, "Caption: string; Prompt: string; Default: string",
     [](VMr vm) { ret(vm, vm.engine().host().InputBox(S(vm, 0), S(vm, 1), S(vm, 2))); }},
    {"InputQuery", 3, 0, ResultKind::Variant, "Caption: string; Prompt: string; var Value: string", [](VMr vm) {
         QString value = S(vm, 2);
         bool ok = vm.engine().host().InputQuery(S(vm, 0), S(vm, 1), value);
         vm.SetInputArg(2, Value(value));
         ret(vm, Value(ok));
     }},
    {"WriteLn", -1, 0, ResultKind::None, "", [](VMr vm) {
         QString out;
         for (int k = 0; k < vm.InputArgCount(); ++k) out += writeText(A(vm, k));
         out += u'\n';
         vm.engine().host().WriteText(out);
     }},
    {"Write", -1, 0, ResultKind::None, "", [](VMr vm) {
         QString out;
         for (int k = 0; k < vm.InputArgCount(); ++k) out += writeText(A(vm, k));
         vm.engine().host().WriteText(out);
     }},
    // x:width[:decimals] inside Write/WriteLn.
    {"__WriteFormat", 3, 1, ResultKind::Variant, "Value: Variant; Width: Integer; Decimals: Integer", [](VMr vm) {
         const Value& v = A(vm, 0);
         int64_t width = I(vm, 1);
         QString text;
         if (vm.InputArgCount() > 2 && (v.isNumber() || v.isString())) {
             text = rt::FloatToStrF(v.toDouble(), rt::FloatFormat::Fixed, 18, int(std::clamp<int64_t>(I(vm, 2), 0, 18)));
         } else {
             text = writeText(v);
         }
         ret(vm, text.rightJustified(int(std::clamp<int64_t>(width, 0, 10000)), u' '));
     }},
    {"Sleep", 1, 0, ResultKind::None, "Milliseconds: Integer", [](VMr) {}},
};

// {===== Exception classes

void defineExceptions(Engine& e)
{
    ClassRecord& base = e.DefineClass(QStringLiteral("Exception"));
    auto create = [](VMr vm) {
        const ClassRecord* cls = vm.CurrentObject() ? vm.CurrentObject()->classRecord() : nullptr;
        if (!cls) cls = vm.engine().findClass(QStringLiteral("Exception"));
        auto* obj = new ExceptionObject(cls, S(vm, 0));
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(obj)));
    };
    base.DefineMethod(QStringLiteral("Create"), 1, ResultKind::Variant, QStringLiteral("Exception"), create, true, 0,
                      QStringLiteral("Msg: string"));
    base.DefineMethod(QStringLiteral("CreateFmt"), 2, ResultKind::Variant, QStringLiteral("Exception"), [](VMr vm) {
        const ClassRecord* cls = vm.CurrentObject() ? vm.CurrentObject()->classRecord() : nullptr;
        QList<rt::FormatArg> args;
        if (A(vm, 1).isArray())
            for (const Value& v : A(vm, 1).rawArray()->items) args.push_back(formatArg(v));
        auto* obj = new ExceptionObject(cls, rt::Format(S(vm, 0), args));
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(obj)));
    }, true, 0, QStringLiteral("Msg: string; Args: array of const"));
    base.DefineProp(QStringLiteral("Message"), ResultKind::Variant,
                    [](VMr vm) {
                        auto* ex = dynamic_cast<ExceptionObject*>(vm.CurrentObject());
                        vm.ReturnOutputArg(ex ? Value(ex->message) : Value(QString()));
                    },
                    [](VMr vm) {
                        if (auto* ex = dynamic_cast<ExceptionObject*>(vm.CurrentObject())) ex->message = S(vm, 0);
                    });
    base.DefineProp(QStringLiteral("ClassName"), ResultKind::Variant,
                    [](VMr vm) { vm.ReturnOutputArg(vm.CurrentObject()->classRecord()->name()); }, nullptr);
    base.DefineMethod(QStringLiteral("Free"), 0, ResultKind::None, QString(), [](VMr) {});
    static const char* const kDerived[][2] = {
        {"EAbort", "Exception"}, {"EConvertError", "Exception"}, {"EMathError", "Exception"},
        {"EInvalidOp", "EMathError"}, {"EZeroDivide", "EMathError"}, {"EOverflow", "EMathError"},
        {"EIntError", "Exception"}, {"EDivByZero", "EIntError"}, {"ERangeError", "EIntError"},
        {"EIntOverflow", "EIntError"}, {"EVariantError", "Exception"},
        {"EVariantTypeCastError", "EVariantError"}, {"EVariantOverflowError", "EVariantError"},
        {"EVariantInvalidOpError", "EVariantError"}, {"EVariantInvalidArgError", "EVariantError"},
        {"EStringListError", "Exception"}, {"EListError", "Exception"}, {"EInOutError", "Exception"},
        {"EOutOfMemory", "Exception"}, {"EStackOverflow", "Exception"}, {"EAccessViolation", "Exception"},
        {"EFOpenError", "Exception"}, {"EFCreateError", "Exception"},
    };
    for (auto& d : kDerived) e.DefineClass(QLatin1String(d[0]), QLatin1String(d[1]));
}

// {===== TStringList

class StringListObject final : public ScriptObject {
public:
    explicit StringListObject(const ClassRecord* cls) : ScriptObject(cls) {}
    rt::StringList list;
};

rt::StringList& listOf(VMr vm)
{
    auto* o = dynamic_cast<StringListObject*>(vm.CurrentObject());
    if (!o) throw makeError(QStringLiteral("Not a string list"));
    return o->list;
}

int32_t intArg(VMr vm, int i)
{
    int64_t v = I(vm, i);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

void defineStringList(Engine& e)
{
    ClassRecord& c = e.DefineClass(QStringLiteral("TStringList"));
    e.DefineClass(QStringLiteral("TStrings"));
    c.DefineMethod(QStringLiteral("Create"), 0, ResultKind::Variant, QStringLiteral("TStringList"), [](VMr vm) {
        const ClassRecord* cls = vm.engine().findClass(QStringLiteral("TStringList"));
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(new StringListObject(cls))));
    }, true);
    c.DefineMethod(QStringLiteral("Add"), 1, ResultKind::Integer, QString(),
                   [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).Add(S(vm, 0))))); }, false, 0,
                   QStringLiteral("S: string"));
    c.DefineMethod(QStringLiteral("Insert"), 2, ResultKind::None, QString(),
                   [](VMr vm) { listOf(vm).Insert(intArg(vm, 0), S(vm, 1)); }, false, 0,
                   QStringLiteral("Index: Integer; S: string"));
    c.DefineMethod(QStringLiteral("Delete"), 1, ResultKind::None, QString(),
                   [](VMr vm) { listOf(vm).Delete(intArg(vm, 0)); }, false, 0, QStringLiteral("Index: Integer"));
    c.DefineMethod(QStringLiteral("Clear"), 0, ResultKind::None, QString(), [](VMr vm) { listOf(vm).Clear(); });
    c.DefineMethod(QStringLiteral("IndexOf"), 1, ResultKind::Integer, QString(),
                   [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).IndexOf(S(vm, 0))))); }, false, 0,
                   QStringLiteral("S: string"));
    c.DefineMethod(QStringLiteral("Sort"), 0, ResultKind::None, QString(), [](VMr vm) { listOf(vm).Sort(); });
    c.DefineMethod(QStringLiteral("Free"), 0, ResultKind::None, QString(), [](VMr vm) { listOf(vm).Clear(); });
    c.DefineMethod(QStringLiteral("LoadFromFile"), 1, ResultKind::None, QString(), [](VMr vm) {
        QString name = S(vm, 0);
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            throw makeError(QStringLiteral("Unable to open file \"%1\"").arg(name), "EFOpenError");
        QByteArray bytes = f.readAll();
        QString text;
        if (bytes.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(bytes.mid(3));
        else {
            auto dec = QStringDecoder(QStringConverter::System);
            text = dec(bytes);
        }
        listOf(vm).SetText(text);
    }, false, 0, QStringLiteral("FileName: string"));
    c.DefineMethod(QStringLiteral("SaveToFile"), 1, ResultKind::None, QString(), [](VMr vm) {
        QString name = S(vm, 0);
        QSaveFile f(name);
        auto enc = QStringEncoder(QStringConverter::System);
        QByteArray bytes = enc(listOf(vm).Text());
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw makeError(QStringLiteral("Cannot create file \"%1\"").arg(name), "EFCreateError");
    }, false, 0, QStringLiteral("FileName: string"));
    c.DefineProp(QStringLiteral("Count"), ResultKind::Integer,
                 [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).Count()))); }, nullptr);
    c.DefineProp(QStringLiteral("Strings"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Strings(intArg(vm, 0)))); },
                 [](VMr vm) { listOf(vm).SetStrings(intArg(vm, 0), S(vm, 1)); }, QString(), false, 1, true);
    c.DefineProp(QStringLiteral("Text"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Text())); },
                 [](VMr vm) { listOf(vm).SetText(S(vm, 0)); });
    c.DefineProp(QStringLiteral("Sorted"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Sorted())); },
                 [](VMr vm) { listOf(vm).SetSorted(A(vm, 0).toBool()); });
    c.DefineProp(QStringLiteral("CaseSensitive"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).CaseSensitive())); },
                 [](VMr vm) { listOf(vm).SetCaseSensitive(A(vm, 0).toBool()); });
}

} // namespace

void registerStandardClasses(Engine& engine)
{
    defineExceptions(engine);
    defineStringList(engine);
}

void registerPascalStd(Engine& engine, ClassRecord& routines)
{
    (void)engine;
    define(routines, kPascal, sizeof(kPascal) / sizeof(kPascal[0]));
    routines.DefineProp(QStringLiteral("rfReplaceAll"), ResultKind::Integer,
                        [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(rt::rfReplaceAll))); }, nullptr);
    routines.DefineProp(QStringLiteral("rfIgnoreCase"), ResultKind::Integer,
                        [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(rt::rfIgnoreCase))); }, nullptr);
    routines.DefineProp(QStringLiteral("MaxInt"), ResultKind::Integer,
                        [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(INT32_MAX))); }, nullptr);
    routines.DefineProp(QStringLiteral("sLineBreak"), ResultKind::Variant,
                        [](VMr vm) { vm.ReturnOutputArg(Value(QStringLiteral("\n"))); }, nullptr);
}

} // namespace tw::script
