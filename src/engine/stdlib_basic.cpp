// The VBScript function library and the Err object, bound to rt/vbscript.
#include "engine.h"
#include "rt/rterror.h"
#include "rt/vbscript.h"
#include "stdlib.h"
#include "vm.h"

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace tw::script {

namespace {

using VMr = VirtualMachine&;
const Value& A(VMr vm, int i) { return vm.GetInputArg(i); }
// A text argument: numbers and dates given where text is wanted read the way
// VBScript writes them ("1E+20"), not in the Pascal form.
QString S(VMr vm, int i)
{
    const Value& v = vm.GetInputArg(i);
    switch (v.kind()) {
    case ValueKind::Double: return rt::vb::NumberToString(v.rawDouble(), v.sub() == SubType::Single ? 7 : 15);
    case ValueKind::Date: return rt::vb::DateToString(v.rawDouble());
    default: return v.toString();
    }
}
double D(VMr vm, int i) { return vm.GetInputArg(i).toDouble(); }
int64_t I(VMr vm, int i) { return vm.GetInputArg(i).toInt64(); }
bool has(VMr vm, int i) { return vm.InputArgCount() > i && !vm.GetInputArg(i).isEmpty(); }
void ret(VMr vm, const Value& v) { vm.ReturnOutputArg(v); }
Value intValue(int64_t v)
{
    if (v >= INT32_MIN && v <= INT32_MAX) return Value(int32_t(v));
    return Value(double(v));
}

[[noreturn]] void vbError(int number)
{
    throw ScriptError{rt::vb::errorText(number), QStringLiteral("Exception"), number};
}

// A string argument where Null is not allowed (Len(Null) is Null in VBScript, handled per routine).
QString text(VMr vm, int i) { return S(vm, i); }

// CStr of any value with VBScript's number text.
QString vbText(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Double: return rt::vb::NumberToString(v.rawDouble(), v.sub() == SubType::Single ? 7 : 15);
    case ValueKind::Boolean: return rt::vb::CStr(v.rawBool());
    case ValueKind::Date: return rt::vb::DateToString(v.rawDouble());
    case ValueKind::Null: vbError(94);
    default: return v.toString();
    }
}

double vbNumber(const Value& v)
{
    if (v.isString()) {
        auto d = rt::vb::ParseNumber(v.rawString());
        if (!d) vbError(rt::vb::TypeMismatch);
        return *d;
    }
    if (v.isNull()) vbError(94);
    double d;
    if (!v.toDoubleOk(d)) vbError(rt::vb::TypeMismatch);
    return d;
}

// A date argument: a Date or a number as it is, text read as a date (or as a
// number); Null is Invalid use of Null.
double vbDate(const Value& v)
{
    if (v.isString()) {
        if (auto d = rt::vb::ParseDate(v.rawString())) return *d;
        if (auto d = rt::vb::ParseNumber(v.rawString())) return *d;
        vbError(rt::vb::TypeMismatch);
    }
    return vbNumber(v);
}

// A whole-number argument (a count, a flag, a Tristate), halves to even.
int64_t vbWhole(const Value& v)
{
    if (v.kind() == ValueKind::Integer) return v.rawInt();
    double d = vbNumber(v);
    if (!(d > -9.2e18 && d < 9.2e18)) vbError(rt::vb::Overflow);
    return int64_t(std::nearbyint(d));
}
int64_t W(VMr vm, int i, int64_t absent) { return has(vm, i) ? vbWhole(A(vm, i)) : absent; }

// A result of Int, Fix or Abs: the argument's own subtype, Double for text.
Value sameSubtype(const Value& v, double r)
{
    switch (v.kind()) {
    case ValueKind::Integer:
        if (v.sub() == SubType::Byte && r >= 0 && r <= 255) return Value::byte(int32_t(r));
        if (v.sub() == SubType::Int16 && r >= -32768 && r <= 32767) return Value::int16(int32_t(r));
        if (r >= -2147483648.0 && r <= 2147483647.0) return Value(int32_t(r));
        return Value(r);
    case ValueKind::Boolean:
    case ValueKind::Empty: return Value::int16(int32_t(r));
    case ValueKind::Double:
        if (v.sub() == SubType::Single) return Value::single(r);
        if (v.sub() == SubType::Currency) return Value::currency(r);
        return Value(r);
    case ValueKind::Date: return Value::date(r);
    default: return Value(r);
    }
}

// Int, Fix and Abs: Null gives Null.
void nullOr(VMr vm, double (*fn)(double))
{
    const Value& v = A(vm, 0);
    if (v.isNull()) ret(vm, Value::null());
    else ret(vm, sameSubtype(v, fn(vbNumber(v))));
}

// Hex and Oct: Null gives Null; a Long keeps 32 bits when negative.
void radix(VMr vm, QString (*fn)(double, bool))
{
    const Value& v = A(vm, 0);
    if (v.isNull()) { ret(vm, Value::null()); return; }
    bool longWidth = (v.kind() == ValueKind::Integer && v.sub() == SubType::None) || v.kind() == ValueKind::Int64;
    ret(vm, fn(vbNumber(v), longWidth));
}

using FormatFn = QString (*)(double, qint64, int, int, int);
void formatNumber(VMr vm, FormatFn fn)
{
    ret(vm, fn(vbNumber(A(vm, 0)), W(vm, 1, -1), int(W(vm, 2, -2)), int(W(vm, 3, -2)), int(W(vm, 4, -2))));
}

// Erase: a fixed array keeps its shape with every element Empty again; a
// dynamic one loses its elements.
void eraseElements(Value& arr)
{
    for (Value& el : arr.rawArray()->items) {
        if (el.isArray() && el.rawArray()->fixed) eraseElements(el);
        else el = Value();
    }
}

struct BasicRoutine {
    const char* name;
    int argc;
    int defArgs;
    const char* hints;
    void (*fn)(VirtualMachine&);
};

Value arrayBound(VMr vm, bool upper)
{
    const Value& a = A(vm, 0);
    if (!a.isArray()) vbError(rt::vb::TypeMismatch);
    int64_t dim = has(vm, 1) ? I(vm, 1) : 1;
    const Value* cur = &a;
    for (int64_t d = 1; d < dim; ++d) {
        if (!cur->isArray() || cur->rawArray()->items.empty() || !cur->rawArray()->items[0].isArray())
            vbError(rt::vb::SubscriptOutOfRange);
        cur = &cur->rawArray()->items[0];
    }
    const ArrayPart* arr = cur->rawArray();
    return intValue(upper ? int64_t(arr->low) + int64_t(arr->items.size()) - 1 : arr->low);
}

int varType(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty: return 0;
    case ValueKind::Null: return 1;
    case ValueKind::Integer: return v.sub() == SubType::Int16 ? 2 : v.sub() == SubType::Byte ? 17 : 3;
    case ValueKind::Int64: return 20;
    case ValueKind::Double: return v.sub() == SubType::Single ? 4 : v.sub() == SubType::Currency ? 6 : 5;
    case ValueKind::Date: return 7;
    case ValueKind::String: return 8;
    case ValueKind::Object: return 9;
    case ValueKind::Boolean: return 11;
    case ValueKind::Array: return 8204;
    case ValueKind::Ref: break;   // never an argument's value
    }
    return 0;
}

rt::vb::Random& vbRandom()
{
    static rt::vb::Random r;
    return r;
}

const BasicRoutine kBasic[] = {
    {"Len", 1, 0, "Text: Variant", [](VMr vm) {
         if (A(vm, 0).isNull()) ret(vm, Value::null());
         else ret(vm, intValue(rt::vb::Len(vbText(A(vm, 0)))));
     }},
    {"Left", 2, 0, "Text: string; Length: Integer", [](VMr vm) { ret(vm, rt::vb::Left(text(vm, 0), I(vm, 1))); }},
    {"Right", 2, 0, "Text: string; Length: Integer", [](VMr vm) { ret(vm, rt::vb::Right(text(vm, 0), I(vm, 1))); }},
    {"Mid", 3, 1, "Text: string; Start: Integer; Length: Integer", [](VMr vm) {
         if (has(vm, 2)) ret(vm, rt::vb::Mid(text(vm, 0), I(vm, 1), I(vm, 2)));
         else ret(vm, rt::vb::Mid(text(vm, 0), I(vm, 1)));
     }},
    {"InStr", 4, 2, "Start: Integer; Text: string; Find: string; Compare: Integer", [](VMr vm) {
         // InStr(s, find) or InStr(start, s, find[, compare]).
         if (vm.InputArgCount() == 2) ret(vm, intValue(rt::vb::InStr(1, text(vm, 0), text(vm, 1))));
         else ret(vm, intValue(rt::vb::InStr(I(vm, 0), text(vm, 1), text(vm, 2), has(vm, 3) ? int(I(vm, 3)) : 0)));
     }},
    {"InStrRev", 4, 2, "Text: string; Find: string; Start: Integer; Compare: Integer", [](VMr vm) {
         ret(vm, intValue(rt::vb::InStrRev(text(vm, 0), text(vm, 1), has(vm, 2) ? I(vm, 2) : -1, has(vm, 3) ? int(I(vm, 3)) : 0)));
     }},
    {"UCase", 1, 0, "Text: string", [](VMr vm) { ret(vm, rt::vb::UCase(text(vm, 0))); }},
    {"LCase", 1, 0, "Text: string", [](VMr vm) { ret(vm, rt::vb::LCase(text(vm, 0))); }},
    {"Trim", 1, 0, "Text: string", [](VMr vm) { ret(vm, rt::vb::Trim(text(vm, 0))); }},
    {"LTrim", 1, 0, "Text: string", [](VMr vm) { ret(vm, rt::vb::LTrim(text(vm, 0))); }},
    {"RTrim", 1, 0, "Text: string", [](VMr vm) { ret(vm, rt::vb::RTrim(text(vm, 0))); }},
    {"Replace", 6, 3, "Text: string; Find: string; With: string; Start: Integer; Count: Integer; Compare: Integer", [](VMr vm) {
         ret(vm, rt::vb::Replace(text(vm, 0), text(vm, 1), text(vm, 2), has(vm, 3) ? I(vm, 3) : 1,
                                 has(vm, 4) ? I(vm, 4) : -1, has(vm, 5) ? int(I(vm, 5)) : 0));
     }},
    {"Split", 4, 3, "Text: string; Delimiter: string; Count: Integer; Compare: Integer", [](VMr vm) {
         QStringList parts = rt::vb::Split(text(vm, 0), has(vm, 1) ? text(vm, 1) : QStringLiteral(" "),
                                           has(vm, 2) ? I(vm, 2) : -1, has(vm, 3) ? int(I(vm, 3)) : 0);
         Value arr = Value::newArray(parts.size());
         for (qsizetype k = 0; k < parts.size(); ++k) arr.rawArray()->items[size_t(k)] = Value(parts[k]);
         ret(vm, arr);
     }},
    {"Join", 2, 1, "List: array; Delimiter: string", [](VMr vm) {
         if (!A(vm, 0).isArray()) vbError(rt::vb::TypeMismatch);
         QStringList parts;
         for (const Value& v : A(vm, 0).rawArray()->items) parts << vbText(v);
         ret(vm, rt::vb::Join(parts, has(vm, 1) ? text(vm, 1) : QStringLiteral(" ")));
     }},
    {"Space", 1, 0, "Count: Integer", [](VMr vm) { ret(vm, rt::vb::Space(I(vm, 0))); }},
    {"String", 2, 0, "Count: Integer; Char: string", [](VMr vm) {
         const Value& c = A(vm, 1);
         QChar ch = c.isString() ? (c.rawString().isEmpty() ? (vbError(5), QChar()) : c.rawString()[0])
                                 : QChar(char16_t(c.toInt64() & 0xff));
         ret(vm, rt::vb::String(I(vm, 0), ch));
     }},
    {"StrComp", 3, 1, "A: string; B: string; Compare: Integer",
     [](VMr vm) { ret(vm, Value(int32_t(rt::vb::StrComp(text(vm, 0), text(vm, 1), has(vm, 2) ? int(I(vm, 2)) : 0)))); }},
    {"StrReverse", 1, 0, "Text: string", [](VMr vm) { ret(vm, rt::vb::StrReverse(text(vm, 0))); }},
    {"Asc", 1, 0, "Text: string", [](VMr vm) { ret(vm, Value(int32_t(rt::vb::Asc(text(vm, 0))))); }},
    {"AscW", 1, 0, "Text: string", [](VMr vm) { ret(vm, Value(int32_t(rt::vb::AscW(text(vm, 0))))); }},
    {"Chr", 1, 0, "Code: Integer", [](VMr vm) { ret(vm, rt::vb::Chr(I(vm, 0))); }},
    {"ChrW", 1, 0, "Code: Integer", [](VMr vm) { ret(vm, rt::vb::ChrW(I(vm, 0))); }},
    {"CStr", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, vbText(A(vm, 0))); }},
    {"CInt", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, Value::int16(int32_t(v.isString() ? rt::vb::CInt(v.rawString()) : rt::vb::CInt(vbNumber(v)))));
     }},
    {"CByte", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value::byte(int32_t(rt::vb::CByte(vbNumber(A(vm, 0)))))); }},
    {"CSng", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value::single(rt::vb::CSng(vbNumber(A(vm, 0))))); }},
    {"CCur", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value::currency(rt::vb::CCur(vbNumber(A(vm, 0))))); }},
    {"Hex", 1, 0, "Value: Variant", [](VMr vm) { radix(vm, rt::vb::Hex); }},
    {"Oct", 1, 0, "Value: Variant", [](VMr vm) { radix(vm, rt::vb::Oct); }},
    {"CLng", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, Value(int32_t(v.isString() ? rt::vb::CLng(v.rawString()) : rt::vb::CLng(vbNumber(v)))));
     }},
    {"CDbl", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, Value(v.isString() ? rt::vb::CDbl(v.rawString()) : vbNumber(v)));
     }},
    {"CBool", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         if (v.kind() == ValueKind::Boolean) ret(vm, v);
         else ret(vm, Value(v.isString() ? rt::vb::CBool(v.rawString()) : rt::vb::CBool(vbNumber(v))));
     }},
    {"CDate", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value::date(vbDate(A(vm, 0)))); }},
    {"IsNumeric", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, Value(v.isString() ? rt::vb::IsNumeric(v.rawString()) : (v.isNumber() || v.kind() == ValueKind::Boolean || v.isEmpty())));
     }},
    {"IsEmpty", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isEmpty())); }},
    {"IsNull", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isNull())); }},
    {"IsArray", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isArray())); }},
    {"IsObject", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value(A(vm, 0).isObject())); }},
    {"IsDate", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         ret(vm, Value(v.kind() == ValueKind::Date || (v.isString() && rt::vb::ParseDate(v.rawString()).has_value())));
     }},
    {"TypeName", 1, 0, "Value: Variant", [](VMr vm) {
         const Value& v = A(vm, 0);
         QString n;
         switch (v.kind()) {
         case ValueKind::Integer:
             n = v.sub() == SubType::Int16 ? QStringLiteral("Integer") : v.sub() == SubType::Byte ? QStringLiteral("Byte") : QStringLiteral("Long");
             break;
         case ValueKind::Double:
             n = v.sub() == SubType::Single ? QStringLiteral("Single") : v.sub() == SubType::Currency ? QStringLiteral("Currency") : QStringLiteral("Double");
             break;
         case ValueKind::Int64: n = QStringLiteral("LongLong"); break;
         case ValueKind::Array: n = QStringLiteral("Variant()"); break;
         case ValueKind::Object: n = v.rawObject() ? v.rawObject()->classRecord()->name() : QStringLiteral("Nothing"); break;
         default: n = Value::kindName(v.kind()); break;
         }
         ret(vm, n);
     }},
    {"VarType", 1, 0, "Value: Variant", [](VMr vm) { ret(vm, Value::int16(varType(A(vm, 0)))); }},
    {"Int", 1, 0, "Value: Double", [](VMr vm) { nullOr(vm, rt::vb::Int); }},
    {"Fix", 1, 0, "Value: Double", [](VMr vm) { nullOr(vm, rt::vb::Fix); }},
    {"Abs", 1, 0, "Value: Double", [](VMr vm) { nullOr(vm, rt::vb::Abs); }},
    {"Sgn", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value::int16(rt::vb::Sgn(vbNumber(A(vm, 0))))); }},
    {"Sqr", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Sqr(vbNumber(A(vm, 0))))); }},
    {"Round", 2, 1, "Value: Double; Digits: Integer", [](VMr vm) {
         double r = rt::vb::Round(vbNumber(A(vm, 0)), has(vm, 1) ? I(vm, 1) : 0);
         if (!has(vm, 1) && A(vm, 0).kind() != ValueKind::Double && std::fabs(r) < 2147483647.0) ret(vm, Value(int32_t(r)));
         else ret(vm, Value(r));
     }},
    {"Atn", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Atn(vbNumber(A(vm, 0))))); }},
    {"Sin", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Sin(vbNumber(A(vm, 0))))); }},
    {"Cos", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Cos(vbNumber(A(vm, 0))))); }},
    {"Tan", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Tan(vbNumber(A(vm, 0))))); }},
    {"Exp", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Exp(vbNumber(A(vm, 0))))); }},
    {"Log", 1, 0, "Value: Double", [](VMr vm) { ret(vm, Value(rt::vb::Log(vbNumber(A(vm, 0))))); }},
    {"Rnd", 1, 1, "Number: Double", [](VMr vm) { ret(vm, Value(vbRandom().Rnd(has(vm, 0) ? D(vm, 0) : 1))); }},
    {"Randomize", 1, 1, "Seed: Double", [](VMr vm) {
         if (has(vm, 0)) vbRandom().Randomize(D(vm, 0));
         else vbRandom().RandomizeFromClock();
     }},
    {"UBound", 2, 1, "List: array; Dimension: Integer", [](VMr vm) { ret(vm, arrayBound(vm, true)); }},
    {"LBound", 2, 1, "List: array; Dimension: Integer", [](VMr vm) { ret(vm, arrayBound(vm, false)); }},
    {"Array", -1, 0, "", [](VMr vm) {
         Value arr = Value::newArray(vm.InputArgCount());
         for (int k = 0; k < vm.InputArgCount(); ++k) arr.rawArray()->items[size_t(k)] = A(vm, k);
         ret(vm, arr);
     }},
    {"MsgBox", 3, 2, "Prompt: string; Buttons: Integer; Title: string", [](VMr vm) {
         ret(vm, Value(int32_t(vm.engine().host().MsgBox(vbText(A(vm, 0)), has(vm, 1) ? int(I(vm, 1)) : 0,
                                                          has(vm, 2) ? S(vm, 2) : QString()))));
     }},
    {"InputBox", 3, 2, "Prompt: string; Title: string; Default: string",
     [](VMr vm) { ret(vm, vm.engine().host().InputBox(S(vm, 1), S(vm, 0), S(vm, 2))); }},
    {"Now", 0, 0, "", [](VMr vm) {
         QDateTime now = QDateTime::currentDateTime();
         double d = QDate(1899, 12, 30).daysTo(now.date()) + now.time().msecsSinceStartOfDay() / 86400000.0;
         ret(vm, Value::date(d));
     }},
    {"Date", 0, 0, "", [](VMr vm) { ret(vm, Value::date(double(QDate(1899, 12, 30).daysTo(QDate::currentDate())))); }},
    {"Time", 0, 0, "", [](VMr vm) { ret(vm, Value::date(QTime::currentTime().msecsSinceStartOfDay() / 86400000.0)); }},
    {"Year", 1, 0, "Date: Date", [](VMr vm) { ret(vm, Value::int16(rt::vb::Year(vbDate(A(vm, 0))))); }},
    {"Month", 1, 0, "Date: Date", [](VMr vm) { ret(vm, Value::int16(rt::vb::Month(vbDate(A(vm, 0))))); }},
    {"Day", 1, 0, "Date: Date", [](VMr vm) { ret(vm, Value::int16(rt::vb::Day(vbDate(A(vm, 0))))); }},
    {"Hour", 1, 0, "Date: Date", [](VMr vm) { ret(vm, Value::int16(rt::vb::Hour(vbDate(A(vm, 0))))); }},
    {"Minute", 1, 0, "Date: Date", [](VMr vm) { ret(vm, Value::int16(rt::vb::Minute(vbDate(A(vm, 0))))); }},
    {"Second", 1, 0, "Date: Date", [](VMr vm) { ret(vm, Value::int16(rt::vb::Second(vbDate(A(vm, 0))))); }},
    {"Weekday", 2, 1, "Date: Date; FirstDayOfWeek: Integer", [](VMr vm) {
         ret(vm, Value::int16(rt::vb::Weekday(vbDate(A(vm, 0)), int(W(vm, 1, rt::vb::vbSunday)))));
     }},
    {"WeekdayName", 3, 2, "Weekday: Integer; Abbreviate: Boolean; FirstDayOfWeek: Integer", [](VMr vm) {
         ret(vm, rt::vb::WeekdayName(W(vm, 0, 0), has(vm, 1) && A(vm, 1).toBool(), int(W(vm, 2, rt::vb::vbSunday))));
     }},
    {"MonthName", 2, 1, "Month: Integer; Abbreviate: Boolean",
     [](VMr vm) { ret(vm, rt::vb::MonthName(W(vm, 0, 0), has(vm, 1) && A(vm, 1).toBool())); }},
    {"DateSerial", 3, 0, "Year: Integer; Month: Integer; Day: Integer", [](VMr vm) {
         ret(vm, Value::date(rt::vb::DateSerial(vbNumber(A(vm, 0)), vbNumber(A(vm, 1)), vbNumber(A(vm, 2)))));
     }},
    {"TimeSerial", 3, 0, "Hour: Integer; Minute: Integer; Second: Integer", [](VMr vm) {
         ret(vm, Value::date(rt::vb::TimeSerial(vbNumber(A(vm, 0)), vbNumber(A(vm, 1)), vbNumber(A(vm, 2)))));
     }},
    {"DateAdd", 3, 0, "Interval: string; Number: Double; Date: Date", [](VMr vm) {
         ret(vm, Value::date(rt::vb::DateAdd(text(vm, 0), vbNumber(A(vm, 1)), vbDate(A(vm, 2)))));
     }},
    {"DateDiff", 5, 2, "Interval: string; Date1: Date; Date2: Date; FirstDayOfWeek: Integer; FirstWeekOfYear: Integer",
     [](VMr vm) {
         ret(vm, intValue(rt::vb::DateDiff(text(vm, 0), vbDate(A(vm, 1)), vbDate(A(vm, 2)), int(W(vm, 3, rt::vb::vbSunday)),
                                           int(W(vm, 4, rt::vb::vbFirstJan1)))));
     }},
    {"DatePart", 4, 2, "Interval: string; Date: Date; FirstDayOfWeek: Integer; FirstWeekOfYear: Integer", [](VMr vm) {
         ret(vm, Value::int16(rt::vb::DatePart(text(vm, 0), vbDate(A(vm, 1)), int(W(vm, 2, rt::vb::vbSunday)),
                                              int(W(vm, 3, rt::vb::vbFirstJan1)))));
     }},
    {"FormatNumber", 5, 4, "Value: Double; Digits: Integer; LeadingDigit: Integer; Parens: Integer; Group: Integer",
     [](VMr vm) { formatNumber(vm, rt::vb::FormatNumber); }},
    {"FormatPercent", 5, 4, "Value: Double; Digits: Integer; LeadingDigit: Integer; Parens: Integer; Group: Integer",
     [](VMr vm) { formatNumber(vm, rt::vb::FormatPercent); }},
    {"FormatCurrency", 5, 4, "Value: Double; Digits: Integer; LeadingDigit: Integer; Parens: Integer; Group: Integer",
     [](VMr vm) { formatNumber(vm, rt::vb::FormatCurrency); }},
    {"FormatDateTime", 2, 1, "Date: Date; Format: Integer",
     [](VMr vm) { ret(vm, rt::vb::FormatDateTime(vbDate(A(vm, 0)), int(W(vm, 1, rt::vb::vbGeneralDate)))); }},
    {"Filter", 4, 2, "List: array; Find: string; Include: Boolean; Compare: Integer", [](VMr vm) {
         if (!A(vm, 0).isArray()) vbError(rt::vb::TypeMismatch);
         const QString find = text(vm, 1);
         const bool include = !has(vm, 2) || A(vm, 2).toBool();
         const int compare = int(W(vm, 3, rt::vb::vbBinaryCompare));
         if (compare != rt::vb::vbBinaryCompare && compare != rt::vb::vbTextCompare) vbError(rt::vb::InvalidProcedureCall);
         const Qt::CaseSensitivity cs = compare == rt::vb::vbTextCompare ? Qt::CaseInsensitive : Qt::CaseSensitive;
         QStringList kept;
         for (const Value& v : A(vm, 0).rawArray()->items) {
             const QString t = vbText(v);
             if (t.contains(find, cs) == include) kept << t;
         }
         Value arr = Value::newArray(kept.size());
         for (qsizetype k = 0; k < kept.size(); ++k) arr.rawArray()->items[size_t(k)] = Value(kept[k]);
         ret(vm, arr);
     }},
    {"Erase", 1, 0, "var List: array", [](VMr vm) {
         Value arr = A(vm, 0);
         if (!arr.isArray()) vbError(rt::vb::TypeMismatch);
         if (arr.rawArray()->fixed) {
             eraseElements(arr);
             vm.SetInputArg(0, arr);
         } else {
             vm.SetInputArg(0, Value::newArray(0));
         }
     }},
};

class ErrObject final : public ScriptObject {
public:
    using ScriptObject::ScriptObject;
};

} // namespace

void registerBasicStd(Engine& engine, ClassRecord& routines)
{
    // Functions that do more than compute their result: a debugger watch must not
    // call them. A new function that asks the user or touches the random sequence
    // belongs here.
    static const char* const kNotForWatches[] = {"Rnd", "Randomize", "MsgBox", "InputBox", "Erase"};
    for (const BasicRoutine& r : kBasic) {
        MethodDef& m = routines.DefineMethod(QLatin1String(r.name), r.argc, ResultKind::Variant, QString(), r.fn, false,
                                             r.defArgs, QLatin1String(r.hints));
        m.watchSafe = std::none_of(std::begin(kNotForWatches), std::end(kNotForWatches),
                                   [&](const char* name) { return std::strcmp(name, r.name) == 0; });
    }
    // The Err object: one per engine, reading and writing the engine's error state.
    ClassRecord& errCls = engine.DefineClass(QStringLiteral("ErrObject"));
    errCls.DefineProp(QStringLiteral("Number"), ResultKind::Integer,
                      [](VMr vm) { vm.ReturnOutputArg(Value(int32_t(vm.engine().basicErr().number))); },
                      [](VMr vm) { vm.engine().basicErr().number = int(I(vm, 0)); }, QString(), false, 0, true);
    errCls.DefineProp(QStringLiteral("Description"), ResultKind::Variant,
                      [](VMr vm) { vm.ReturnOutputArg(Value(vm.engine().basicErr().message)); },
                      [](VMr vm) { vm.engine().basicErr().message = S(vm, 0); });
    errCls.DefineProp(QStringLiteral("Source"), ResultKind::Variant,
                      [](VMr vm) { vm.ReturnOutputArg(Value(vm.engine().basicErr().className)); },
                      [](VMr vm) { vm.engine().basicErr().className = S(vm, 0); });
    errCls.DefineMethod(QStringLiteral("Clear"), 0, ResultKind::None, QString(),
                        [](VMr vm) { vm.engine().basicErr() = ScriptError{QString(), QString(), 0}; });
    errCls.DefineMethod(QStringLiteral("Raise"), 3, ResultKind::None, QString(), [](VMr vm) {
        int number = int(I(vm, 0));
        QString desc = has(vm, 2) ? S(vm, 2) : rt::vb::errorText(number);
        throw ScriptError{desc, has(vm, 1) ? S(vm, 1) : QStringLiteral("Exception"), number};
    }, false, 2, QStringLiteral("Number: Integer; Source: string; Description: string"));
    auto* err = new ErrObject(&errCls);
    Value errValue(static_cast<ScriptObject*>(err));
    routines.DefineProp(QStringLiteral("Err"), ResultKind::Variant, [errValue](VMr vm) { vm.ReturnOutputArg(errValue); },
                        nullptr);
    // The named constants of the dialect. Numbers are Longs, as VBScript's are.
    static const std::pair<const char*, const char16_t*> kTexts[] = {
        {"vbCr", u"\r"}, {"vbLf", u"\n"}, {"vbCrLf", u"\r\n"}, {"vbNewLine", u"\r\n"}, {"vbTab", u"\t"},
        {"vbFormFeed", u"\f"}, {"vbVerticalTab", u"\v"}, {"vbNullString", u""},
    };
    for (const auto& [name, textValue] : kTexts) {
        Value v{QString::fromUtf16(textValue)};
        routines.DefineProp(QLatin1String(name), ResultKind::Variant, [v](VMr vm) { vm.ReturnOutputArg(v); }, nullptr);
    }
    Value nullChar{QString(QChar(0))};
    routines.DefineProp(QStringLiteral("vbNullChar"), ResultKind::Variant, [nullChar](VMr vm) { vm.ReturnOutputArg(nullChar); },
                        nullptr);
    static const std::pair<const char*, int32_t> kConsts[] = {
        // MsgBox buttons, icons, defaults and modality, and its results
        {"vbOKOnly", 0}, {"vbOKCancel", 1}, {"vbAbortRetryIgnore", 2}, {"vbYesNoCancel", 3}, {"vbYesNo", 4},
        {"vbRetryCancel", 5}, {"vbCritical", 16}, {"vbQuestion", 32}, {"vbExclamation", 48}, {"vbInformation", 64},
        {"vbDefaultButton1", 0}, {"vbDefaultButton2", 256}, {"vbDefaultButton3", 512}, {"vbDefaultButton4", 768},
        {"vbApplicationModal", 0}, {"vbSystemModal", 4096},
        {"vbOK", 1}, {"vbCancel", 2}, {"vbAbort", 3}, {"vbRetry", 4}, {"vbIgnore", 5}, {"vbYes", 6}, {"vbNo", 7},
        // comparison, Tristate
        {"vbBinaryCompare", 0}, {"vbTextCompare", 1}, {"vbTrue", -1}, {"vbFalse", 0}, {"vbUseDefault", -2},
        // VarType results
        {"vbEmpty", 0}, {"vbNull", 1}, {"vbInteger", 2}, {"vbLong", 3}, {"vbSingle", 4}, {"vbDouble", 5},
        {"vbCurrency", 6}, {"vbDate", 7}, {"vbString", 8}, {"vbObject", 9}, {"vbError", 10}, {"vbBoolean", 11},
        {"vbVariant", 12}, {"vbDataObject", 13}, {"vbDecimal", 14}, {"vbByte", 17}, {"vbArray", 8192},
        // days of the week and the first week of the year
        {"vbUseSystemDayOfWeek", 0}, {"vbSunday", 1}, {"vbMonday", 2}, {"vbTuesday", 3}, {"vbWednesday", 4},
        {"vbThursday", 5}, {"vbFriday", 6}, {"vbSaturday", 7},
        {"vbUseSystem", 0}, {"vbFirstJan1", 1}, {"vbFirstFourDays", 2}, {"vbFirstFullWeek", 3},
        // FormatDateTime's named formats
        {"vbGeneralDate", 0}, {"vbLongDate", 1}, {"vbShortDate", 2}, {"vbLongTime", 3}, {"vbShortTime", 4},
        // the base of the numbers of errors an object raises
        {"vbObjectError", int32_t(0x80040000u)},
        // colours (&HBBGGRR)
        {"vbBlack", 0x000000}, {"vbRed", 0x0000FF}, {"vbGreen", 0x00FF00}, {"vbYellow", 0x00FFFF},
        {"vbBlue", 0xFF0000}, {"vbMagenta", 0xFF00FF}, {"vbCyan", 0xFFFF00}, {"vbWhite", 0xFFFFFF},
    };
    for (const auto& [name, value] : kConsts) {
        Value v{value};
        routines.DefineProp(QLatin1String(name), ResultKind::Integer, [v](VMr vm) { vm.ReturnOutputArg(v); }, nullptr);
    }
}

} // namespace tw::script
