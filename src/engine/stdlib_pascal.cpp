// The Pascal standard routines, the exception classes and TStringList.
#include "engine.h"
#include "rt/memorybudget.h"
#include "rt/pascal.h"
#include "rt/rterror.h"
#include "rt/stringlist.h"
#include "stdlib.h"
#include "stringlistobject.h"
#include "vm.h"
#include "fileio/safefile.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <cmath>
#include <random>

namespace tw::script {

namespace {

using VMr = VirtualMachine&;

const Value& A(VMr vm, int i) { return vm.GetInputArg(i); }
QString S(VMr vm, int i) { return vm.GetInputArg(i).toString(); }
double D(VMr vm, int i) { return vm.GetInputArg(i).toDouble(); }
int64_t I(VMr vm, int i) { return vm.GetInputArg(i).toInt64(); }
// nil or Unassigned where an array is expected: a dynamic array never given
// elements.
bool isNoArray(const Value& v) { return v.isEmpty() || (v.isObject() && !v.rawObject()); }

// Returns the narrowest integer kind that holds the number, so results that fit stay Integer in
// the script. For example, 5 gives an Integer Value and 3000000000 gives an Int64 Value.
Value intValue(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX) return Value(int32_t(v));
    return Value(int64_t(v));
}
// Hands the result to the VM as the routine's return value. Var parameters are written back
// separately through SetInputArg.
void ret(VMr vm, const Value& v) { vm.ReturnOutputArg(v); }

// One row of a routine table: name, argument count (-1: any), optional trailing
// arguments, result kind, parameter hints, handler.
struct Routine {
    const char* name;
    // Number of arguments the routine takes. -1 lets any count through, and the handler checks the
    // count itself, as SetLength does.
    int argc;
    // How many trailing arguments may be left out. Copy has argc 3 and defArgs 1, so it takes 2 or
    // 3 arguments, and its handler tests InputArgCount to see which.
    int defArgs;
    ResultKind kind;
    // Pascal-style parameter list. Besides describing the routine, define scans it for "var " to
    // decide whether a debugger watch may call the routine.
    const char* hints;
    // Handler that reads its arguments from the VM and either returns a value with ret or writes
    // var arguments back with SetInputArg.
    void (*fn)(VirtualMachine&);
};

// Routines with a result that do more than compute it: a debugger watch must not
// call them. (Routines without a result and those with var parameters are never
// called by a watch.) A new routine that reads input, touches a file or the random
// sequence belongs here.
const char* const kNotForWatches[] = {"Random", "DeleteFile", "InputBox", "InputQuery"};

// Registers each table row as a method of cls, passing name, argument counts, result kind, handler
// and hints. It also sets watchSafe, which allows a debugger watch to call the routine.
void define(ClassRecord& cls, const Routine* table, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const Routine& r = table[i];
        MethodDef& m = cls.DefineMethod(QLatin1String(r.name), r.argc, r.kind, QString(), r.fn, false, r.defArgs,
                                        QLatin1String(r.hints));
        // A routine is watch-safe only if it has a result, has no "var " in its hints and is not
        // listed in kNotForWatches. TryStrToInt fails on "var Value" and Random fails on the list,
        // while IntToStr passes. The test is case-sensitive and needs the space, so "V: Variant"
        // does not count as a var parameter.
        m.watchSafe = r.kind != ResultKind::None && !QLatin1String(r.hints).contains(QLatin1String("var "))
                      && std::none_of(std::begin(kNotForWatches), std::end(kNotForWatches),
                                      [&](const char* name) { return std::strcmp(name, r.name) == 0; });
    }
}

// Text for Write/WriteLn: Booleans as TRUE/FALSE, reals in the general form.
QString writeText(const Value& v)
{
    // Booleans and Doubles are tested before the generic toString fallback, because that fallback
    // would give them a different text.
    if (v.kind() == ValueKind::Boolean) return v.rawBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    if (v.kind() == ValueKind::Double) return rt::FloatToStr(v.rawDouble());
    // Objects never print their contents. A live object prints as "(object)" and a nil one as
    // "nil".
    if (v.isObject()) return v.rawObject() ? QStringLiteral("(object)") : QStringLiteral("nil");
    if (v.isArray()) return QStringLiteral("(array)");
    return v.toString();
}

// One generator shared by Random, Randomize and RandSeed. As a function-local static it is created
// on first use.
std::mt19937_64& rng()
{
    // A fixed seed, so without Randomize or RandSeed every run of the engine draws the same
    // sequence.
    static std::mt19937_64 g(12345);
    return g;
}

// Converts a script Value into the argument form rt::Format expects for Format and
// Exception.CreateFmt.
rt::FormatArg formatArg(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Integer: return rt::FormatArg::fromInteger(v.rawInt());
    case ValueKind::Int64: return rt::FormatArg::fromInt64(v.rawInt64());
    case ValueKind::Double:
    // A Date is stored as a double day count, so it takes the float path.
    case ValueKind::Date: return rt::FormatArg::fromFloat(v.rawDouble());
    // Booleans are passed as the words True and False, unlike Write's upper-case TRUE and FALSE.
    case ValueKind::Boolean: return rt::FormatArg::fromString(v.rawBool() ? QStringLiteral("True") : QStringLiteral("False"));
    default: return rt::FormatArg::fromString(v.toString());
    }
}

// Turns a set argument into a bit mask. An array of ordinals is OR'ed together, so [rfReplaceAll,
// rfIgnoreCase] gives rfReplaceAll | rfIgnoreCase. Any other value is taken as the mask itself.
int setFlags(const Value& v)
{
    if (v.isArray()) {
        int f = 0;
        for (const Value& e : v.rawArray()->items) f |= int(e.toInt64());
        return f;
    }
    return int(v.toInt64());
}

// Builds a fresh array for SetLength with dims[0] elements and copies the first min(old, new)
// elements of old. For each further dimension it rebuilds every element recursively. For example,
// old [1,2,3] with dims {2} gives [1,2]. With dims {2,4}, each of the two elements becomes a
// four-element array, because a non-array element is replaced by a new array.
Value resized(const Value& old, const Value* dims, int n, int level)
{
    int64_t len = dims[0].toInt64();
    // A negative length becomes zero, giving an empty array instead of a failed allocation.
    if (len < 0) len = 0;
    Value arr = Value::newArray(len);
    if (old.isArray()) {
        const auto& src = old.rawArray()->items;
        // Copying stops at whichever of the old and new lengths is shorter, so shrinking drops the
        // tail and growing leaves the new slots as default Values.
        for (size_t k = 0; k < src.size() && k < size_t(len); ++k) arr.rawArray()->items[k] = src[k];
    }
    if (n > 1)
        for (Value& el : arr.rawArray()->items) el = resized(el, dims + 1, n - 1, level + 1);
    return arr;
}

// First character of a Char argument. An empty string gives the null QChar, not an error.
QChar charArg(VMr vm, int i)
{
    const QString s = S(vm, i);
    return s.isEmpty() ? QChar() : s[0];
}

bool isIntegerKind(const Value& v)
{
    return v.kind() == ValueKind::Integer || v.kind() == ValueKind::Int64;
}

// Min and Max pick by value; a Double on either side makes the result a
// Double, as the Double overload Delphi chooses then.
Value chosen(const Value& a, const Value& b, bool takeFirst)
{
    // Ties and the Double promotion are settled here. Max(2, 3.5) compares b as larger and returns
    // 3.5. Max(3, 2.0) returns a, but as the Double 3.0 because the other side is a Double.
    const Value& r = takeFirst ? a : b;
    if (a.kind() == ValueKind::Double || b.kind() == ValueKind::Double) return Value(r.toDouble());
    return r;
}

// Tags the double as a Date kind, so the script sees a TDateTime and not a plain real.
Value dateValue(double d) { return Value::date(d); }

// The StrUtils tests of one text against another, with or without case.
template <bool (*Test)(const QString&, const QString&, bool), bool IgnoreCase>
void textTest(VMr vm)
{
    // The two texts are passed to Test in argument order. Only the IgnoreCase template flag
    // differs between the case-sensitive and the Text variants.
    ret(vm, Value(Test(S(vm, 0), S(vm, 1), IgnoreCase)));
}

// Milliseconds per unit letter. 'n' is minutes, following the Pascal naming, and any other letter,
// such as the 'z' used for milliseconds, counts as 1.
int32_t msecsPerUnit(char unit)
{
    switch (unit) {
    case 'd': return 86400000;
    case 'h': return 3600000;
    case 'n': return 60000;
    case 's': return 1000;
    case 'w': return 7 * 86400000;
    default: return 1;
    }
}

// *Between routines: the millisecond distance divided by the unit, truncated to a whole number. 36
// hours are 129600000 ms; divided by 86400000 that is 1.5, so DaysBetween returns 1.
template <char Unit>
void between(VMr vm)
{
    ret(vm, intValue(rt::MilliSecondsBetween(D(vm, 0), D(vm, 1)) / msecsPerUnit(Unit)));
}

// Inc* routines for weeks down to milliseconds. The count is added as a fraction of a day, the
// unit of a TDateTime.
template <char Unit>
void incBy(VMr vm)
{
    // The count is optional (defArgs 1) and defaults to 1. It is read as a double, so fractional
    // counts are not rounded.
    const double n = vm.InputArgCount() > 1 ? D(vm, 1) : 1.0;
    // IncHour(d, 6) adds 6 * 3600000 / 86400000 = 0.25 of a day.
    ret(vm, dateValue(D(vm, 0) + n * msecsPerUnit(Unit) / 86400000.0));
}

// Year, month, day, hour, minute, second, millisecond.
std::array<int, 7> dateParts(double dateTime)
{
    // Zero-initialised, then filled in the order year, month, day, hour, minute, second,
    // millisecond. The template indices of datePartOf and recodePart refer to this order.
    std::array<int, 7> p{};
    rt::DecodeDate(dateTime, p[0], p[1], p[2]);
    rt::DecodeTime(dateTime, p[3], p[4], p[5], p[6]);
    return p;
}

template <int Part>
void datePartOf(VMr vm)
{
    // Part indexes the dateParts array, so YearOf uses 0 and MilliSecondOf uses 6.
    ret(vm, Value(int32_t(dateParts(D(vm, 0))[Part])));
}

// RecodeYear .. RecodeSecond: one part replaced, EConvertError when the
// result is no date (RecodeYear of 29 February into a common year).
template <int Part>
void recodePart(VMr vm)
{
    std::array<int, 7> p = dateParts(D(vm, 0));
    // The new value is clamped to the int range before narrowing, so a huge Int64 reaches
    // EncodeDateTime as INT32_MAX and not as a wrapped, possibly valid-looking number.
    p[Part] = int(std::clamp<int64_t>(I(vm, 1), INT32_MIN, INT32_MAX));
    ret(vm, dateValue(rt::EncodeDateTime(p[0], p[1], p[2], p[3], p[4], p[5], p[6])));
}

// StartOfTheMonth .. EndOfTheYear.
template <bool WholeYear, bool End>
void periodBound(VMr vm)
{
    // Start bounds keep the year and month (or January for the year) at midnight of day 1. End
    // bounds use the month's last day at 23:59:59.999. For any day in February 2024, EndOfTheMonth
    // gives 29 February 2024 23:59:59.999 if DaysInAMonth counts 2024 as a leap year.
    const std::array<int, 7> p = dateParts(D(vm, 0));
    const int month = WholeYear ? (End ? 12 : 1) : p[1];
    const int day = End ? rt::DaysInAMonth(p[0], month) : 1;
    ret(vm, dateValue(End ? rt::EncodeDateTime(p[0], month, day, 23, 59, 59, 999) : rt::EncodeDate(p[0], month, day)));
}

// Every row is registered by registerPascalStd through define. A new routine needs only a row
// here, and kNotForWatches if it has side effects.
const Routine kPascal[] = {
    {"IntToStr", 1, 0, ResultKind::Variant, "Value: Int64", [](VMr vm) { ret(vm, rt::IntToStr(I(vm, 0))); }},
    {"IntToHex", 2, 0, ResultKind::Variant, "Value: Int64; Digits: Integer", [](VMr vm) {
         // An Integer-kind argument is masked to 32 bits and an Int64 to 64 bits, so IntToHex(-1,
         // 1) gives FFFFFFFF for an Integer but 16 F's for an Int64.
         QString s = QString::number(quint64(I(vm, 0)) & (A(vm, 0).kind() == ValueKind::Integer ? 0xffffffffULL : ~0ULL), 16).toUpper();
         // Left-padded with zeros to Digits. rightJustified does not cut longer text, so
         // IntToHex(255, 1) still gives FF.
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
         // An array argument supplies one format argument per element. A lone non-empty value
         // counts as a single argument, and Unassigned supplies none.
         if (a.isArray())
             for (const Value& v : a.rawArray()->items) args.push_back(formatArg(v));
         else if (!a.isEmpty())
             args.push_back(formatArg(a));
         ret(vm, rt::Format(S(vm, 0), args));
     }},
    {"Copy", 3, 1, ResultKind::Variant, "S: string; Index: Integer; Count: Integer", [](VMr vm) {
         // On arrays Copy takes a zero-based start clamped at 0 and, when the count is omitted, a
         // count covering the whole array. Copy([a,b,c,d], 1, 2) gives [b,c], and a start past the
         // end gives an empty array.
         if (A(vm, 0).isArray()) {
             const auto& src = A(vm, 0).rawArray()->items;
             int64_t from = std::max<int64_t>(0, I(vm, 1));
             int64_t count = vm.InputArgCount() > 2 ? I(vm, 2) : int64_t(src.size());
             Value out = Value::newArray(0);
             for (int64_t k = from; k < int64_t(src.size()) && k < from + count; ++k) out.rawArray()->items.push_back(src[size_t(k)]);
             ret(vm, out);
             return;
         }
         // Strings go to rt::Copy. An omitted count is passed as INT32_MAX.
         ret(vm, rt::Copy(S(vm, 0), I(vm, 1), vm.InputArgCount() > 2 ? I(vm, 2) : INT32_MAX));
     }},
    {"Pos", 2, 0, ResultKind::Integer, "SubStr: string; S: string", [](VMr vm) { ret(vm, Value(int32_t(rt::Pos(S(vm, 0), S(vm, 1))))); }},
    // nil and Unassigned stand for an array without elements here.
    {"Length", 1, 0, ResultKind::Integer, "S: string", [](VMr vm) {
         // Arrays report their element count and nil or Unassigned report 0. Strings give their
         // QString length in UTF-16 units, and any other value the length of its text, so
         // Length(12345) is 5.
         const Value& v = A(vm, 0);
         if (v.isArray()) ret(vm, intValue(int64_t(v.rawArray()->items.size())));
         else if (isNoArray(v)) ret(vm, intValue(0));
         else ret(vm, intValue(v.isString() ? v.rawString().size() : v.toString().size()));
     }},
    {"High", 1, 0, ResultKind::Integer, "A: array", [](VMr vm) {
         const Value& v = A(vm, 0);
         // High is the array's low bound plus count minus one: low 0 with 3 elements gives 2. An
         // empty dynamic array gives -1, and a string its length, matching its 1-based indexing.
         if (v.isArray()) ret(vm, intValue(int64_t(v.rawArray()->low) + int64_t(v.rawArray()->items.size()) - 1));
         else if (isNoArray(v)) ret(vm, intValue(-1));
         else ret(vm, intValue(v.toString().size()));
     }},
    {"Low", 1, 0, ResultKind::Integer, "A: array", [](VMr vm) {
         const Value& v = A(vm, 0);
         // Low is the array's own low bound. It is 0 for nil or Unassigned and 1 for anything
         // else, the first index of a string.
         ret(vm, intValue(v.isArray() ? v.rawArray()->low : isNoArray(v) ? 0 : 1));
     }},
    {"SetLength", -1, 0, ResultKind::None, "var A: array; Length: Integer", [](VMr vm) {
         // argc is -1 so that any number of dimensions can follow the variable; the minimum of one
         // length is enforced here.
         if (vm.InputArgCount() < 2) throw makeError(QStringLiteral("Not enough actual parameters"));
         const Value& v = A(vm, 0);
         // Strings are resized on a copy and written back through the var argument.
         if (v.isString() || (v.isEmpty() && vm.InputArgCount() == 2 && false)) {
             QString s = v.toString();
             int64_t n = std::max<int64_t>(0, I(vm, 1));
             // Lengths above 2^30 characters raise EOutOfMemory before any allocation.
             if (n > (int64_t(1) << 30)) throw makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
             // Only growth is charged to the memory budget, at one QChar per new character.
             // Shrinking charges nothing.
             if (n > s.size()) rt::memory::chargeItems(size_t(n - s.size()), sizeof(QChar));
             // New characters are spaces, so SetLength(s, 5) on 'ab' gives 'ab' followed by three
             // spaces.
             s.resize(qsizetype(n), QChar(u' '));
             vm.SetInputArg(0, Value(s));
             return;
         }
         // Every argument after the variable is one dimension, outermost first.
         std::vector<Value> dims;
         for (int k = 1; k < vm.InputArgCount(); ++k) dims.push_back(A(vm, k));
         // Only a one-dimensional resize of an array with at most two references is done in place.
         // Any other case builds a new array.
         if (v.isArray() && dims.size() == 1 && v.rawArray()->refs <= 2) {
             // Resize in place: other references to the same array see the change.
             int64_t n = std::max<int64_t>(0, dims[0].toInt64());
             // The in-place path allows up to 2^31 elements. Growth is charged per new Value
             // before the vector grows.
             if (n > (int64_t(1) << 31)) throw makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
             if (size_t(n) > v.rawArray()->items.size())
                 rt::memory::chargeItems(size_t(n) - v.rawArray()->items.size(), sizeof(Value));
             v.rawArray()->items.resize(size_t(n));
             return;
         }
         // The size check runs on all dimensions before resized allocates anything.
         checkArraySize(dims.data(), int(dims.size()), 0);
         // The rebuilt array replaces the variable, so other holders of the old array keep the old
         // contents.
         vm.SetInputArg(0, resized(v, dims.data(), int(dims.size()), 0));
     }},
    {"Delete", 3, 0, ResultKind::None, "var S: string; Index: Integer; Count: Integer", [](VMr vm) {
         // Delete works on a copy of the string and stores the result back into the var argument
         // 0.
         QString s = S(vm, 0);
         rt::Delete(s, I(vm, 1), I(vm, 2));
         vm.SetInputArg(0, Value(s));
     }},
    {"Insert", 3, 0, ResultKind::None, "Source: string; var S: string; Index: Integer", [](VMr vm) {
         // For Insert the var string is the second argument (index 1), and the text to insert is
         // the first.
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
             // Ord of an empty string has no character to report, so it raises ERangeError.
             if (v.rawString().isEmpty()) throw makeError(QStringLiteral("Ord of an empty string"), "ERangeError");
             // For a non-empty string only its first character counts, so Ord('AB') equals
             // Ord('A').
             ret(vm, Value(int32_t(rt::Ord(v.rawString()[0]))));
         } else if (v.kind() == ValueKind::Boolean) {
             ret(vm, Value(int32_t(v.rawBool() ? 1 : 0)));
         } else {
             // Anything else is read as an integer, so Ord(65) is 65.
             ret(vm, intValue(v.toInt64()));
         }
     }},
    {"Succ", 1, 0, ResultKind::Variant, "X: Integer", [](VMr vm) { ret(vm, intValue(I(vm, 0) + 1)); }},
    {"Pred", 1, 0, ResultKind::Variant, "X: Integer", [](VMr vm) { ret(vm, intValue(I(vm, 0) - 1)); }},
    {"Odd", 1, 0, ResultKind::Variant, "X: Integer", [](VMr vm) { ret(vm, Value((I(vm, 0) & 1) != 0)); }},
    {"Abs", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) {
         const Value& v = A(vm, 0);
         // Integer kinds keep an integer result, and any other kind goes through fabs as a Double.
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
         // An Integer is squared in 64 bits, so 100000 squared gives 10000000000 as an Int64
         // instead of wrapping. An Int64 argument takes the Double path.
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
    {"Max", 2, 0, ResultKind::Variant, "A: Double; B: Double", [](VMr vm) { ret(vm, chosen(A(vm, 0), A(vm, 1), compareValues(A(vm, 0), A(vm, 1)) >= 0)); }},
    {"Min", 2, 0, ResultKind::Variant, "A: Double; B: Double", [](VMr vm) { ret(vm, chosen(A(vm, 0), A(vm, 1), compareValues(A(vm, 0), A(vm, 1)) <= 0)); }},
    {"Random", 1, 1, ResultKind::Variant, "Range: Integer", [](VMr vm) {
         // With no argument, Random returns a real in [0, 1). With a range n, it returns an
         // integer from 0 to n-1 inclusive. A range of 0 or less returns 0 without drawing from
         // the generator.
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
    {"FileExists", 1, 0, ResultKind::Variant, "FileName: string",
     [](VMr vm) { ret(vm, Value(rt::FileExists(vm.engine().resolveFileName(S(vm, 0))))); }},
    {"DeleteFile", 1, 0, ResultKind::Variant, "FileName: string", [](VMr vm) {
         // The name is resolved by the engine first. A missing file gives False without a remove
         // attempt, otherwise the result of QFile::remove.
         const QString name = vm.engine().resolveFileName(S(vm, 0));
         ret(vm, Value(rt::FileExists(name) && QFile::remove(name)));
     }},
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
         // Objects count as assigned when their pointer is non-null. Any other value counts unless
         // it is Unassigned or Null, so Assigned(0) is True.
         ret(vm, Value(v.isObject() ? v.rawObject() != nullptr : !v.isEmpty() && !v.isNull()));
     }},
    {"ShowMessage", 1, 0, ResultKind::None, "Msg: string", [](VMr vm) { vm.engine().host().ShowMessage(S(vm, 0)); }},
    {"InputBox", 3, 0, ResultKind::Variant, "Caption: string; Prompt: string; Default: string",
     [](VMr vm) { ret(vm, vm.engine().host().InputBox(S(vm, 0), S(vm, 1), S(vm, 2))); }},
    {"InputQuery", 3, 0, ResultKind::Variant, "Caption: string; Prompt: string; var Value: string", [](VMr vm) {
         // The var string is both the dialog's initial text and its output.
         QString value = S(vm, 2);
         bool ok = vm.engine().host().InputQuery(S(vm, 0), S(vm, 1), value);
         // The edited text is written back whether or not the dialog was confirmed. The Boolean
         // result says which happened.
         vm.SetInputArg(2, Value(value));
         ret(vm, Value(ok));
     }},
    {"WriteLn", -1, 0, ResultKind::None, "", [](VMr vm) {
         // All arguments are joined with no separator and the line break added, so the host gets
         // one WriteText call per WriteLn.
         QString out;
         for (int k = 0; k < vm.InputArgCount(); ++k) out += writeText(A(vm, k));
         out += u'\n';
         vm.engine().host().WriteText(out);
     }},
    {"Write", -1, 0, ResultKind::None, "", [](VMr vm) {
         // Same as WriteLn without the line break.
         QString out;
         for (int k = 0; k < vm.InputArgCount(); ++k) out += writeText(A(vm, k));
         vm.engine().host().WriteText(out);
     }},
    // x:width[:decimals] inside Write/WriteLn.
    {"__WriteFormat", 3, 1, ResultKind::Variant, "Value: Variant; Width: Integer; Decimals: Integer", [](VMr vm) {
         const Value& v = A(vm, 0);
         int64_t width = I(vm, 1);
         QString text;
         // With a decimals argument, numbers and strings are read as doubles in fixed notation,
         // with decimals clamped to 0..18. Other values, or calls without decimals, use the Write
         // text.
         if (vm.InputArgCount() > 2 && (v.isNumber() || v.isString())) {
             text = rt::FloatToStrF(v.toDouble(), rt::FloatFormat::Fixed, 18, int(std::clamp<int64_t>(I(vm, 2), 0, 18)));
         } else {
             text = writeText(v);
         }
         // The width is clamped to 0..10000 and the text is padded on the left with spaces, never
         // cut. If the text is 3.14, width 8 gives four leading spaces.
         ret(vm, text.rightJustified(int(std::clamp<int64_t>(width, 0, 10000)), u' '));
     }},
    {"Sleep", 1, 0, ResultKind::None, "Milliseconds: Integer", [](VMr) {}},
    {"TryStrToInt", 2, 0, ResultKind::Variant, "S: string; var Value: Integer", [](VMr vm) {
         qint32 v = 0;
         const bool ok = rt::TryStrToInt(S(vm, 0), v);
         // The var argument is written only on success, so after a failed parse the script
         // variable keeps its old value. The three Try routines below follow the same rule.
         if (ok) vm.SetInputArg(1, Value(int32_t(v)));
         ret(vm, Value(ok));
     }},
    {"TryStrToInt64", 2, 0, ResultKind::Variant, "S: string; var Value: Int64", [](VMr vm) {
         qint64 v = 0;
         const bool ok = rt::TryStrToInt64(S(vm, 0), v);
         if (ok) vm.SetInputArg(1, Value(int64_t(v)));
         ret(vm, Value(ok));
     }},
    {"TryStrToFloat", 2, 0, ResultKind::Variant, "S: string; var Value: Double", [](VMr vm) {
         double v = 0;
         const bool ok = rt::TryStrToFloat(S(vm, 0), v);
         if (ok) vm.SetInputArg(1, Value(v));
         ret(vm, Value(ok));
     }},
    {"TryStrToBool", 2, 0, ResultKind::Variant, "S: string; var Value: Boolean", [](VMr vm) {
         bool v = false;
         const bool ok = rt::TryStrToBool(S(vm, 0), v);
         if (ok) vm.SetInputArg(1, Value(v));
         ret(vm, Value(ok));
     }},
    {"StrToInt64Def", 2, 0, ResultKind::Variant, "S: string; Default: Int64",
     [](VMr vm) { ret(vm, Value(int64_t(rt::StrToInt64Def(S(vm, 0), I(vm, 1))))); }},
    // The variable's kind chooses the number form: Integer, Int64 or real.
    {"Val", 3, 0, ResultKind::None, "S: string; var V: Variant; var Code: Integer", [](VMr vm) {
         // The current kind of the target variable picks the parser. Integer parses in 32 bits and
         // Int64 in 64 bits. Any other kind, including Unassigned and Double, parses as a real.
         const Value& target = A(vm, 1);
         int code = 0;
         if (isIntegerKind(target)) {
             const int bits = target.kind() == ValueKind::Integer ? 32 : 64;
             qint64 v = 0;
             code = rt::ValInteger(S(vm, 0), bits, v);
             // The result is stored back with the same integer kind the variable had.
             vm.SetInputArg(1, bits == 32 ? Value(int32_t(v)) : Value(int64_t(v)));
         } else {
             double v = 0;
             code = rt::ValFloat(S(vm, 0), v);
             vm.SetInputArg(1, Value(v));
         }
         // The error code is always written, also when parsing succeeded.
         vm.SetInputArg(2, Value(int32_t(code)));
     }},
    // Str(x:w:d, s) arrives with x already formatted by the width helper.
    {"Str", 2, 0, ResultKind::None, "X: Variant; var S: string", [](VMr vm) {
         const Value& v = A(vm, 0);
         QString text;
         // Doubles use the Str form of a real and integer kinds use IntToStr. Anything else, such
         // as the string already built by __WriteFormat, is copied as text.
         if (v.kind() == ValueKind::Double) text = rt::StrOfFloat(v.rawDouble());
         else if (isIntegerKind(v)) text = rt::IntToStr(v.toInt64());
         else text = v.toString();
         vm.SetInputArg(1, Value(text));
     }},
    {"BoolToStr", 2, 1, ResultKind::Variant, "B: Boolean; UseBoolStrs: Boolean",
     [](VMr vm) { ret(vm, rt::BoolToStr(A(vm, 0).toBool(), vm.InputArgCount() > 1 && A(vm, 1).toBool())); }},
    {"StrToBool", 1, 0, ResultKind::Variant, "S: string", [](VMr vm) { ret(vm, Value(rt::StrToBool(S(vm, 0)))); }},
    {"StrToBoolDef", 2, 0, ResultKind::Variant, "S: string; Default: Boolean", [](VMr vm) {
         bool v = false;
         // The default is used only when TryStrToBool rejects the text; the default itself is read
         // with toBool.
         ret(vm, Value(rt::TryStrToBool(S(vm, 0), v) ? v : A(vm, 1).toBool()));
     }},
    {"FloatToStrF", 4, 0, ResultKind::Variant, "Value: Double; Format: TFloatFormat; Precision: Integer; Digits: Integer",
     [](VMr vm) {
         const int64_t f = I(vm, 1);
         // The format ordinal must be 0..4, the values registerPascalStd gives ffGeneral through
         // ffCurrency. Anything else raises EConvertError.
         if (f < 0 || f > 4) throw makeError(QStringLiteral("Invalid float format %1").arg(f), "EConvertError");
         // Precision and digits are clamped to 0..99 before narrowing to int.
         ret(vm, rt::FloatToStrF(D(vm, 0), rt::FloatFormat(f), int(std::clamp<int64_t>(I(vm, 2), 0, 99)),
                                 int(std::clamp<int64_t>(I(vm, 3), 0, 99))));
     }},
    {"CompareStr", 2, 0, ResultKind::Integer, "S1: string; S2: string", [](VMr vm) { ret(vm, Value(int32_t(rt::CompareStr(S(vm, 0), S(vm, 1))))); }},
    {"CompareText", 2, 0, ResultKind::Integer, "S1: string; S2: string", [](VMr vm) { ret(vm, Value(int32_t(rt::CompareText(S(vm, 0), S(vm, 1))))); }},
    {"SameText", 2, 0, ResultKind::Variant, "S1: string; S2: string", [](VMr vm) { ret(vm, Value(rt::SameText(S(vm, 0), S(vm, 1)))); }},
    {"SameStr", 2, 0, ResultKind::Variant, "S1: string; S2: string", [](VMr vm) { ret(vm, Value(S(vm, 0) == S(vm, 1))); }},
    {"StringOfChar", 2, 0, ResultKind::Variant, "Ch: Char; Count: Integer", [](VMr vm) { ret(vm, rt::StringOfChar(charArg(vm, 0), I(vm, 1))); }},
    {"UpCase", 1, 0, ResultKind::Variant, "Ch: Char", [](VMr vm) { ret(vm, QString(rt::UpCase(charArg(vm, 0)))); }},
    {"LastDelimiter", 2, 0, ResultKind::Integer, "Delimiters: string; S: string",
     [](VMr vm) { ret(vm, Value(int32_t(rt::LastDelimiter(S(vm, 0), S(vm, 1))))); }},
    {"Concat", -1, 0, ResultKind::Variant, "", [](VMr vm) {
         QString out;
         // Each argument is converted to a string. With no arguments the result is empty.
         for (int k = 0; k < vm.InputArgCount(); ++k) out += S(vm, k);
         ret(vm, out);
     }},
    {"LeftStr", 2, 0, ResultKind::Variant, "AText: string; ACount: Integer", [](VMr vm) { ret(vm, rt::LeftStr(S(vm, 0), I(vm, 1))); }},
    {"RightStr", 2, 0, ResultKind::Variant, "AText: string; ACount: Integer", [](VMr vm) { ret(vm, rt::RightStr(S(vm, 0), I(vm, 1))); }},
    {"MidStr", 3, 0, ResultKind::Variant, "AText: string; AStart: Integer; ACount: Integer",
     [](VMr vm) { ret(vm, rt::MidStr(S(vm, 0), I(vm, 1), I(vm, 2))); }},
    {"DupeString", 2, 0, ResultKind::Variant, "AText: string; ACount: Integer", [](VMr vm) { ret(vm, rt::DupeString(S(vm, 0), I(vm, 1))); }},
    {"PosEx", 3, 1, ResultKind::Integer, "SubStr: string; S: string; Offset: Integer",
     [](VMr vm) { ret(vm, Value(int32_t(rt::PosEx(S(vm, 0), S(vm, 1), vm.InputArgCount() > 2 ? I(vm, 2) : 1)))); }},
    {"ReverseString", 1, 0, ResultKind::Variant, "AText: string", [](VMr vm) { ret(vm, rt::ReverseString(S(vm, 0))); }},
    {"AnsiStartsStr", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::StartsWith, false>},
    {"AnsiEndsStr", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::EndsWith, false>},
    {"AnsiContainsStr", 2, 0, ResultKind::Variant, "AText: string; ASubText: string", textTest<rt::Contains, false>},
    {"AnsiStartsText", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::StartsWith, true>},
    {"AnsiEndsText", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::EndsWith, true>},
    {"AnsiContainsText", 2, 0, ResultKind::Variant, "AText: string; ASubText: string", textTest<rt::Contains, true>},
    {"StartsStr", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::StartsWith, false>},
    {"EndsStr", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::EndsWith, false>},
    {"ContainsStr", 2, 0, ResultKind::Variant, "AText: string; ASubText: string", textTest<rt::Contains, false>},
    {"StartsText", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::StartsWith, true>},
    {"EndsText", 2, 0, ResultKind::Variant, "ASubText: string; AText: string", textTest<rt::EndsWith, true>},
    {"ContainsText", 2, 0, ResultKind::Variant, "AText: string; ASubText: string", textTest<rt::Contains, true>},
    {"AnsiReplaceStr", 3, 0, ResultKind::Variant, "AText: string; AFromText: string; AToText: string",
     [](VMr vm) { ret(vm, rt::StringReplace(S(vm, 0), S(vm, 1), S(vm, 2), rt::rfReplaceAll)); }},
    {"AnsiReplaceText", 3, 0, ResultKind::Variant, "AText: string; AFromText: string; AToText: string",
     [](VMr vm) { ret(vm, rt::StringReplace(S(vm, 0), S(vm, 1), S(vm, 2), rt::rfReplaceAll | rt::rfIgnoreCase)); }},
    {"StuffString", 4, 0, ResultKind::Variant, "AText: string; AStart: Integer; ALength: Integer; ASubText: string",
     [](VMr vm) { ret(vm, rt::StuffString(S(vm, 0), I(vm, 1), I(vm, 2), S(vm, 3))); }},
    // StrUtils' IfThen for strings and Math's for numbers: the missing third
    // argument is the empty value of the second one's kind.
    {"IfThen", 3, 1, ResultKind::Variant, "AValue: Boolean; ATrue: Variant; AFalse: Variant", [](VMr vm) {
         // The condition is read with toBool. IfThen(False, 2.5) gives 0.0 and IfThen(False, 'a')
         // gives ''. Any other kind, for example IfThen(False, 7), gives Integer 0.
         if (A(vm, 0).toBool()) ret(vm, A(vm, 1));
         else if (vm.InputArgCount() > 2) ret(vm, A(vm, 2));
         else if (A(vm, 1).isString()) ret(vm, Value(QString()));
         else if (A(vm, 1).kind() == ValueKind::Double) ret(vm, Value(0.0));
         else ret(vm, Value(int32_t(0)));
     }},
    {"Ceil", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, intValue(rt::Ceil(D(vm, 0)))); }},
    {"Floor", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, intValue(rt::Floor(D(vm, 0)))); }},
    {"Sign", 1, 0, ResultKind::Integer, "AValue: Double", [](VMr vm) { ret(vm, Value(int32_t(rt::Sign(D(vm, 0))))); }},
    {"ArcTan2", 2, 0, ResultKind::Variant, "Y: Double; X: Double", [](VMr vm) { ret(vm, Value(rt::ArcTan2(D(vm, 0), D(vm, 1)))); }},
    {"IntPower", 2, 0, ResultKind::Variant, "Base: Double; Exponent: Integer", [](VMr vm) { ret(vm, Value(rt::IntPower(D(vm, 0), I(vm, 1)))); }},
    {"DegToRad", 1, 0, ResultKind::Variant, "Degrees: Double", [](VMr vm) { ret(vm, Value(D(vm, 0) * (M_PI / 180.0))); }},
    {"RadToDeg", 1, 0, ResultKind::Variant, "Radians: Double", [](VMr vm) { ret(vm, Value(D(vm, 0) * (180.0 / M_PI))); }},
    {"InRange", 3, 0, ResultKind::Variant, "AValue: Double; AMin: Double; AMax: Double", [](VMr vm) {
         // Both ends are inclusive: InRange(5, 5, 10) and InRange(10, 5, 10) are True.
         ret(vm, Value(compareValues(A(vm, 0), A(vm, 1)) >= 0 && compareValues(A(vm, 0), A(vm, 2)) <= 0));
     }},
    {"EnsureRange", 3, 0, ResultKind::Variant, "AValue: Double; AMin: Double; AMax: Double", [](VMr vm) {
         // The lower bound is tested first, and the original Values are returned, so the result
         // keeps the kind of whichever argument was chosen.
         if (compareValues(A(vm, 0), A(vm, 1)) < 0) ret(vm, A(vm, 1));
         else if (compareValues(A(vm, 0), A(vm, 2)) > 0) ret(vm, A(vm, 2));
         else ret(vm, A(vm, 0));
     }},
    {"IsLeapYear", 1, 0, ResultKind::Variant, "Year: Word", [](VMr vm) { ret(vm, Value(rt::IsLeapYear(int(I(vm, 0))))); }},
    {"DecodeDate", 4, 0, ResultKind::None, "Date: TDateTime; var Year: Word; var Month: Word; var Day: Word", [](VMr vm) {
         // Each part is written back as an Integer into var arguments 1 to 3.
         int y = 0, m = 0, d = 0;
         rt::DecodeDate(D(vm, 0), y, m, d);
         vm.SetInputArg(1, Value(int32_t(y)));
         vm.SetInputArg(2, Value(int32_t(m)));
         vm.SetInputArg(3, Value(int32_t(d)));
     }},
    {"DecodeTime", 5, 0, ResultKind::None, "Time: TDateTime; var Hour: Word; var Min: Word; var Sec: Word; var MSec: Word", [](VMr vm) {
         // Hour, minute, second and millisecond go to var arguments 1 to 4 in that order.
         int h = 0, n = 0, sec = 0, ms = 0;
         rt::DecodeTime(D(vm, 0), h, n, sec, ms);
         vm.SetInputArg(1, Value(int32_t(h)));
         vm.SetInputArg(2, Value(int32_t(n)));
         vm.SetInputArg(3, Value(int32_t(sec)));
         vm.SetInputArg(4, Value(int32_t(ms)));
     }},
    {"DecodeDateTime", 8, 0, ResultKind::None,
     "AValue: TDateTime; var AYear: Word; var AMonth: Word; var ADay: Word; var AHour: Word; var AMinute: Word; var ASecond: Word; var AMilliSecond: Word",
     [](VMr vm) {
         const std::array<int, 7> parts = dateParts(D(vm, 0));
         // Argument k + 1 receives dateParts index k, so AYear is index 0 and AMilliSecond index
         // 6.
         for (int k = 0; k < 7; ++k) vm.SetInputArg(k + 1, Value(int32_t(parts[k])));
     }},
    {"EncodeDateTime", 7, 0, ResultKind::Variant,
     "AYear: Word; AMonth: Word; ADay: Word; AHour: Word; AMinute: Word; ASecond: Word; AMilliSecond: Word", [](VMr vm) {
         ret(vm, dateValue(rt::EncodeDateTime(int(I(vm, 0)), int(I(vm, 1)), int(I(vm, 2)), int(I(vm, 3)), int(I(vm, 4)),
                                              int(I(vm, 5)), int(I(vm, 6)))));
     }},
    {"IncMonth", 2, 1, ResultKind::Variant, "DateTime: TDateTime; NumberOfMonths: Integer",
     [](VMr vm) { ret(vm, dateValue(rt::IncMonth(D(vm, 0), vm.InputArgCount() > 1 ? int(I(vm, 1)) : 1))); }},
    {"IncYear", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfYears: Integer",
     [](VMr vm) { ret(vm, dateValue(rt::IncMonth(D(vm, 0), 12 * (vm.InputArgCount() > 1 ? int(I(vm, 1)) : 1)))); }},
    {"IncWeek", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfWeeks: Integer", incBy<'w'>},
    {"IncDay", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfDays: Integer", incBy<'d'>},
    {"IncHour", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfHours: Int64", incBy<'h'>},
    {"IncMinute", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfMinutes: Int64", incBy<'n'>},
    {"IncSecond", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfSeconds: Int64", incBy<'s'>},
    {"IncMilliSecond", 2, 1, ResultKind::Variant, "AValue: TDateTime; ANumberOfMilliSeconds: Int64", incBy<'z'>},
    {"DaysBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime", between<'d'>},
    {"WeeksBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime", between<'w'>},
    {"HoursBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime", between<'h'>},
    {"MinutesBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime", between<'n'>},
    {"SecondsBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime", between<'s'>},
    {"MilliSecondsBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime", between<'z'>},
    {"MonthsBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime",
     [](VMr vm) { ret(vm, Value(int32_t(rt::MonthsBetween(D(vm, 0), D(vm, 1))))); }},
    {"YearsBetween", 2, 0, ResultKind::Variant, "ANow: TDateTime; AThen: TDateTime",
     [](VMr vm) { ret(vm, Value(int32_t(rt::YearsBetween(D(vm, 0), D(vm, 1))))); }},
    {"YearOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<0>},
    {"MonthOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<1>},
    {"DayOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<2>},
    {"HourOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<3>},
    {"MinuteOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<4>},
    {"SecondOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<5>},
    {"MilliSecondOf", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<6>},
    {"DayOfTheMonth", 1, 0, ResultKind::Integer, "AValue: TDateTime", datePartOf<2>},
    {"DaysInMonth", 1, 0, ResultKind::Integer, "AValue: TDateTime", [](VMr vm) {
         // Year and month come from the date itself, so the time of day plays no part.
         const std::array<int, 7> p = dateParts(D(vm, 0));
         ret(vm, Value(int32_t(rt::DaysInAMonth(p[0], p[1]))));
     }},
    {"DaysInAMonth", 2, 0, ResultKind::Integer, "AYear: Word; AMonth: Word",
     [](VMr vm) { ret(vm, Value(int32_t(rt::DaysInAMonth(int(I(vm, 0)), int(I(vm, 1)))))); }},
    {"DaysInYear", 1, 0, ResultKind::Integer, "AValue: TDateTime",
     [](VMr vm) { ret(vm, Value(int32_t(rt::IsLeapYear(dateParts(D(vm, 0))[0]) ? 366 : 365))); }},
    {"DaysInAYear", 1, 0, ResultKind::Integer, "AYear: Word", [](VMr vm) { ret(vm, Value(int32_t(rt::IsLeapYear(int(I(vm, 0))) ? 366 : 365))); }},
    {"DayOfTheWeek", 1, 0, ResultKind::Integer, "AValue: TDateTime", [](VMr vm) { ret(vm, Value(int32_t(rt::DayOfTheWeek(D(vm, 0))))); }},
    {"DayOfTheYear", 1, 0, ResultKind::Integer, "AValue: TDateTime", [](VMr vm) { ret(vm, Value(int32_t(rt::DayOfTheYear(D(vm, 0))))); }},
    {"DateOf", 1, 0, ResultKind::Variant, "AValue: TDateTime", [](VMr vm) { ret(vm, dateValue(rt::DateOf(D(vm, 0)))); }},
    {"TimeOf", 1, 0, ResultKind::Variant, "AValue: TDateTime", [](VMr vm) { ret(vm, dateValue(rt::TimeOf(D(vm, 0)))); }},
    {"StartOfTheDay", 1, 0, ResultKind::Variant, "AValue: TDateTime", [](VMr vm) { ret(vm, dateValue(rt::DateOf(D(vm, 0)))); }},
    {"EndOfTheDay", 1, 0, ResultKind::Variant, "AValue: TDateTime", [](VMr vm) {
         // Keeps the date part and sets the time to the last millisecond of the day.
         ret(vm, dateValue(rt::CombineDateTime(rt::DateOf(D(vm, 0)), rt::EncodeTime(23, 59, 59, 999))));
     }},
    {"CompareDate", 2, 0, ResultKind::Integer, "A: TDateTime; B: TDateTime", [](VMr vm) { ret(vm, Value(int32_t(rt::CompareDate(D(vm, 0), D(vm, 1))))); }},
    {"CompareDateTime", 2, 0, ResultKind::Integer, "A: TDateTime; B: TDateTime",
     [](VMr vm) { ret(vm, Value(int32_t(rt::CompareDateTime(D(vm, 0), D(vm, 1))))); }},
    {"SameDate", 2, 0, ResultKind::Variant, "A: TDateTime; B: TDateTime", [](VMr vm) { ret(vm, Value(rt::CompareDate(D(vm, 0), D(vm, 1)) == 0)); }},
    {"SameDateTime", 2, 0, ResultKind::Variant, "A: TDateTime; B: TDateTime", [](VMr vm) { ret(vm, Value(rt::CompareDateTime(D(vm, 0), D(vm, 1)) == 0)); }},
    {"RecodeDate", 4, 0, ResultKind::Variant, "AValue: TDateTime; AYear: Word; AMonth: Word; ADay: Word", [](VMr vm) {
         // The new date comes from arguments 1 to 3, and the original time of day is kept.
         ret(vm, dateValue(rt::CombineDateTime(rt::EncodeDate(int(I(vm, 1)), int(I(vm, 2)), int(I(vm, 3))), rt::TimeOf(D(vm, 0)))));
     }},
    {"RecodeTime", 5, 0, ResultKind::Variant, "AValue: TDateTime; AHour: Word; AMinute: Word; ASecond: Word; AMilliSecond: Word",
     [](VMr vm) {
         // The original date is kept, and the time is replaced from arguments 1 to 4.
         ret(vm, dateValue(rt::CombineDateTime(rt::DateOf(D(vm, 0)),
                                               rt::EncodeTime(int(I(vm, 1)), int(I(vm, 2)), int(I(vm, 3)), int(I(vm, 4))))));
     }},
    {"RecodeYear", 2, 0, ResultKind::Variant, "AValue: TDateTime; AYear: Word", recodePart<0>},
    {"RecodeMonth", 2, 0, ResultKind::Variant, "AValue: TDateTime; AMonth: Word", recodePart<1>},
    {"RecodeDay", 2, 0, ResultKind::Variant, "AValue: TDateTime; ADay: Word", recodePart<2>},
    {"RecodeHour", 2, 0, ResultKind::Variant, "AValue: TDateTime; AHour: Word", recodePart<3>},
    {"RecodeMinute", 2, 0, ResultKind::Variant, "AValue: TDateTime; AMinute: Word", recodePart<4>},
    {"RecodeSecond", 2, 0, ResultKind::Variant, "AValue: TDateTime; ASecond: Word", recodePart<5>},
    {"RecodeMilliSecond", 2, 0, ResultKind::Variant, "AValue: TDateTime; AMilliSecond: Word", recodePart<6>},
    {"StartOfTheMonth", 1, 0, ResultKind::Variant, "AValue: TDateTime", periodBound<false, false>},
    {"EndOfTheMonth", 1, 0, ResultKind::Variant, "AValue: TDateTime", periodBound<false, true>},
    {"StartOfTheYear", 1, 0, ResultKind::Variant, "AValue: TDateTime", periodBound<true, false>},
    {"EndOfTheYear", 1, 0, ResultKind::Variant, "AValue: TDateTime", periodBound<true, true>},
    {"IsValidDate", 3, 0, ResultKind::Variant, "AYear: Word; AMonth: Word; ADay: Word",
     [](VMr vm) { ret(vm, Value(rt::IsValidDate(int(I(vm, 0)), int(I(vm, 1)), int(I(vm, 2))))); }},
    {"IsValidTime", 4, 0, ResultKind::Variant, "AHour: Word; AMinute: Word; ASecond: Word; AMilliSecond: Word",
     [](VMr vm) { ret(vm, Value(rt::IsValidTime(int(I(vm, 0)), int(I(vm, 1)), int(I(vm, 2)), int(I(vm, 3))))); }},
    {"TryEncodeDate", 4, 0, ResultKind::Variant, "Year: Word; Month: Word; Day: Word; var Date: TDateTime", [](VMr vm) {
         const int y = int(I(vm, 0)), m = int(I(vm, 1)), d = int(I(vm, 2));
         // Validating first means EncodeDate is only reached with a valid date. The var Date is
         // left untouched when the result is False.
         const bool ok = rt::IsValidDate(y, m, d);
         if (ok) vm.SetInputArg(3, dateValue(rt::EncodeDate(y, m, d)));
         ret(vm, Value(ok));
     }},
    {"TryEncodeTime", 5, 0, ResultKind::Variant, "Hour: Word; Min: Word; Sec: Word; MSec: Word; var Time: TDateTime", [](VMr vm) {
         const int h = int(I(vm, 0)), n = int(I(vm, 1)), sec = int(I(vm, 2)), ms = int(I(vm, 3));
         // Hours from 24 up are rejected here before IsValidTime is consulted.
         const bool ok = h < 24 && rt::IsValidTime(h, n, sec, ms);
         if (ok) vm.SetInputArg(4, dateValue(rt::EncodeTime(h, n, sec, ms)));
         ret(vm, Value(ok));
     }},
    {"Tan", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::Tan(D(vm, 0)))); }},
    {"ArcSin", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::ArcSin(D(vm, 0)))); }},
    {"ArcCos", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::ArcCos(D(vm, 0)))); }},
    {"Hypot", 2, 0, ResultKind::Variant, "X: Double; Y: Double", [](VMr vm) { ret(vm, Value(rt::Hypot(D(vm, 0), D(vm, 1)))); }},
    {"Log10", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::LogN(10, D(vm, 0)))); }},
    {"Log2", 1, 0, ResultKind::Variant, "X: Double", [](VMr vm) { ret(vm, Value(rt::LogN(2, D(vm, 0)))); }},
    {"LogN", 2, 0, ResultKind::Variant, "Base: Double; X: Double", [](VMr vm) { ret(vm, Value(rt::LogN(D(vm, 0), D(vm, 1)))); }},
    {"RoundTo", 2, 0, ResultKind::Variant, "AValue: Double; ADigit: Integer",
     [](VMr vm) { ret(vm, Value(rt::RoundTo(D(vm, 0), int(std::clamp<int64_t>(I(vm, 1), -37, 37))))); }},
    {"SimpleRoundTo", 2, 1, ResultKind::Variant, "AValue: Double; ADigit: Integer", [](VMr vm) {
         // The digit defaults to -2 when omitted and, like RoundTo's, is clamped to -37..37.
         const int64_t digit = vm.InputArgCount() > 1 ? I(vm, 1) : -2;
         ret(vm, Value(rt::SimpleRoundTo(D(vm, 0), int(std::clamp<int64_t>(digit, -37, 37)))));
     }},
    {"AnsiCompareText", 2, 0, ResultKind::Integer, "S1: string; S2: string",
     [](VMr vm) { ret(vm, Value(int32_t(rt::AnsiCompareText(S(vm, 0), S(vm, 1))))); }},
    {"AnsiCompareStr", 2, 0, ResultKind::Integer, "S1: string; S2: string",
     [](VMr vm) { ret(vm, Value(int32_t(rt::Sign(rt::CompareStr(S(vm, 0), S(vm, 1)))))); }},
    {"AnsiSameText", 2, 0, ResultKind::Variant, "S1: string; S2: string", [](VMr vm) { ret(vm, Value(rt::AnsiCompareText(S(vm, 0), S(vm, 1)) == 0)); }},
    {"AnsiSameStr", 2, 0, ResultKind::Variant, "S1: string; S2: string", [](VMr vm) { ret(vm, Value(S(vm, 0) == S(vm, 1))); }},
    {"AnsiPos", 2, 0, ResultKind::Integer, "SubStr: string; S: string", [](VMr vm) { ret(vm, Value(int32_t(rt::Pos(S(vm, 0), S(vm, 1))))); }},
    {"AnsiQuotedStr", 2, 0, ResultKind::Variant, "S: string; Quote: Char", [](VMr vm) { ret(vm, rt::AnsiQuotedStr(S(vm, 0), charArg(vm, 1))); }},
    {"AnsiDequotedStr", 2, 0, ResultKind::Variant, "S: string; AQuote: Char",
     [](VMr vm) { ret(vm, rt::AnsiDequotedStr(S(vm, 0), charArg(vm, 1))); }},
    {"Today", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, dateValue(rt::Date())); }},
    {"Tomorrow", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, dateValue(rt::Date() + 1)); }},
    {"Yesterday", 0, 0, ResultKind::Variant, "", [](VMr vm) { ret(vm, dateValue(rt::Date() - 1)); }},
};

// {===== Exception classes

void defineExceptions(Engine& e)
{
    // Exception is the root class, and every class in kDerived descends from it.
    ClassRecord& base = e.DefineClass(QStringLiteral("Exception"));
    // The new exception takes the class of the current object, so a Create reached through a
    // derived class builds that class. With no current object it falls back to Exception.
    auto create = [](VMr vm) {
        const ClassRecord* cls = vm.CurrentObject() ? vm.CurrentObject()->classRecord() : nullptr;
        if (!cls) cls = vm.engine().findClass(QStringLiteral("Exception"));
        auto* obj = new ExceptionObject(cls, S(vm, 0));
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(obj)));
    };
    base.DefineMethod(QStringLiteral("Create"), 1, ResultKind::Variant, QStringLiteral("Exception"), create, true, 0,
                      QStringLiteral("Msg: string"));
    // The message is built with rt::Format. A second argument that is not an array gives no format
    // arguments.
    base.DefineMethod(QStringLiteral("CreateFmt"), 2, ResultKind::Variant, QStringLiteral("Exception"), [](VMr vm) {
        const ClassRecord* cls = vm.CurrentObject() ? vm.CurrentObject()->classRecord() : nullptr;
        QList<rt::FormatArg> args;
        if (A(vm, 1).isArray())
            for (const Value& v : A(vm, 1).rawArray()->items) args.push_back(formatArg(v));
        auto* obj = new ExceptionObject(cls, rt::Format(S(vm, 0), args));
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(obj)));
    }, true, 0, QStringLiteral("Msg: string; Args: array of const"));
    // Only ExceptionObject instances carry a message. On other objects the getter returns '' and
    // the setter does nothing.
    base.DefineProp(QStringLiteral("Message"), ResultKind::Variant,
                    [](VMr vm) {
                        auto* ex = dynamic_cast<ExceptionObject*>(vm.CurrentObject());
                        vm.ReturnOutputArg(ex ? Value(ex->message) : Value(QString()));
                    },
                    [](VMr vm) {
                        if (auto* ex = dynamic_cast<ExceptionObject*>(vm.CurrentObject())) ex->message = S(vm, 0);
                    });
    // Reads the class record's name of the current object, so a derived exception reports its own
    // name.
    base.DefineProp(QStringLiteral("ClassName"), ResultKind::Variant,
                    [](VMr vm) { vm.ReturnOutputArg(vm.CurrentObject()->classRecord()->name()); }, nullptr);
    // Free on an exception has no effect.
    base.DefineMethod(QStringLiteral("Free"), 0, ResultKind::None, QString(), [](VMr) {});
    // Child and parent names. Each parent either appears on an earlier row or is Exception,
    // defined above; keep that order when adding rows.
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
    // Each row defines its class under the named parent.
    for (auto& d : kDerived) e.DefineClass(QLatin1String(d[0]), QLatin1String(d[1]));
}

// {===== TStringList

StringListObject& listObjectOf(VMr vm)
{
    // Every TStringList member resolves its list through here. Calling one on an object that is
    // not a string list raises an error, not a crash.
    auto* o = dynamic_cast<StringListObject*>(vm.CurrentObject());
    if (!o) throw makeError(QStringLiteral("Not a string list"));
    return *o;
}

// Read access to the list, without change notification.
rt::StringList& listOf(VMr vm) { return listObjectOf(vm).list; }

// The list for a change: the list's owner hears of it at the end of the
// statement that made it (`changing(vm)->Add(s)`), also when it failed half way.
class Changing {
public:
    // Resolves the list object up front, so a call on a non-list raises before any change.
    explicit Changing(VMr vm) : mObject(listObjectOf(vm)) {}
    // Runs at the end of the full expression, also during unwinding, so the owner is told of a
    // change even when the list call threw half way.
    ~Changing() { mObject.changed(); }
    // Copies are forbidden so that one change produces exactly one changed() call. changing() can
    // still return by value thanks to guaranteed copy elision.
    Changing(const Changing&) = delete;
    Changing& operator=(const Changing&) = delete;
    // Lets a call be written changing(vm)->Add(s), with the guard living until the statement ends.
    rt::StringList* operator->() const { return &mObject.list; }
    rt::StringList& operator*() const { return mObject.list; }

private:
    StringListObject& mObject;
};

// Returns a temporary that lives to the end of the calling expression, so changed() runs after the
// list operation returns.
Changing changing(VMr vm) { return Changing(vm); }

// Clamps an index argument to the int32 range, so 5000000000 reaches the list as INT32_MAX and not
// as a wrapped value.
int32_t intArg(VMr vm, int i)
{
    int64_t v = I(vm, i);
    return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : int32_t(v);
}

// Defines TStringList with its methods and properties. Content changes go through changing so the
// owner is notified; reads and settings go through listOf.
void defineStringList(Engine& e)
{
    ClassRecord& c = e.DefineClass(QStringLiteral("TStringList"));
    // TStrings is defined here with no members of its own.
    e.DefineClass(QStringLiteral("TStrings"));
    // Always builds a TStringList, whatever object the call was made on.
    c.DefineMethod(QStringLiteral("Create"), 0, ResultKind::Variant, QStringLiteral("TStringList"), [](VMr vm) {
        const ClassRecord* cls = vm.engine().findClass(QStringLiteral("TStringList"));
        vm.ReturnOutputArg(Value(static_cast<ScriptObject*>(new StringListObject(cls))));
    }, true);
    // Returns the index the list gave the new string.
    c.DefineMethod(QStringLiteral("Add"), 1, ResultKind::Integer, QString(),
                   [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(changing(vm)->Add(S(vm, 0))))); }, false, 0,
                   QStringLiteral("S: string"));
    c.DefineMethod(QStringLiteral("Insert"), 2, ResultKind::None, QString(),
                   [](VMr vm) { changing(vm)->Insert(intArg(vm, 0), S(vm, 1)); }, false, 0,
                   QStringLiteral("Index: Integer; S: string"));
    c.DefineMethod(QStringLiteral("Delete"), 1, ResultKind::None, QString(),
                   [](VMr vm) { changing(vm)->Delete(intArg(vm, 0)); }, false, 0, QStringLiteral("Index: Integer"));
    c.DefineMethod(QStringLiteral("Clear"), 0, ResultKind::None, QString(), [](VMr vm) { changing(vm)->Clear(); });
    c.DefineMethod(QStringLiteral("IndexOf"), 1, ResultKind::Integer, QString(),
                   [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).IndexOf(S(vm, 0))))); }, false, 0,
                   QStringLiteral("S: string"));
    c.DefineMethod(QStringLiteral("Sort"), 0, ResultKind::None, QString(), [](VMr vm) { changing(vm)->Sort(); });
    // Free only empties the list, with notification; this handler does not delete the script
    // object.
    c.DefineMethod(QStringLiteral("Free"), 0, ResultKind::None, QString(), [](VMr vm) { changing(vm)->Clear(); });
    c.DefineMethod(QStringLiteral("LoadFromFile"), 1, ResultKind::None, QString(), [](VMr vm) {
        const QString name = vm.engine().resolveFileName(S(vm, 0));
        QFile f(name);
        // A file that cannot be opened raises EFOpenError with the resolved name.
        if (!f.open(QIODevice::ReadOnly))
            throw makeError(QStringLiteral("Unable to open file \"%1\"").arg(name), "EFOpenError");
        QByteArray bytes = f.readAll();
        QString text;
        // Bytes that start with the three-byte marker are decoded as UTF-8 without it. All other
        // files use the system's local encoding.
        if (bytes.startsWith("\xEF\xBB\xBF")) text = QString::fromUtf8(bytes.mid(3));
        else {
            auto dec = QStringDecoder(QStringConverter::System);
            text = dec(bytes);
        }
        // The list is only changed and notified after the whole file was read and decoded, so a
        // failed open leaves it as it was.
        changing(vm)->SetText(text);
    }, false, 0, QStringLiteral("FileName: string"));
    c.DefineMethod(QStringLiteral("SaveToFile"), 1, ResultKind::None, QString(), [](VMr vm) {
        const QString name = vm.engine().resolveFileName(S(vm, 0));
        // Saved in the system's local encoding, the same one LoadFromFile assumes for files
        // without the marker.
        auto enc = QStringEncoder(QStringConverter::System);
        QByteArray bytes = enc(listOf(vm).Text());
        QString reason;
        // A failed write raises EFCreateError carrying the reason WriteFileSafely reported.
        if (!fileio::WriteFileSafely(name, bytes, &reason))
            throw makeError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, reason), "EFCreateError");
    }, false, 0, QStringLiteral("FileName: string"));
    // Count is read-only, since its setter is nullptr.
    c.DefineProp(QStringLiteral("Count"), ResultKind::Integer,
                 [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).Count()))); }, nullptr);
    // Indexed by one argument: the getter reads index arg 0, and the setter gets the index as arg
    // 0 and the new string as arg 1.
    c.DefineProp(QStringLiteral("Strings"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Strings(intArg(vm, 0)))); },
                 [](VMr vm) { changing(vm)->SetStrings(intArg(vm, 0), S(vm, 1)); }, QString(), false, 1, true);
    c.DefineProp(QStringLiteral("Text"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Text())); },
                 [](VMr vm) { changing(vm)->SetText(S(vm, 0)); });
    // Changing Sorted goes through changing, so the owner hears of any reordering.
    c.DefineProp(QStringLiteral("Sorted"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Sorted())); },
                 [](VMr vm) { changing(vm)->SetSorted(A(vm, 0).toBool()); });
    // The index is written back whether or not the string was found. The Boolean result tells
    // which.
    c.DefineMethod(QStringLiteral("Find"), 2, ResultKind::Variant, QString(), [](VMr vm) {
        int index = 0;
        const bool found = listOf(vm).Find(S(vm, 0), index);
        vm.SetInputArg(1, Value(int32_t(index)));
        vm.ReturnOutputArg(Value(found));
    }, false, 0, QStringLiteral("S: string; var Index: Integer"));
    c.DefineMethod(QStringLiteral("Exchange"), 2, ResultKind::None, QString(),
                   [](VMr vm) { changing(vm)->Exchange(intArg(vm, 0), intArg(vm, 1)); }, false, 0,
                   QStringLiteral("Index1: Integer; Index2: Integer"));
    c.DefineMethod(QStringLiteral("Move"), 2, ResultKind::None, QString(),
                   [](VMr vm) { changing(vm)->Move(intArg(vm, 0), intArg(vm, 1)); }, false, 0,
                   QStringLiteral("CurIndex: Integer; NewIndex: Integer"));
    c.DefineMethod(QStringLiteral("AddStrings"), 1, ResultKind::None, QString(), [](VMr vm) {
        const Value& v = A(vm, 0);
        auto* other = v.isObject() ? dynamic_cast<StringListObject*>(v.rawObject()) : nullptr;
        // Nil, or any object that is not a string list, raises EConvertError.
        if (!other) throw makeError(QStringLiteral("AddStrings needs a string list"), "EConvertError");
        // A copy first: a list may add its own strings.
        const QStringList items = other->list.items();
        changing(vm)->AddStrings(items);
    }, false, 0, QStringLiteral("Strings: TStrings"));
    c.DefineMethod(QStringLiteral("IndexOfName"), 1, ResultKind::Integer, QString(),
                   [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).IndexOfName(S(vm, 0))))); }, false, 0,
                   QStringLiteral("Name: string"));
    // Indexed by name: the getter reads the name from arg 0, and the setter gets name and value as
    // args 0 and 1.
    c.DefineProp(QStringLiteral("Values"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Values(S(vm, 0)))); },
                 [](VMr vm) { changing(vm)->SetValues(S(vm, 0), S(vm, 1)); }, QString(), false, 1);
    c.DefineProp(QStringLiteral("Names"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).Names(intArg(vm, 0)))); }, nullptr, QString(), false, 1);
    c.DefineProp(QStringLiteral("ValueFromIndex"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).ValueFromIndex(intArg(vm, 0)))); }, nullptr, QString(),
                 false, 1);
    // Duplicates takes only values from dupIgnore to dupError, and anything outside raises
    // EConvertError. Like the character and flag settings below, its setter uses listOf, so the
    // owner is not notified.
    c.DefineProp(QStringLiteral("Duplicates"), ResultKind::Integer,
                 [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(listOf(vm).duplicates()))); },
                 [](VMr vm) {
                     const int64_t d = I(vm, 0);
                     if (d < rt::StringList::dupIgnore || d > rt::StringList::dupError)
                         throw makeError(QStringLiteral("Invalid Duplicates value %1").arg(d), "EConvertError");
                     listOf(vm).SetDuplicates(rt::StringList::Duplicates(d));
                 });
    c.DefineProp(QStringLiteral("CommaText"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).CommaText())); },
                 [](VMr vm) { changing(vm)->SetCommaText(S(vm, 0)); });
    c.DefineProp(QStringLiteral("DelimitedText"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).DelimitedText())); },
                 [](VMr vm) { changing(vm)->SetDelimitedText(S(vm, 0)); });
    // Defines a one-character property from a pair of member pointers. The getter returns the
    // character as a one-letter string. The setter accepts exactly one character, so ',' is taken
    // while '' or ', ' raise EConvertError.
    auto charProp = [&c](const char* name, QChar (rt::StringList::*get)() const, void (rt::StringList::*set)(QChar)) {
        c.DefineProp(QLatin1String(name), ResultKind::Variant,
                     [get](VMr vm) { vm.ReturnOutputArg(Value(QString((listOf(vm).*get)()))); },
                     [set](VMr vm) {
                         const QString v = S(vm, 0);
                         if (v.size() != 1) throw makeError(QStringLiteral("'%1' is not one character").arg(v), "EConvertError");
                         (listOf(vm).*set)(v[0]);
                     });
    };
    charProp("Delimiter", &rt::StringList::delimiter, &rt::StringList::SetDelimiter);
    charProp("QuoteChar", &rt::StringList::quoteChar, &rt::StringList::SetQuoteChar);
    charProp("NameValueSeparator", &rt::StringList::nameValueSeparator, &rt::StringList::SetNameValueSeparator);
    // StrictDelimiter and CaseSensitive take any value, read with toBool.
    c.DefineProp(QStringLiteral("StrictDelimiter"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).strictDelimiter())); },
                 [](VMr vm) { listOf(vm).SetStrictDelimiter(A(vm, 0).toBool()); });
    c.DefineProp(QStringLiteral("CaseSensitive"), ResultKind::Variant,
                 [](VMr vm) { vm.ReturnOutputArg(Value(listOf(vm).CaseSensitive())); },
                 [](VMr vm) { listOf(vm).SetCaseSensitive(A(vm, 0).toBool()); });
}

} // namespace

// Creates a string list for native callers with the TStringList class looked up by name. This
// relies on registerStandardClasses having defined that class.
StringListObject* newStringList(Engine& engine)
{
    return new StringListObject(engine.findClass(QStringLiteral("TStringList")));
}

void registerStandardClasses(Engine& engine)
{
    // Defines Exception and its derived classes first, then TStringList.
    defineExceptions(engine);
    defineStringList(engine);
}

// Registers the routine table, then exposes the enumeration and other constants as read-only
// properties (setter nullptr) on the same class.
void registerPascalStd(Engine& engine, ClassRecord& routines)
{
    (void)engine;
    define(routines, kPascal, sizeof(kPascal) / sizeof(kPascal[0]));
    // The replace-flag constants take their bits from rt, so setFlags and StringReplace agree on
    // them.
    routines.DefineProp(QStringLiteral("rfReplaceAll"), ResultKind::Integer,
                        [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(rt::rfReplaceAll))); }, nullptr);
    routines.DefineProp(QStringLiteral("rfIgnoreCase"), ResultKind::Integer,
                        [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(rt::rfIgnoreCase))); }, nullptr);
    // Enumeration constants of the routines above, by their ordinal.
    static const std::pair<const char*, int32_t> kConstants[] = {
        {"ffGeneral", 0}, {"ffExponent", 1}, {"ffFixed", 2}, {"ffNumber", 3}, {"ffCurrency", 4},
        {"dupIgnore", rt::StringList::dupIgnore}, {"dupAccept", rt::StringList::dupAccept},
        {"dupError", rt::StringList::dupError},
    };
    // Each value is copied into the lambda, so every property returns its own ordinal.
    for (const auto& [name, value] : kConstants) {
        const int32_t v = value;
        routines.DefineProp(QLatin1String(name), ResultKind::Integer,
                            [v](VMr vm) { vm.ReturnOutputArg(Value(v)); }, nullptr);
    }
    routines.DefineProp(QStringLiteral("MaxInt"), ResultKind::Integer,
                        [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(INT32_MAX))); }, nullptr);
    // The line break is "\n", the same one WriteLn appends.
    routines.DefineProp(QStringLiteral("sLineBreak"), ResultKind::Variant,
                        [](VMr vm) { vm.ReturnOutputArg(Value(QStringLiteral("\n"))); }, nullptr);
}

} // namespace tw::script
