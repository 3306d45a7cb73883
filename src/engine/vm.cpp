// The VM's dispatch loop, calls, native calls, error unwinding and the value
// operations behind the arithmetic and comparison instructions.
#include "vm.h"
#include "engine.h"
#include "debugger.h"
#include "rt/memorybudget.h"
#include "rt/rterror.h"
#include "rt/vbscript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>

namespace tw::script {

// Builds a run-time error with the Delphi-style class name given as plain ASCII and no Basic
// number. Because the number is 0, toBasicError may later swap the message for VBScript's when a
// Basic routine was running. vbErrorNumber matches these class names exactly, so renaming one
// changes how Basic scripts see the error.
ScriptError makeError(const QString& message, const char* className)
{
    return ScriptError{message, QLatin1String(className), 0};
}

// A run-time error with VBScript's number and text.
static ScriptError vbScriptError(int number)
{
    // Unlike makeError, this sets the number. A nonzero number makes toBasicError leave the error
    // alone, so the VBScript text and number reach Err and handlers unchanged.
    return ScriptError{rt::vb::errorText(number), QStringLiteral("Exception"), number};
}

// The one place where the C++ exceptions of routines and operations become the
// run-time error a script sees (try/except, On Error). Called inside a catch
// block; a halt request is not an error and is not passed here.
static ScriptError currentScriptError()
{
    // Rethrows the exception that is being handled so the catch clauses below can sort it by type.
    // This works only while a catch block is active; with no exception in flight, a bare throw
    // ends the process. The order of the clauses matters: length_error and out_of_range must come
    // before std::exception, which would otherwise catch them.
    try {
        throw;
    } catch (const ScriptError& e) {
        return e;
    } catch (const rt::RtError& e) {
        // A native routine's RtError that names no class still gets "Exception", so the handler
        // search in handleError always has a class name to look up.
        return ScriptError{e.message(), e.errorClass().isEmpty() ? QStringLiteral("Exception") : e.errorClass(),
                           e.number()};
    } catch (const std::bad_alloc&) {
        // The heap ran dry: give back the reserve so that the report can allocate.
        // The texts are static data, no allocation of their own.
        rt::memory::releaseReserve();
        // vbErrorNumber maps "EOutOfMemory" to VBScript's OutOfMemory. Both memory branches must
        // use exactly this class name.
        return ScriptError{QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory"), 0};
    } catch (const std::length_error&) {
        return ScriptError{QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory"), 0};
    } catch (const std::out_of_range& e) {
        return ScriptError{QString::fromUtf8(e.what()), QStringLiteral("ERangeError"), 0};
    } catch (const std::exception& e) {
        return ScriptError{QString::fromUtf8(e.what()), QStringLiteral("Exception"), 0};
    } catch (...) {
        // Anything that is not a std::exception still becomes a catchable script error, so one
        // exception of an unknown type does not end the run.
        return ScriptError{QStringLiteral("Unknown error in a native routine"), QStringLiteral("Exception"), 0};
    }
}

// {===== Value operations

// The subtype of a whole result of two Integer values that fits both: Long when
// either is a Long (and always in Pascal, which marks no value), else Integer
// when either is one, else Byte.
static inline SubType widerSub(SubType a, SubType b)
{
    // Both values must be marked for the result to stay narrow. Int16 with Byte gives Int16, Byte
    // with Byte gives Byte, and any unmarked operand gives None (Long), which Pascal values always
    // are.
    if (a == SubType::None || b == SubType::None) return SubType::None;
    return a == SubType::Int16 || b == SubType::Int16 ? SubType::Int16 : SubType::Byte;
}

// [r] with the subtype [sub] asks for, or the next wider one it fits in.
static inline SubType fitSub(int32_t r, SubType sub)
{
    // Widens one step at a time. With sub Byte, r = 300 fails the Byte test and fits Int16, so the
    // result is Int16. r = 40000 fits neither and gives None. Any r with sub None stays None.
    if (sub == SubType::Byte && r >= 0 && r <= 255) return SubType::Byte;
    if (sub != SubType::None && r >= -32768 && r <= 32767) return SubType::Int16;
    return SubType::None;
}

// Kinds whose number is whole and that toInt64 reads without rounding, so arith keeps them on the
// integer path.
static bool isIntLike(ValueKind k) { return k == ValueKind::Integer || k == ValueKind::Int64 || k == ValueKind::Boolean || k == ValueKind::Empty; }

static Value intResult(int64_t v)
{
    // Results that fit 32 bits become Integer, which the VM's typed paths handle. Anything wider
    // stays Int64: 3000000000 gives an Int64, and 7 gives an Integer.
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return Value(int32_t(v));
    return Value(int64_t(v));
}

static int64_t asInt64(const Value& v) { return v.toInt64(); }

static double numberOf(const Value& v, const char* op)
{
    // Null gets its own message. vbErrorNumber matches this exact text to give Basic's
    // InvalidUseOfNull instead of TypeMismatch, so the two strings must stay identical.
    double d;
    if (v.toDoubleOk(d)) return d;
    if (v.isNull()) throw makeError(QStringLiteral("Invalid use of Null"), "EVariantTypeCastError");
    (void)op;
    throw makeError(QStringLiteral("Could not convert variant of type (%1) into type (Double)").arg(Value::kindName(v.kind())),
                    "EVariantTypeCastError");
}

// Text that reads as a whole number stays whole in arithmetic ('3' + 4 = 7).
static bool wholeText(const Value& v, int64_t& out)
{
    // Only text qualifies. Surrounding blanks are ignored, so " 7 " reads as 7, while "7.5" and ""
    // fail and send the operation down the real-number path.
    if (!v.isString()) return false;
    bool ok = false;
    qlonglong x = v.rawString().trimmed().toLongLong(&ok);
    out = x;
    return ok;
}

// Only Basic has '&': numbers and dates join in VBScript's text ("1E+20",
// "1.5E-07"), not in the Pascal form that Value::toString gives.
static QString concatText(const Value& v)
{
    switch (v.kind()) {
    // A Single shows 7 significant digits and a Double 15, so the rounding noise of a Single's
    // float value never shows up in the joined text.
    case ValueKind::Double: return rt::vb::NumberToString(v.rawDouble(), v.sub() == SubType::Single ? 7 : 15);
    case ValueKind::Date: return rt::vb::DateToString(v.rawDouble());
    default: return v.toString();
    }
}

// [a] followed by [b], in a text of exactly their length: a joined text is most
// often kept as it is (a list's line, an array's element), not grown further.
static Value joinText(const QString& a, const QString& b)
{
    // Charges the memory budget for the joined length before allocating, so a runaway
    // concatenation loop fails as a script error instead of exhausting the process.
    rt::memory::chargeItems(size_t(a.size()) + size_t(b.size()), sizeof(QChar));
    QString t;
    t.reserve(a.size() + b.size());
    t.append(a);
    t.append(b);
    return Value(std::move(t));
}

// Applies the general variant rules used for Pascal routines, and as a fallback for Basic through
// basicArith. The checks run in order: concatenation, Null, text joining, date addition, then
// numbers.
Value arith(Op op, const Value& a, const Value& b)
{
    ValueKind ka = a.kind(), kb = b.kind();
    // Concatenation is tested before Null, so Null & "x" joins as text (Null's text is "") rather
    // than giving Null.
    if (op == Op::Concat) return joinText(concatText(a), concatText(b));
    if (ka == ValueKind::Null || kb == ValueKind::Null) {
        if (op == Op::And || op == Op::Or || op == Op::Xor) {}
        return Value::null();
    }
    // '+' joins text only when at least one side is a String and the other is a String or Empty.
    // 'a' + Empty gives 'a', while Empty + Empty falls through to the numbers and gives 0.
    if (op == Op::Add && (ka == ValueKind::String || ka == ValueKind::Empty) && (kb == ValueKind::String || kb == ValueKind::Empty)
        && (ka == ValueKind::String || kb == ValueKind::String))
        return joinText(a.toString(), b.toString());
    // A date plus a number stays a Date (its fraction being the time). Text is excluded so that
    // '+' with a String keeps its numeric or text meaning.
    if (op == Op::Add && (ka == ValueKind::Date || kb == ValueKind::Date) && ka != ValueKind::String && kb != ValueKind::String)
        return Value::date(numberOf(a, "+") + numberOf(b, "+"));
    int64_t ia = 0, ib = 0;
    // Finds out whether each side is whole. For text, wholeText has already stored the number in
    // ia or ib; other whole kinds are read with toInt64 just below. For example, '3' + 4 gives ia
    // 3 and ib 4, then intResult(7).
    bool intA = isIntLike(ka) || wholeText(a, ia), intB = isIntLike(kb) || wholeText(b, ib);
    if (ka != ValueKind::String && intA) ia = asInt64(a);
    if (kb != ValueKind::String && intB) ib = asInt64(b);
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
        if (intA && intB) {
            int64_t r;
            // Checks for 64-bit overflow with the compiler builtins. On overflow the result falls
            // back to a Double computed from the same operands, for example INT64_MAX + 1 gives
            // about 9.22e18.
            bool over = op == Op::Add ? __builtin_add_overflow(ia, ib, &r)
                        : op == Op::Sub ? __builtin_sub_overflow(ia, ib, &r)
                                        : __builtin_mul_overflow(ia, ib, &r);
            if (!over) return intResult(r);
            double da = double(ia), db = double(ib);
            return Value(op == Op::Add ? da + db : op == Op::Sub ? da - db : da * db);
        } else {
            double da = numberOf(a, "+"), db = numberOf(b, "+");
            return Value(op == Op::Add ? da + db : op == Op::Sub ? da - db : da * db);
        }
    case Op::Div: {
        double da = numberOf(a, "/"), db = numberOf(b, "/");
        // Division by zero is split into two cases: 0/0 raises EInvalidOp and x/0 raises
        // EZeroDivide. vbErrorNumber turns these into Overflow and DivisionByZero for Basic code.
        if (db == 0) {
            if (da == 0) throw makeError(QStringLiteral("Invalid floating point operation"), "EInvalidOp");
            throw makeError(QStringLiteral("Floating point division by zero"), "EZeroDivide");
        }
        return Value(da / db);
    }
    case Op::IntDiv:
    case Op::Mod: {
        // A real operand is first rounded through toInt64 (half to even), so 7.5 div 2 computes 8
        // div 2 = 4.
        int64_t x = intA ? ia : Value(numberOf(a, "div")).toInt64();
        int64_t y = intB ? ib : Value(numberOf(b, "div")).toInt64();
        if (y == 0) throw makeError(QStringLiteral("Division by zero"), "EDivByZero");
        // INT64_MIN / -1 does not fit 64 bits, so the -1 divisor is handled here: negation, with
        // INT64_MIN kept as it is, and a remainder of 0.
        if (y == -1) return intResult(op == Op::IntDiv ? (x == INT64_MIN ? x : -x) : 0);
        // C++ truncates toward zero, so -7 div 2 = -3 and -7 mod 2 = -1; the remainder takes the
        // sign of the dividend.
        return intResult(op == Op::IntDiv ? x / y : x % y);
    }
    case Op::Pow: return Value(std::pow(numberOf(a, "^"), numberOf(b, "^")));
    case Op::And:
    case Op::Or:
    case Op::Xor:
        // Booleans and text such as 'True' combine logically. When the first operand is text that
        // reads as a whole number, the bitwise branch is taken and the numbers are combined bit by
        // bit.
        if ((ka == ValueKind::Boolean || ka == ValueKind::String) && (kb == ValueKind::Boolean || kb == ValueKind::String)
            && !(intA && ka == ValueKind::String)) {
            bool x = a.toBool(), y = b.toBool();
            return Value(op == Op::And ? x && y : op == Op::Or ? x || y : x != y);
        } else {
            int64_t x = a.toInt64(), y = b.toInt64();
            return intResult(op == Op::And ? x & y : op == Op::Or ? x | y : x ^ y);
        }
    case Op::Shl:
    case Op::Shr: {
        // The shift count is masked to 0..63. Values that fit 32 bits shift as unsigned 32-bit
        // words, so 1 shl 31 gives -2147483648, -8 shr 1 gives 2147483644, and any count of 32 or
        // more gives 0.
        int64_t x = a.toInt64(), y = b.toInt64() & 63;
        if (ka == ValueKind::Integer || (ka != ValueKind::Int64 && x >= INT32_MIN && x <= INT32_MAX)) {
            uint32_t u = uint32_t(x);
            uint32_t r = op == Op::Shl ? (y >= 32 ? 0 : u << y) : (y >= 32 ? 0 : u >> y);
            return Value(int32_t(r));
        }
        uint64_t u = uint64_t(x);
        // Int64 values, and values too wide for 32 bits, shift as unsigned 64-bit words, so shr is
        // a logical shift that brings in zeros from the left.
        return Value(int64_t(op == Op::Shl ? u << y : u >> y));
    }
    default: break;
    }
    throw makeError(QStringLiteral("Invalid variant operation"), "EVariantInvalidOpError");
}

// Returns -1, 0 or 1 for an ordered pair, and 2 for a pair with no order (Null against a non-Null,
// NaN, distinct objects or arrays). Callers treat 2 as "not equal", so <> holds and every ordering
// test fails.
int compareValues(const Value& a, const Value& b)
{
    ValueKind ka = a.kind(), kb = b.kind();
    // Two Nulls compare equal here, which Pascal's = relies on. A Null against anything else is
    // unordered.
    if (ka == ValueKind::Null || kb == ValueKind::Null) return ka == kb ? 0 : 2;
    if (ka == ValueKind::String && kb == ValueKind::String) {
        // QString::compare is case-sensitive and orders by UTF-16 code units, so 'B' < 'a'.
        int c = a.rawString().compare(b.rawString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if ((ka == ValueKind::Array && kb == ValueKind::Object && !b.rawObject())
        || (kb == ValueKind::Array && ka == ValueKind::Object && !a.rawObject())) {
        // A dynamic array against nil: equal when it has no elements.
        const Value& arr = ka == ValueKind::Array ? a : b;
        // A non-empty array against nil is unequal but unordered, so nil <> arr holds and neither
        // < nor > does.
        return arr.rawArray()->items.empty() ? 0 : 2;
    }
    if (ka == ValueKind::Object || kb == ValueKind::Object || ka == ValueKind::Array || kb == ValueKind::Array) {
        // Objects and arrays are equal only when they are the same heap part of the same kind. Any
        // other pair, including two arrays with equal contents, is unordered.
        if (a.heapIdentity() == b.heapIdentity() && ka == kb) return 0;
        return 2;
    }
    // True orders above False: the difference of their 0 and 1 gives -1, 0 or 1.
    if (ka == ValueKind::Boolean && kb == ValueKind::Boolean) return int(a.rawBool()) - int(b.rawBool());
    if (ka == ValueKind::String || kb == ValueKind::String) {
        // Text against a number compares as numbers when the text reads as one, else
        // as text (Empty is "" here).
        double x, y;
        // Empty is kept out of the numeric reading so that Empty against '0' compares as ""
        // against '0' rather than 0 = 0.
        if (a.toDoubleOk(x) && b.toDoubleOk(y) && ka != ValueKind::Empty && kb != ValueKind::Empty)
            return x < y ? -1 : x > y ? 1 : 0;
        int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if ((ka == ValueKind::Integer || ka == ValueKind::Int64) && (kb == ValueKind::Integer || kb == ValueKind::Int64)) {
        // Two whole numbers compare exactly in 64 bits, avoiding the rounding a Double would bring
        // above 2^53.
        int64_t x = a.toInt64(), y = b.toInt64();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    double x = numberOf(a, "="), y = numberOf(b, "=");
    // A NaN on either side makes the pair unordered, which matches C++ where only != holds for
    // NaN.
    if (std::isnan(x) || std::isnan(y)) return 2;
    return x < y ? -1 : x > y ? 1 : 0;
}

bool valuesEqual(const Value& a, const Value& b) { return compareValues(a, b) == 0; }

// {===== Basic operations

// A sum, difference or product of two 32-bit values that left 32 bits: an Int64
// in Pascal, a Double in Basic (VBScript has no 64-bit integer).
static Value wideSum(const Frame* frame, int64_t v)
{
    // A Basic routine gets a Double, and a Pascal routine gets an Int64 that keeps every digit.
    // For example, 2147483647 + 1 gives 2147483648.0 in Basic and Int64 2147483648 in Pascal.
    if (frame->fn->basic) return Value(double(v));
    return Value(v);
}

namespace {

// The numeric subtypes of VBScript in the order in which an operation widens.
enum class VbRank : uint8_t { Byte, Integer, Long, Single, Double, Currency, Date };

// Raises VBScript's error with its own number, so toBasicError does not rewrite it.
[[noreturn]] void vbThrow(int number)
{
    throw ScriptError{rt::vb::errorText(number), QStringLiteral("Exception"), number};
}

// Ranks an operand for widening. Empty and Boolean count as Integer, and text and Int64 as Double.
// Null is handled before this is reached. Arrays, objects and references are a TypeMismatch.
VbRank rankOf(const Value& v)
{
    switch (v.kind()) {
    case ValueKind::Empty:
    case ValueKind::Boolean: return VbRank::Integer;
    case ValueKind::Integer:
        return v.sub() == SubType::Byte ? VbRank::Byte : v.sub() == SubType::Int16 ? VbRank::Integer : VbRank::Long;
    case ValueKind::Double:
        return v.sub() == SubType::Single ? VbRank::Single : v.sub() == SubType::Currency ? VbRank::Currency : VbRank::Double;
    case ValueKind::Date: return VbRank::Date;
    case ValueKind::String:
    case ValueKind::Int64: return VbRank::Double;
    default: vbThrow(rt::vb::TypeMismatch);
    }
}

// The number a Basic operand stands for: text is read as VBScript reads it.
double vbNumberOf(const Value& v)
{
    // Text is read with VBScript's number parser; text that is not a number is a TypeMismatch
    // rather than the Delphi conversion error.
    if (v.isString()) {
        auto d = rt::vb::ParseNumber(v.rawString());
        if (!d) vbThrow(rt::vb::TypeMismatch);
        return *d;
    }
    double d;
    if (!v.toDoubleOk(d)) vbThrow(rt::vb::TypeMismatch);
    return d;
}

// A whole result of rank [r] or wider: Byte, then Integer, then Long, then Double.
Value wholeOfRank(int64_t v, VbRank r)
{
    // Starts at the asked rank and widens as needed. For Byte: 200 stays Byte, 300 becomes
    // Integer, 70000 becomes Long, and 3e9 becomes Double. A Long rank skips the first two tests.
    if (r == VbRank::Byte && v >= 0 && v <= 255) return Value::byte(int32_t(v));
    if (r <= VbRank::Integer && v >= -32768 && v <= 32767) return Value::int16(int32_t(v));
    if (v >= INT32_MIN && v <= INT32_MAX) return Value(int32_t(v));
    return Value(double(v));
}

// A whole operand of \, Mod and the bit operators: reals round half to even, and
// a value beyond Long is Overflow.
int64_t vbWholeOf(const Value& v)
{
    // Integers are already whole and in range. True counts as -1 and False as 0, which makes True
    // And 5 equal 5.
    if (v.kind() == ValueKind::Integer) return v.rawInt();
    if (v.kind() == ValueKind::Boolean) return v.rawBool() ? -1 : 0;
    // nearbyint uses the current rounding mode, which by default rounds half to even: 2.5 gives 2
    // and 3.5 gives 4. The negated range test also sends NaN to Overflow.
    double d = std::nearbyint(vbNumberOf(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0)) vbThrow(rt::vb::Overflow);
    return int64_t(d);
}

VbRank wholeRank(const Value& v)
{
    VbRank r = rankOf(v);
    // Real ranks (Single, Double, Currency, Date) are capped at Long: \, Mod and the bit operators
    // always give whole results.
    return r <= VbRank::Long ? r : VbRank::Long;
}

double currencyOf(double d)
{
    // The negated test raises Overflow for a magnitude at or beyond the bound and for NaN. Values
    // below it are rounded by CCur.
    if (!(std::fabs(d) < 922337203685477.5808)) vbThrow(rt::vb::Overflow);
    return rt::vb::CCur(d);
}

// Null in And and Or: False And Null is False, True Or Null is True; else Null.
bool isFalse(const Value& v) { return (v.kind() == ValueKind::Boolean && !v.rawBool()) || (v.kind() == ValueKind::Integer && v.rawInt() == 0); }
// An Integer -1 counts as True and 0 as False, as Basic's whole-number truth values, for the Null
// rules of And and Or.
bool isTrue(const Value& v) { return (v.kind() == ValueKind::Boolean && v.rawBool()) || (v.kind() == ValueKind::Integer && v.rawInt() == -1); }

} // namespace

// Applies VBScript's arithmetic: results take the widest rank of the two operands and widen
// further when the value does not fit. Concatenation and any operation not listed go to arith.
Value basicArith(Op op, const Value& a, const Value& b)
{
    const ValueKind ka = a.kind(), kb = b.kind();
    if (op == Op::Concat) return arith(op, a, b);
    if (ka == ValueKind::Null || kb == ValueKind::Null) {
        const Value& other = ka == ValueKind::Null ? b : a;
        // The non-Null operand is returned as it is: False And Null gives False, 0 And Null gives
        // 0, True Or Null gives True. Any other case with Null gives Null.
        if (op == Op::And && isFalse(other)) return other;
        if (op == Op::Or && isTrue(other)) return other;
        return Value::null();
    }
    // As in arith, '+' joins only when one side is text and the other is text or Empty. Empty +
    // Empty goes on to give Integer 0.
    if (op == Op::Add && (ka == ValueKind::String || kb == ValueKind::String)
        && (ka == ValueKind::String || ka == ValueKind::Empty) && (kb == ValueKind::String || kb == ValueKind::Empty))
        return Value(a.toString() + b.toString());
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul: {
        // The result starts at the wider rank. Byte 200 + Byte 100 is rank Byte with v = 300 and
        // so gives Integer 300; Integer 30000 + 30000 gives Long 60000.
        VbRank ra = rankOf(a), rb = rankOf(b);
        VbRank r = std::max(ra, rb);
        if (r <= VbRank::Long) {
            int64_t x = vbWholeOf(a), y = vbWholeOf(b);
            int64_t v = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;   // no overflow from 32-bit operands
            return wholeOfRank(v, r);
        }
        double x = vbNumberOf(a), y = vbNumberOf(b);
        double v = op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y;
        // Date - Date gives a Double (days apart), Date + 1 and Date - 1 give a Date, and Date * 2
        // gives a Double.
        if (r == VbRank::Date) {
            // A date moved by a number is a date; the distance of two dates and
            // any product are numbers.
            if (op == Op::Add || (op == Op::Sub && !(ra == VbRank::Date && rb == VbRank::Date))) return Value::date(v);
            return Value(v);
        }
        // Currency with a Single or Double gives a Double. With whole numbers or another Currency
        // it stays Currency, rounded and checked by currencyOf.
        if (r == VbRank::Currency) {
            if (ra == VbRank::Single || ra == VbRank::Double || rb == VbRank::Single || rb == VbRank::Double) return Value(v);
            return Value::currency(currencyOf(v));
        }
        // Integer * Single stays a Single (rounded to float). The checks here send Long * Single,
        // and results past the float range, to a Double.
        if (r == VbRank::Single) {
            // A Long with a Single needs a Double's digits; a Single beyond its range widens.
            if (ra == VbRank::Long || rb == VbRank::Long || !(std::fabs(v) <= 3.4028234663852886e38)) return Value(v);
            return Value::single(v);
        }
        return Value(v);
    }
    case Op::Div: {
        double x = vbNumberOf(a), y = vbNumberOf(b);
        // 0/0 is Overflow and x/0 is DivisionByZero. An ordinary quotient is always a Double, so 6
        // / 3 gives 2.0.
        if (y == 0) vbThrow(x == 0 ? rt::vb::Overflow : rt::vb::DivisionByZero);
        return Value(x / y);
    }
    case Op::IntDiv:
    case Op::Mod: {
        int64_t x = vbWholeOf(a), y = vbWholeOf(b);
        if (y == 0) vbThrow(rt::vb::DivisionByZero);
        int64_t v = op == Op::IntDiv ? x / y : x % y;
        VbRank r = std::max(wholeRank(a), wholeRank(b));
        if (v < INT32_MIN || v > INT32_MAX) vbThrow(rt::vb::Overflow);
        return wholeOfRank(v, r);
    }
    case Op::Pow: {
        double x = vbNumberOf(a), y = vbNumberOf(b);
        // Exponentiation always gives a Double, whatever the operand ranks.
        return Value(std::pow(x, y));
    }
    case Op::And:
    case Op::Or:
    case Op::Xor: {
        // Two Booleans give a Boolean. Non-numeric text such as "True" combines with a Boolean
        // logically too. Any number, including numeric text, makes the operation bitwise.
        if (ka == ValueKind::Boolean && kb == ValueKind::Boolean) {
            bool x = a.rawBool(), y = b.rawBool();
            return Value(op == Op::And ? x && y : op == Op::Or ? x || y : x != y);
        }
        if ((ka == ValueKind::Boolean || ka == ValueKind::String) && (kb == ValueKind::Boolean || kb == ValueKind::String)
            && !(ka == ValueKind::String && rt::vb::ParseNumber(a.rawString()))
            && !(kb == ValueKind::String && rt::vb::ParseNumber(b.rawString()))) {
            bool x = a.toBool(), y = b.toBool();
            return Value(op == Op::And ? x && y : op == Op::Or ? x || y : x != y);
        }
        int64_t x = vbWholeOf(a), y = vbWholeOf(b);
        int64_t v = op == Op::And ? x & y : op == Op::Or ? x | y : x ^ y;
        // Bitwise results take the wider whole rank: 12 And 10 gives 8 (1100 & 1010). True And 5
        // gives -1 & 5 = 5, as a Long.
        return wholeOfRank(v, std::max(wholeRank(a), wholeRank(b)));
    }
    default: break;
    }
    return arith(op, a, b);
}

Value basicNot(const Value& a)
{
    switch (a.kind()) {
    // Not Null is Null, and Not of a Boolean is logical. Text that is not a number is read as a
    // Boolean; numeric text falls through to the bitwise Not below.
    case ValueKind::Null: return Value::null();
    case ValueKind::Boolean: return Value(!a.rawBool());
    case ValueKind::String: {
        const QString& t = a.rawString();
        if (!rt::vb::ParseNumber(t)) return Value(!a.toBool());
        break;
    }
    default: break;
    }
    int64_t x = vbWholeOf(a);
    VbRank r = wholeRank(a);
    // A Byte stays in 8 bits: Not CByte(5) gives 250 rather than -6.
    if (r == VbRank::Byte) return Value::byte(int32_t(~x & 0xFF));
    // Otherwise the complement keeps the operand's whole rank: Not 0 gives Integer -1.
    return wholeOfRank(~x, r);
}

// Compares VBScript-style. litA and litB say whether each operand came from the constant table (a
// literal); text against a number depends on this. The result is -1, 0 or 1, or 2 when Null makes
// the comparison itself Null.
int basicCompare(const Value& a, const Value& b, bool litA, bool litB)
{
    ValueKind ka = a.kind(), kb = b.kind();
    if (ka == ValueKind::Null || kb == ValueKind::Null) return 2;
    auto order = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    auto text = [&](const QString& x, const QString& y) {
        int c = x.compare(y);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    // Objects and arrays compare by identity, as in compareValues.
    if (ka == ValueKind::Object || kb == ValueKind::Object || ka == ValueKind::Array || kb == ValueKind::Array)
        return compareValues(a, b);
    const bool sa = ka == ValueKind::String, sb = kb == ValueKind::String;
    if (sa && sb) return text(a.rawString(), b.rawString());
    // Two Empty values are equal. Empty against text compares as "" further below, and against a
    // number it reads as 0.
    if (ka == ValueKind::Empty && kb == ValueKind::Empty) return 0;
    if (sa || sb) {
        const Value& s = sa ? a : b;
        const Value& o = sa ? b : a;
        const bool sLit = sa ? litA : litB, oLit = sa ? litB : litA;
        int c;   // s against o
        if (o.isEmpty()) {
            // Text against Empty compares the text with "", so any non-empty text is greater.
            c = text(s.rawString(), QString());
        } else if (oLit && !sLit) {
            // A number literal reads the text as a number; text that is no number is greater.
            auto d = rt::vb::ParseNumber(s.rawString());
            // x > 9 with x = "10" parses "10" and compares 10 with 9, giving 1. Text that does not
            // parse counts as greater than the literal number.
            c = d ? order(*d, vbNumberOf(o)) : 1;
        } else if (sLit && !oLit) {
            // A text literal compares with the number's text.
            QString t = o.kind() == ValueKind::Double ? rt::vb::NumberToString(o.rawDouble(), o.sub() == SubType::Single ? 7 : 15)
                        : o.kind() == ValueKind::Date ? rt::vb::DateToString(o.rawDouble())
                        : o.kind() == ValueKind::Boolean ? rt::vb::CStr(o.rawBool())
                                                         : o.toString();
            // "10" > y with y = 9 formats y as "9" and compares the text, "10" < "9", giving -1.
            c = text(s.rawString(), t);
        } else {
            // When neither or both sides are literals, a number is always less than text, whatever
            // the text says.
            c = 1;   // a number is less than a string
        }
        // c was computed with the text on the left. It is negated when the text was the right
        // operand, so the sign follows a against b.
        return sa ? c : -c;
    }
    // Numbers, Booleans, dates and Empty against each other compare as Doubles read by vbNumberOf.
    // A NaN gives the unordered 2.
    double x = vbNumberOf(a), y = vbNumberOf(b);
    if (std::isnan(x) || std::isnan(y)) return 2;
    return order(x, y);
}

static QString oneChar(const Value& v)
{
    // Text gives its first character (empty text stays empty); an Integer is taken as a character
    // code and cut to 16 bits.
    if (v.isString()) return v.rawString().left(1);
    if (v.kind() == ValueKind::Integer) return QString(QChar(char16_t(v.rawInt())));
    return v.toString().left(1);
}

// The ordinal number of a Char (its code), a Boolean (0 or 1) or a whole number.
int64_t ordinalOf(const Value& v)
{
    // Gives the whole number behind an ordinal. A one-character text gives its UTF-16 code ('A'
    // gives 65). Text of any other length raises ERangeError, with a separate message for empty
    // text. Empty gives 0.
    switch (v.kind()) {
    case ValueKind::Integer: return v.rawInt();
    case ValueKind::Int64: return v.rawInt64();
    case ValueKind::Boolean: return v.rawBool() ? 1 : 0;
    case ValueKind::String:
        if (v.rawString().size() != 1)
            throw makeError(v.rawString().isEmpty() ? QStringLiteral("Ord of an empty string")
                                                    : QStringLiteral("Ordinal type expected, found the text '%1'").arg(v.rawString()),
                            "ERangeError");
        return v.rawString()[0].unicode();
    case ValueKind::Empty: return 0;
    default: return v.toInt64();
    }
}

Value convertTo(const Value& v, StoreType t)
{
    switch (t) {
    // Narrow stores wrap like a machine store, keeping the low bits: Byte 300 gives 44, ShortInt
    // 200 gives -56, Word 70000 gives 4464, SmallInt 40000 gives -25536.
    case StoreType::Byte: return Value(int32_t(uint8_t(uint64_t(ordinalOf(v)))));
    case StoreType::ShortInt: return Value(int32_t(int8_t(uint8_t(uint64_t(ordinalOf(v))))));
    case StoreType::Word: return Value(int32_t(uint16_t(uint64_t(ordinalOf(v)))));
    case StoreType::SmallInt: return Value(int32_t(int16_t(uint16_t(uint64_t(ordinalOf(v))))));
    // A Cardinal needs values above 2^31, so it is held as an Int64: -1 stored as Cardinal gives
    // 4294967295.
    case StoreType::Cardinal: return Value(int64_t(uint32_t(uint64_t(ordinalOf(v)))));
    case StoreType::Ordinal: {
        int64_t o = ordinalOf(v);
        // An ordinal wider than 32 bits is kept as an Int64 instead of wrapping.
        return o >= INT32_MIN && o <= INT32_MAX ? Value(int32_t(o)) : Value(o);
    }
    case StoreType::Integer: {
        if (v.kind() == ValueKind::Integer) return v;
        // Keeps only the low 32 bits: 4294967297 gives 1, and 2147483648 gives -2147483648.
        if (v.kind() == ValueKind::Int64) return Value(int32_t(uint32_t(uint64_t(v.rawInt64()))));   // wraps like a 32-bit store
        return Value(int32_t(uint32_t(uint64_t(v.toInt64()))));
    }
    case StoreType::Int64: return Value(int64_t(v.toInt64()));
    case StoreType::Double: return Value(v.kind() == ValueKind::Double ? v.rawDouble() : numberOf(v, ":="));
    // Text is returned as the same value without conversion, so its heap part is shared instead of
    // copied.
    case StoreType::String: return v.isString() ? v : Value(v.toString());
    case StoreType::Char: return Value(oneChar(v));
    case StoreType::Boolean: return Value(v.toBool());
    case StoreType::Date: return Value::date(numberOf(v, ":="));
    default: return v;
    }
}

// {===== Native calls

namespace {
// Presents a call's arguments to a native handler: args points at the caller's registers, so
// SetInputArg writes straight into them. The handler's answer goes to result. self is the object
// the member belongs to, or null for a plain routine.
struct NativeCall final : VirtualMachine {
    Value* args;
    int argc;
    Value* result;
    ScriptObject* self;
    Engine* eng;
    static inline const Value kEmpty{};
    int InputArgCount() const override { return argc; }
    // An index out of range reads the shared Empty value instead of failing, so optional trailing
    // arguments a handler asks for read as Empty.
    const Value& GetInputArg(int i) const override { return i >= 0 && i < argc ? args[i] : kEmpty; }
    void SetInputArg(int i, const Value& v) override
    {
        if (i >= 0 && i < argc) args[i] = v;
    }
    void ReturnOutputArg(const Value& v) override
    {
        // Text routines (StringOfChar, Space, DupeString...) make text as long as asked.
        if (v.isString()) rt::memory::chargeItems(size_t(v.rawString().size()), sizeof(QChar));
        *result = v;
    }
    ScriptObject* CurrentObject() const override { return self; }
    Engine& engine() const override { return *eng; }
};

// A single place where every native handler is entered, for member access, default properties and
// CallNative alike.
void runHandler(const NativeHandler& h, NativeCall& call) { h(call); }

ScriptObject* objectOf(const Value& v, const QString& member)
{
    // A nil object and a non-object both raise EAccessViolation. For a Basic routine,
    // vbErrorNumber turns that into ObjectRequired.
    if (v.kind() != ValueKind::Object || !v.rawObject())
        throw makeError(QStringLiteral("Could not access member '%1': not an object").arg(member), "EAccessViolation");
    return v.rawObject();
}

// What obj.name names in [cls]: a property, else a method; neither when absent.
MemberRef findMember(const ClassRecord* cls, const QString& name)
{
    // Properties win: a class with a property and a method of the same name always resolves to the
    // property.
    if (const PropDef* p = cls->findProp(name)) return {p, nullptr};
    return {nullptr, cls->findMethod(name)};
}

// obj.name read through [m], what the name names in obj's class: a property, else
// a method.
void getMember(Engine& eng, const Value& objv, const QString& name, MemberRef m, Value* args, int argc, Value& out)
{
    // Reads obj.name through a member that has already been resolved. The result is written to out
    // only after the handler returns, so on an error out keeps its old value.
    ScriptObject* obj = objv.rawObject();
    NativeCall call;
    call.args = args;
    call.argc = argc;
    call.self = obj;
    call.eng = &eng;
    Value result;
    call.result = &result;
    Value keep = objv;   // the handler may drop the script's last reference
    if (m.prop) {
        if (!m.prop->getter) throw makeError(QStringLiteral("Property '%1' is write-only").arg(name));
        runHandler(m.prop->getter, call);
    } else if (m.method) {
        // Without varArgs, the count must lie between the required and the full argument count.
        // With argCount 3 and defArgCount 1, 2 or 3 arguments pass and 1 or 4 raise the error.
        if (!m.method->varArgs && (argc < m.method->argCount - m.method->defArgCount || argc > m.method->argCount))
            throw makeError(QStringLiteral("Wrong number of arguments for '%1'").arg(name));
        runHandler(m.method->handler, call);
    } else {
        throw makeError(QStringLiteral("Unknown member '%1' of class '%2'").arg(name, obj->classRecord()->name()));
    }
    out = std::move(result);
}

// obj.name read: a property, else a parameterless method.
void getMember(Engine& eng, const Value& objv, const QString& name, Value* args, int argc, Value& out)
{
    // Looks the member up on every call. VM::memberAt is the cached lookup for instructions.
    ScriptObject* obj = objectOf(objv, name);
    getMember(eng, objv, name, findMember(obj->classRecord(), name), args, argc, out);
}

// obj.name := args[argc - 1] through [p], the property the name names (null: none).
void setMember(Engine& eng, const Value& objv, const QString& name, const PropDef* p, Value* args, int argc)
{
    // The value to store is the last argument; any earlier ones are indexes of an indexed
    // property. Whatever the setter returns is discarded.
    ScriptObject* obj = objv.rawObject();
    if (!p) throw makeError(QStringLiteral("Unknown property '%1' of class '%2'").arg(name, obj->classRecord()->name()));
    if (!p->setter) throw makeError(QStringLiteral("Property '%1' is read-only").arg(name));
    NativeCall call;
    call.args = args;
    call.argc = argc;
    call.self = obj;
    call.eng = &eng;
    Value ignored;
    call.result = &ignored;
    Value keep = objv;
    runHandler(p->setter, call);
}

int64_t checkedIndex(const ArrayPart* arr, const Value& idx)
{
    // Converts a script index into a 0-based position using the array's lower bound. With low 1
    // and 5 items, index 5 gives position 4 and index 0 fails with "Index 0 out of bounds (1..5)".
    // The upper bound is computed in 64 bits so that a low near the 32-bit limit cannot overflow
    // it.
    int64_t i = idx.kind() == ValueKind::Integer ? idx.rawInt() : idx.toInt64();
    int64_t pos = i - arr->low;
    if (pos < 0 || pos >= int64_t(arr->items.size()))
        throw makeError(QStringLiteral("Index %1 out of bounds (%2..%3)")
                            .arg(i)
                            .arg(arr->low)
                            .arg(int64_t(arr->low) + int64_t(arr->items.size()) - 1),
                        "ERangeError");
    return pos;
}

void getIndex(Engine& eng, const Value& container, const Value& idx, Value& out)
{
    // Reads container[idx] for an array, text or object. Any other kind raises
    // EVariantInvalidArgError with the kind's name.
    switch (container.kind()) {
    case ValueKind::Array: {
        const ArrayPart* arr = container.rawArray();
        out = arr->items[size_t(checkedIndex(arr, idx))];
        return;
    }
    case ValueKind::String: {
        const QString& s = container.rawString();
        int64_t i = idx.toInt64();
        // Text is indexed from 1, and each read gives a one-character text: s[1] of 'abc' is 'a'.
        if (i < 1 || i > s.size())
            throw makeError(QStringLiteral("Index %1 out of bounds (1..%2)").arg(i).arg(s.size()), "ERangeError");
        out = Value(QString(s[qsizetype(i - 1)]));
        return;
    }
    case ValueKind::Object: {
        ScriptObject* obj = objectOf(container, QStringLiteral("[]"));
        const PropDef* p = obj->classRecord()->defaultProp();
        if (!p) throw makeError(QStringLiteral("Class '%1' has no default property").arg(obj->classRecord()->name()));
        Value arg = idx;
        // obj[idx] reads the class's default property with the index as its only argument.
        getMember(eng, container, p->name, MemberRef{p, nullptr}, &arg, 1, out);
        return;
    }
    default:
        throw makeError(QStringLiteral("Value of type %1 cannot be indexed").arg(Value::kindName(container.kind())),
                        "EVariantInvalidArgError");
    }
}

void setIndex(Engine& eng, Value& container, const Value& idx, const Value& v)
{
    switch (container.kind()) {
    case ValueKind::Array: {
        ArrayPart* arr = container.rawArray();
        arr->items[size_t(checkedIndex(arr, idx))] = v;
        return;
    }
    case ValueKind::String: {
        // Qt copies the text on write, so other values sharing the old StringPart keep their text.
        // The changed copy then replaces the container's value. Assigning empty text stores
        // character 0.
        QString s = container.rawString();
        int64_t i = idx.toInt64();
        if (i < 1 || i > s.size())
            throw makeError(QStringLiteral("Index %1 out of bounds (1..%2)").arg(i).arg(s.size()), "ERangeError");
        QString c = v.toString();
        s[qsizetype(i - 1)] = c.isEmpty() ? QChar(0) : c[0];
        container = Value(std::move(s));
        return;
    }
    case ValueKind::Object: {
        ScriptObject* obj = objectOf(container, QStringLiteral("[]"));
        const PropDef* p = obj->classRecord()->defaultProp();
        if (!p) throw makeError(QStringLiteral("Class '%1' has no default property").arg(obj->classRecord()->name()));
        // The default property's setter gets the index followed by the value, as an indexed
        // property.
        Value args[2] = {idx, v};
        setMember(eng, container, p->name, p, args, 2);
        return;
    }
    default:
        throw makeError(QStringLiteral("Value of type %1 cannot be indexed").arg(Value::kindName(container.kind())),
                        "EVariantInvalidArgError");
    }
}

} // namespace

// Before an array is allocated, multiplies the element counts of all dimensions and charges the
// memory budget for them. extra is added to each size: ReDim passes upper bounds with extra 1, so
// bounds 9 and 9 give 100 elements. A product that overflows size_t counts as out of memory. Any
// count of zero or less returns without a charge.
void checkArraySize(const Value* sizes, int n, int64_t extra)
{
    size_t total = 1;
    for (int k = 0; k < n; ++k) {
        const int64_t count = sizes[k].toInt64() + extra;
        if (count <= 0) return;   // an empty array; bad bounds are reported where they are used
        if (__builtin_mul_overflow(total, size_t(count), &total)) rt::memory::throwOutOfMemory();
    }
    rt::memory::chargeItems(total, sizeof(Value));
}

namespace {

// Basic ReDim: new upper bounds per dimension, optionally keeping the elements.
Value redim(const Value& old, const Value* bounds, int n, bool keep)
{
    // Each call builds one dimension from its upper bound with lower bound 0. An upper bound of -1
    // gives an empty array, and anything below -1 is "Subscript out of range".
    if (n <= 0) return Value::newArray(0);
    int64_t upper = bounds[0].toInt64();
    if (upper < -1) throw makeError(QStringLiteral("Subscript out of range"), "ERangeError");
    Value arr = Value::newArray(upper + 1, 0);
    // Preserve copies as many old elements as fit into the new length; the rest of the new array
    // stays Empty.
    if (keep && old.isArray()) {
        const auto& src = old.rawArray()->items;
        size_t count = std::min(src.size(), arr.rawArray()->items.size());
        for (size_t i = 0; i < count; ++i) arr.rawArray()->items[i] = src[i];
    }
    // Inner dimensions are rebuilt element by element from each old element. With Preserve, the
    // inner elements are kept as well, up to the new lengths.
    if (n > 1) {
        arr.rawArray()->rows = true;
        for (size_t i = 0; i < arr.rawArray()->items.size(); ++i) {
            Value& el = arr.rawArray()->items[i];
            el = redim(el, bounds + 1, n - 1, keep);
        }
    }
    return arr;
}

// A Basic Dim's array and its inner dimensions: ReDim refuses them, Erase keeps their shape.
void markFixed(Value& arr)
{
    // Marks the array and every nested array, so ReDim on any of them raises ArrayFixed.
    if (!arr.isArray()) return;
    arr.rawArray()->fixed = true;
    for (Value& el : arr.rawArray()->items) markFixed(el);
}

Value defaultOf(StoreType t)
{
    // The value a fresh variable or element of a stored type starts with. A Set starts as an empty
    // array, because sets are held as sorted arrays. Variants and unlisted types start Empty.
    switch (t) {
    case StoreType::Integer:
    case StoreType::Byte:
    case StoreType::ShortInt:
    case StoreType::Word:
    case StoreType::SmallInt: return Value(int32_t(0));
    case StoreType::Cardinal:
    case StoreType::Int64: return Value(int64_t(0));
    case StoreType::Set: return Value::newArray(0);
    case StoreType::Double: return Value(0.0);
    case StoreType::Date: return Value::date(0);
    case StoreType::String:
    case StoreType::Char: return Value(QString());
    case StoreType::Boolean: return Value(false);
    case StoreType::Object: return Value::nil();
    default: return Value();
    }
}

Value copyArray(const Value& v);

// Fills a static array: shape = [elemType, low2, high2, ...] for the inner dimensions.
// An element type given as an array is the prototype of each element (records).
void fillArray(Value& arr, const ArrayPart* shape, size_t dim)
{
    // shape->items[0] is the element type as a number, or a prototype array (a record) that each
    // element copies. Pairs of bounds follow from index 1, and dim points at the next pair. For a
    // [0..1, 0..2] array of Integer, shape is [Integer, 0, 2]: each outer element becomes a
    // three-element array whose elements are set to 0.
    if (!arr.isArray()) return;
    const Value& proto = shape->items[0];
    StoreType elem = proto.isArray() ? StoreType::Variant : StoreType(proto.toInt());
    for (Value& el : arr.rawArray()->items) {
        if (dim + 1 < shape->items.size()) {
            int64_t lo = shape->items[dim].toInt64(), hi = shape->items[dim + 1].toInt64();
            el = Value::newArray(hi - lo + 1, int32_t(lo));
            fillArray(el, shape, dim + 2);
        } else {
            el = proto.isArray() ? copyArray(proto) : defaultOf(elem);
        }
    }
}

// After SetLength: new elements of a typed array take the element type's default;
// new rows of an array of arrays ([levels] deep) are empty arrays. [proto], when
// given, is the prototype record each new element of a record array copies.
void fillEmpty(Value& arr, StoreType t, int levels, const Value* proto)
{
    // Only elements that are still Empty are touched, so the elements a SetLength kept stay as
    // they were. With levels > 0 the call descends one level of arrays of arrays each time.
    if (!arr.isArray()) return;
    for (Value& el : arr.rawArray()->items) {
        if (levels > 0) {
            if (el.isArray()) fillEmpty(el, t, levels - 1, proto);
            else if (el.isEmpty()) el = Value::newArray(0);
        } else if (el.isEmpty() && proto) {
            el = copyArray(*proto);
        } else if (el.isEmpty() && t != StoreType::Variant) {
            el = defaultOf(t);
        }
    }
}

// {===== Sets: ascending lists of ordinal numbers

bool setHas(const std::vector<Value>& items, int64_t x)
{
    // A binary search over members kept in ascending order by setOf. An unsorted array gives wrong
    // answers.
    auto it = std::lower_bound(items.begin(), items.end(), x, [](const Value& a, int64_t b) { return a.toInt64() < b; });
    return it != items.end() && it->toInt64() == x;
}

const std::vector<Value>& setItems(const Value& v)
{
    static const std::vector<Value> kNone;
    if (v.isArray()) return v.rawArray()->items;
    // Empty stands for the empty set, so an unassigned set variable works as [] in every set
    // operation.
    if (v.isEmpty()) return kNone;
    throw makeError(QStringLiteral("Set expected, found %1").arg(Value::kindName(v.kind())), "EVariantInvalidOpError");
}

Value setOf(std::vector<int64_t>&& members)
{
    // Members are sorted and duplicates removed, which setHas's binary search and SetEq's size
    // test depend on. They are stored as Integer values.
    std::sort(members.begin(), members.end());
    members.erase(std::unique(members.begin(), members.end()), members.end());
    Value out = Value::newArray(0);
    auto& items = out.rawArray()->items;
    items.reserve(members.size());
    for (int64_t m : members) items.push_back(Value(int32_t(m)));
    return out;
}

// A set from [count] lo, hi pairs of ordinals (a single member has lo = hi). Set
// members are 0..255, or for sets of Char any code (the compiler checks the types).
Value makeSet(const Value* pairs, int count)
{
    std::vector<int64_t> members;
    for (int i = 0; i < count; ++i) {
        // Each pair is an inclusive range: ['a'..'c', 'x'] gives the pairs (97, 99) and (120,
        // 120), so the set {97, 98, 99, 120}. A pair with lo > hi adds nothing.
        int64_t lo = ordinalOf(pairs[2 * i]), hi = ordinalOf(pairs[2 * i + 1]);
        if (lo < 0 || hi > 65535)
            throw makeError(QStringLiteral("Set member %1 out of range").arg(lo < 0 ? lo : hi), "ERangeError");
        for (int64_t x = lo; x <= hi; ++x) members.push_back(x);
    }
    return setOf(std::move(members));
}

Value setOp(Op op, const Value& a, const Value& b)
{
    // Both operands must be sets (arrays) or Empty. setItems raises for anything else.
    const auto& x = setItems(a);
    const auto& y = setItems(b);
    std::vector<int64_t> out;
    switch (op) {
    case Op::SetEq:
    case Op::SetLe: {
        // Both sets are deduplicated, so equal sizes plus every member of x being in y means the
        // sets are equal. SetLe is the subset test alone.
        if (op == Op::SetEq && x.size() != y.size()) return Value(false);
        for (const Value& m : x)
            if (!setHas(y, m.toInt64())) return Value(false);
        return Value(true);
    }
    case Op::SetUnion:
        for (const Value& m : x) out.push_back(m.toInt64());
        for (const Value& m : y) out.push_back(m.toInt64());
        break;
    case Op::SetDiff:
        for (const Value& m : x)
            if (!setHas(y, m.toInt64())) out.push_back(m.toInt64());
        break;
    default:
        // The default case is the intersection (SetInter): the members of x that y also has.
        for (const Value& m : x)
            if (setHas(y, m.toInt64())) out.push_back(m.toInt64());
        break;
    }
    return setOf(std::move(out));
}

// A copy of [v] down to the innermost array, level by level from a work list:
// nested arrays may be far deeper than the process stack.
Value copyArray(const Value& v)
{
    // Copies arrays at every level. Other elements, such as text and objects, are copied as
    // values, which share their heap parts. The lower bound and the rows mark go with each copy.
    if (!v.isArray()) return v;
    auto shallowCopy = [](const ArrayPart& a) {
        rt::memory::chargeItems(a.items.size(), sizeof(Value));
        Value c = Value::newArray(0, a.low);
        c.rawArray()->items = a.items;
        c.rawArray()->rows = a.rows;
        return c;
    };
    Value out = shallowCopy(*v.rawArray());
    std::vector<ArrayPart*> work{out.rawArray()};
    while (!work.empty()) {
        ArrayPart* a = work.back();
        work.pop_back();
        for (Value& el : a->items) {
            if (!el.isArray()) continue;
            // Replaces the shared inner array with its own copy and queues that copy, so the loop
            // reaches every level without recursion.
            el = shallowCopy(*el.rawArray());
            work.push_back(el.rawArray());
        }
    }
    return out;
}

// The elements of a multi-dimensional array in the order For Each walks them,
// VBScript's storage order: the first index changes fastest (a(0, 0), a(1, 0),
// a(0, 1), ...). Rows of unequal length (Preserve never makes them) are walked
// as far as each goes.
Value flattenRows(const Value& v)
{
    std::vector<size_t> dims;
    // Reads the size of each dimension by following the first element down through the row arrays.
    // Dim a(1, 2) gives dims [2, 3] and 6 elements in all.
    for (const ArrayPart* a = v.rawArray(); a; ) {
        dims.push_back(a->items.size());
        a = a->rows && !a->items.empty() && a->items[0].isArray() ? a->items[0].rawArray() : nullptr;
    }
    size_t total = 1;
    for (size_t d : dims) total *= d;
    Value out = Value::newArray(0);
    auto& items = out.rawArray()->items;
    items.reserve(total);
    std::vector<size_t> idx(dims.size(), 0);
    // idx counts like an odometer with idx[0] changing fastest. For a(1, 2) the order is a(0,0),
    // a(1,0), a(0,1), a(1,1), a(0,2), a(1,2). A position missing from a shorter row is skipped.
    for (size_t k = 0; k < total; ++k) {
        const Value* cur = &v;
        bool ok = true;
        for (size_t d = 0; d < dims.size() && ok; ++d) {
            if (!cur->isArray() || idx[d] >= cur->rawArray()->items.size()) ok = false;
            else cur = &cur->rawArray()->items[idx[d]];
        }
        if (ok) items.push_back(*cur);
        for (size_t d = 0; d < dims.size(); ++d) {
            if (++idx[d] < dims[d]) break;
            idx[d] = 0;
        }
    }
    return out;
}

} // namespace

// Entry points for the rest of the engine to the set and array helpers of the namespace above.
Value makeSetValue(const Value* pairs, int count) { return makeSet(pairs, count); }
Value copyArrayValue(const Value& v) { return copyArray(v); }

// {===== The machine

void VM::StackFree::operator()(Value* p) const { std::free(p); }

VM::VM(Engine& engine) : mEngine(engine)
{
    // calloc hands a block this large out as fresh zero pages from the system: no
    // page is touched before a frame uses it.
    static_assert(std::is_standard_layout_v<Value>);
    // Zero bytes read as an Empty value with no heap part (Empty and None are the first
    // enumerators, and the payload is 0). That lets registers be assigned, and so released,
    // without first being constructed.
    auto* stack = static_cast<Value*>(std::calloc(kStackValues, sizeof(Value)));
    if (!stack) throw std::bad_alloc();
    mStack.reset(stack);
    mStackEnd = stack + kStackValues;
    // mStackTop marks the highest register ever handed to a frame. Only the registers below it can
    // hold heap parts, and the destructor relies on this.
    mStackTop = stack;
    // Every frame a run may have, reserved at once: frames never move, so the
    // dispatch loop may keep pointers to them across calls.
    mFrames.reserve(kMaxFrames);
}

VM::~VM()
{
    // Only the registers below the high-water mark were ever used, so only those can hold a heap
    // part that needs releasing.
    for (Value* v = mStack.get(); v < mStackTop; ++v) v->~Value();
}

// The per-instruction member cache is cleared because its entries point at instructions of the
// previous program.
void VM::setProgram(const Program* program, std::vector<Value>* globals)
{
    mProg = program;
    mGlobals = globals;
    mMemberSites = {};
    // Registers keep what the last run left in them; a reference among those may
    // name a global of the program being replaced. None may outlive it.
    for (Value* v = mStack.get(); v < mStackTop; ++v)
        if (v->isRef()) *v = Value();
}

int VM::currentLine(const Frame& f) const
{
    // Maps pc to the instruction's source line. A pc outside the code is clamped to the first or
    // last instruction, so a frame that is leaving still reports a line.
    if (!f.fn || f.fn->code.empty()) return 0;
    ptrdiff_t i = f.pc - f.fn->code.data();
    if (i < 0) i = 0;
    if (size_t(i) >= f.fn->lines.size()) i = ptrdiff_t(f.fn->lines.size()) - 1;
    return f.fn->lines[size_t(i)];
}

[[noreturn]] static void stackOverflow() { throw makeError(QStringLiteral("Stack overflow"), "EStackOverflow"); }

[[gnu::always_inline]] inline Frame& VM::enterFrame(const Function* fn, Value* base)
{
    // The extra register is the slot below base that receives the result (R[-1]). Exceeding the
    // value stack or the frame limit raises EStackOverflow, which a script can catch.
    Value* top = base + fn->numRegs + 1;
    if (top >= mStackEnd || mFrames.size() >= kMaxFrames) [[unlikely]] stackOverflow();
    if (top > mStackTop) mStackTop = top;
    int link = -1;
    // depth is the nesting level of a routine: 0 for top-level routines, which need no link. For a
    // callee nested one level inside its caller, the loop does not run and the link is the caller.
    // For a sibling at the same depth, one step gives the caller's own link, their common parent.
    // Each further level up adds one step.
    if (fn->depth > 0 && !mFrames.empty()) [[unlikely]] {
        // The static link: the caller itself when it encloses the callee, else the
        // caller's own link followed up to the callee's level.
        link = int(mFrames.size()) - 1;
        int callerDepth = mFrames.back().fn->depth;
        for (int d = callerDepth; d >= fn->depth && link >= 0; --d) link = mFrames[size_t(link)].staticLink;
    }
    Frame& f = mFrames.emplace_back(Frame{fn, fn->code.data(), base, link});
    // The frame trap must be rechecked whenever the frame count changes while the debugger is
    // waiting for a return to some depth.
    if (mTrapDepth) [[unlikely]] refreshFrameTrap();
    return f;
}

inline void VM::leaveFrames(size_t depth)
{
    while (mFrames.size() > depth) mFrames.pop_back();
    if (mTrapDepth) [[unlikely]] refreshFrameTrap();
}

void VM::refreshFrameTrap()
{
    // The trap fires once the frame count drops to mTrapDepth or below (step over, step out). The
    // atomic is written only when the bit changes, so calls and returns do not write to it
    // needlessly.
    bool on = mTrapDepth > 0 && mFrames.size() <= mTrapDepth;
    if (on != ((mTrap.load(std::memory_order_relaxed) & kTrapFrame) != 0)) {
        if (on) mTrap.fetch_or(kTrapFrame, std::memory_order_relaxed);
        else mTrap.fetch_and(uint8_t(~kTrapFrame), std::memory_order_relaxed);
    }
}

void VM::setFrameTrap(size_t depth)
{
    mTrapDepth = depth;
    refreshFrameTrap();
}

Value VM::call(int func, const std::vector<Value>& args)
{
    // Runs one routine of the current program by index from the host. An index out of range raises
    // "No such routine" instead of indexing past the table.
    if (!mProg || func < 0 || size_t(func) >= mProg->functions.size())
        throw makeError(QStringLiteral("No such routine"));
    return callFunction(&mProg->functions[size_t(func)], args, std::nullopt);
}

Value VM::callWatch(const Program& program, int func, int link)
{
    if (func < 0 || size_t(func) >= program.functions.size()) throw makeError(QStringLiteral("No such routine"));
    // Runs a routine of another program, such as a watch expression, against the current frames,
    // using link as its static link to reach a frame's locals. The guard restores the program and
    // clears the member cache on return and on error alike.
    struct Restore {
        VM& vm;
        const Program* prog;
        ~Restore()
        {
            vm.mProg = prog;
            vm.mMemberSites = {};
        }
    } restore{*this, mProg};
    mProg = &program;
    mMemberSites = {};
    return callFunction(&program.functions[size_t(func)], {}, link);
}

Value VM::callFunction(const Function* fn, const std::vector<Value>& args, std::optional<int> link)
{
    // The new run's registers start just past the top frame's registers, so a host call made from
    // inside a native handler does not overwrite the registers of a script that is still running.
    Value* base = mStack.get();
    if (!mFrames.empty()) base = mFrames.back().base + mFrames.back().fn->numRegs;
    // Slot base[0] receives the result; arguments follow.
    if (base + 1 + args.size() + size_t(fn->numRegs) >= mStackEnd)
        throw makeError(QStringLiteral("Stack overflow"), "EStackOverflow");
    base[0] = Value();
    for (size_t i = 0; i < size_t(fn->numRegs); ++i) base[1 + i] = Value();
    // A reference (Value::refTo) stands for the caller's variable of a var parameter: it is passed as it is
    // to a parameter that takes references; one kept in a plain register gets the value (and gives it back below).
    for (size_t i = 0; i < args.size() && int(i) < fn->numParams; ++i) {
        // A reference stays a reference only for a parameter that takes references. Any other
        // parameter gets the referred-to value, converted to the parameter's declared type.
        const bool byRef = i < fn->paramByRef.size() && fn->paramByRef[i];
        base[1 + i] = args[i].isRef() && byRef
                          ? args[i]
                          : convertTo(args[i].isRef() ? args[i].deref() : args[i], fn->locals.size() > i ? fn->locals[i].type : StoreType::Variant);
    }
    size_t entry = mFrames.size();
    // A new run starts with no error location recorded, so handleError records the first failing
    // line of this run.
    mErrRecorded = false;
    // mNesting counts host runs inside script runs (script → native → script). It is limited
    // separately from frames, because each nested run also takes C++ stack.
    if (mNesting >= kMaxNesting) throw makeError(QStringLiteral("Stack overflow"), "EStackOverflow");
    ++mNesting;
    try {
        Frame& f = enterFrame(fn, base + 1);
        if (link) f.staticLink = *link;
        execute(entry);
    } catch (...) {
        // A run-time error or a halt leaves this run: its frames and registers go.
        --mNesting;
        leaveFrames(entry);
        // Registers are cleared on error as on success, so heap parts and references from an
        // abandoned run do not outlive it.
        for (size_t i = 0; i <= size_t(fn->numRegs); ++i) base[i] = Value();
        throw;
    }
    --mNesting;
    // A var parameter that no call of the script hands a variable lives in a plain
    // register; the host's reference (an event's CanClose, Key) still gets its value.
    for (size_t i = 0; i < args.size() && int(i) < fn->numParams; ++i) {
        // A reference passed to a plain register gets the register's final value written back
        // through the reference, so the host sees what the script set. With by-reference
        // parameters the script already wrote through the reference.
        if (!args[i].isRef() || (i < fn->paramByRef.size() && fn->paramByRef[i])) continue;
        Value target = args[i];
        target.deref() = base[1 + i];
    }
    // The result is moved out before the registers are cleared, and the clearing releases
    // everything else the run left behind.
    Value r = std::move(base[0]);
    for (size_t i = 0; i <= size_t(fn->numRegs); ++i) base[i] = Value();
    return r;
}

// The VBScript number of an error the engine raised with a Delphi class, for a
// Basic routine's Err and messages; 0 when VBScript has no counterpart.
static int vbErrorNumber(const ScriptError& e)
{
    const QString& c = e.className;
    // Maps Delphi class names to VBScript numbers by exact string. Text comparison is
    // case-sensitive, so the names must match those that makeError and the runtime use.
    if (c == u"EDivByZero" || c == u"EZeroDivide") return rt::vb::DivisionByZero;
    if (c == u"ERangeError") return rt::vb::SubscriptOutOfRange;
    if (c == u"EVariantTypeCastError" && e.message == u"Invalid use of Null") return rt::vb::InvalidUseOfNull;
    if (c == u"EVariantTypeCastError" || c == u"EVariantInvalidOpError" || c == u"EConvertError")
        return rt::vb::TypeMismatch;
    // 0 / 0 is an overflow in VBScript, not an invalid operation.
    if (c == u"EVariantOverflowError" || c == u"EOverflow" || c == u"EIntOverflow" || c == u"EInvalidOp")
        return rt::vb::Overflow;
    if (c == u"EOutOfMemory") return rt::vb::OutOfMemory;
    if (c == u"EStackOverflow") return rt::vb::OutOfStackSpace;
    // A member of something that is no object (s.Length on a string, Nothing.Name).
    if (c == u"EAccessViolation") return rt::vb::ObjectRequired;
    return 0;
}

// An error raised while a Basic routine ran gets VBScript's number and text;
// Pascal routines keep the Delphi class and text. Returns false when [e] stays.
bool VM::toBasicError(ScriptError& e, size_t entryDepth) const
{
    // The error is left as it is when it already has a number, when no frame of this run remains,
    // or when the innermost frame is a Pascal routine.
    if (e.number != 0 || mFrames.size() <= entryDepth || !mFrames.back().fn->basic) return false;
    int n = vbErrorNumber(e);
    if (n == 0) return false;
    e.number = n;
    e.message = rt::vb::errorText(n);
    return true;
}

// Finds a handler for [e] from the innermost frame outwards, stopping at
// [entryDepth]. Returns true when one was found (the frame's pc then points at it).
bool VM::handleError(const ScriptError& e, size_t entryDepth)
{
    // Records the unit and line of the innermost frame once per error. The outer frames visited
    // later while unwinding must not overwrite the place where the error was raised.
    if (!mErrRecorded && !mFrames.empty()) {
        const Frame& top = mFrames.back();
        mErrUnit = top.fn->unit;
        mErrLine = currentLine(top);
        mErrRecorded = true;
    }
    while (mFrames.size() > entryDepth) {
        Frame& f = mFrames.back();
        // For outer frames, pc still points at their call instruction, so a call inside a try
        // range is covered by that handler.
        int pc = int(f.pc - f.fn->code.data());
        for (const HandlerEntry& h : f.fn->handlers) {
            if (pc >= h.start && pc < h.end) {
                // The script's exception object takes the error's class, or the base Exception
                // class when the engine knows no class by that name. The number rides along for
                // Basic's Err.
                const ClassRecord* cls = mEngine.findClass(e.className);
                if (!cls) cls = mEngine.findClass(QStringLiteral("Exception"));
                auto* obj = new ExceptionObject(cls, e.message);
                obj->number = e.number;
                f.base[h.excReg] = Value(static_cast<ScriptObject*>(obj));
                f.pc = f.fn->code.data() + h.target;
                mErrRecorded = false;
                return true;
            }
        }
        if (f.resumeNext) {
            // Basic: note the error in Err and go on with the next statement.
            mEngine.basicErr() = e;
            // A recorded error always has a nonzero number, so Err.Number tests in the script see
            // that an error happened.
            if (mEngine.basicErr().number == 0) mEngine.basicErr().number = 1000;
            // Moves on to the first instruction after the failing one that starts a statement.
            // When none is left, it stops at the last instruction, the routine's Return.
            size_t i = size_t(pc) + 1;
            while (i < f.fn->stmtStart.size() && !f.fn->stmtStart[i]) ++i;
            if (i >= f.fn->code.size()) i = f.fn->code.size() - 1;   // the final Return
            f.pc = f.fn->code.data() + i;
            mErrRecorded = false;
            return true;
        }
        // With no handler and no On Error Resume Next, the frame is dropped and the search goes on
        // in its caller.
        leaveFrames(mFrames.size() - 1);
    }
    return false;
}

Value& VM::outerSlot(int levels, int reg)
{
    // Follows the static links up levels times to the frame of the enclosing routine. A broken
    // chain or a register beyond that frame raises instead of reading outside its registers.
    int link = int(mFrames.size()) - 1;
    for (int l = 0; l < levels && link >= 0; ++l) link = mFrames[size_t(link)].staticLink;
    if (link < 0 || reg >= mFrames[size_t(link)].fn->numRegs)
        throw makeError(QStringLiteral("Invalid outer variable access"));
    return mFrames[size_t(link)].base[reg];
}

MemberRef VM::memberAt(const Instr* at, const Value& objv, const QString& name)
{
    const ClassRecord* cls = objectOf(objv, name)->classRecord();
    // One slot per instruction address, hashed into a fixed table. A slot answers only for the
    // same instruction and the same class, so a call site that sees several classes looks the
    // member up again. Lookups that find nothing are not cached.
    MemberSite& site = mMemberSites[(reinterpret_cast<uintptr_t>(at) / sizeof(Instr)) % mMemberSites.size()];
    if (site.at == at && site.cls == cls) return site.member;
    MemberRef m = findMember(cls, name);
    if (m.prop || m.method) site = MemberSite{at, cls, m};
    return m;
}

// An operand with kConstBit set names constant K[low 15 bits]; otherwise it names register R[x].
#define RK(x) (((x) & kConstBit) ? K[(x) & 0x7fff] : R[(x)])
#define TW_EQ(a, b) ((a) == (b))
#define TW_NE(a, b) ((a) != (b))
#define TW_LT(a, b) ((a) < (b))
#define TW_LE(a, b) ((a) <= (b))
#define TW_GT(a, b) ((a) > (b))
#define TW_GE(a, b) ((a) >= (b))

void VM::execute(size_t entryDepth)
{
    // The VM's working state is kept in locals (frame, pc, R, K). It has to be reloaded after
    // anything that may push or pop frames or move pc, such as the debugger, errors and returns.
    Frame* frame = &mFrames.back();
    const Instr* pc = frame->pc;
    Value* R = frame->base;
    const Value* K = frame->fn->constants.data();
    std::vector<Value>& G = *mGlobals;
    Engine& eng = mEngine;
    Instr covered{};   // what a Break instruction covers, run in its place
    // The frame this run was entered with: its return ends the run. Frames never
    // move (see the constructor).
    const Frame* const entryFrame = mFrames.data() + entryDepth;

    // A macro, not a lambda: a lambda capturing pc by reference would keep pc in
    // memory instead of a register throughout the dispatch loop.
#define reload()                            \
    do {                                    \
        frame = &mFrames.back();            \
        pc = frame->pc;                     \
        R = frame->base;                    \
        K = frame->fn->constants.data();    \
    } while (0)

    for (;;) {
        // The outer loop exists so that an error with a handler can resume dispatch at the
        // handler's target. Each pass around it re-enters the try block.
        try {
            for (;;) {
                // Threaded dispatch: every handler ends with its own jump to the next
                // handler, which predicts far better than one shared switch jump.
                // The trap test is the one branch a running script pays for the
                // debugger and the execution hook.
                static void* const kLabels[] = {
#define TW_OP_LABEL(name, a, b, c, doc) &&L_##name,
                    TW_OPCODES(TW_OP_LABEL)
#undef TW_OP_LABEL
                    &&L_default,
                };
                const Instr* ip;
#define DISPATCH()                                                                 \
    do {                                                                           \
        if (mTrap) [[unlikely]] goto trapped;                                     \
        ip = pc;                                                                   \
        goto* kLabels[size_t(ip->op)];                                             \
    } while (0)
                DISPATCH();
            // Saves pc for the debugger and the execution hook, which may pause, inspect or change
            // frames. After that the state is reloaded before the instruction at pc runs.
            trapped:
                frame->pc = pc;
                onTrap();
                reload();
                ip = pc;
                // A Break instruction stands in for a breakpoint's real instruction.
                // onBreakCovered gives back that instruction, and it runs from covered.
                if (ip->op == Op::Break) {
                    // The trap has seen this statement already: only the covered
                    // instruction is left to run.
                    covered = onBreakCovered(pc);
                    ip = &covered;
                }
                goto* kLabels[size_t(ip->op)];
                // Handlers with locals that have destructors come here with a plain
                // goto, which runs the destructors; a computed goto would skip them.
            dispatchNext:
                DISPATCH();
                {
                L_Nop: ++pc; DISPATCH();
                // Copies a register, sharing any heap part. Copy assignment retains the new part
                // before releasing the old, so Move R[a] to itself also works.
                L_Move: R[ip->a] = R[ip->b]; ++pc; DISPATCH();
                L_LoadK: R[ip->a] = K[ip->sbx()]; ++pc; DISPATCH();
                L_LoadInt: R[ip->a].setInt(ip->sbx()); ++pc; DISPATCH();
                L_LoadBool: R[ip->a].setBool(ip->b != 0); ++pc; DISPATCH();
                L_LoadEmpty: R[ip->a] = Value(); ++pc; DISPATCH();
                L_LoadNull: R[ip->a] = Value::null(); ++pc; DISPATCH();
                L_LoadNil: R[ip->a] = Value::nil(); ++pc; DISPATCH();
                // The global index is the signed field of the instruction and is not range-checked
                // here.
                L_GetGlobal: R[ip->a] = G[size_t(ip->sbx())]; ++pc; DISPATCH();
                L_SetGlobal: G[size_t(ip->sbx())] = R[ip->a]; ++pc; DISPATCH();
                L_GetOuter:
                L_SetOuter: {
                    // Reads or writes a local of an enclosing routine. b is the number of
                    // static-link levels up and c the register there.
                    Value& slot = outerSlot(ip->b, ip->c);
                    if (ip->op == Op::GetOuter) R[ip->a] = slot;
                    else slot = R[ip->a];
                    ++pc;
                    DISPATCH();
                }
                L_Add: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {
                        int32_t r;
                        // An Integer sum keeps the narrower subtype when it fits: Byte 200 + Byte
                        // 50 stays Byte 250, while Byte 200 + Byte 100 becomes Int16 300. A 32-bit
                        // overflow goes to wideSum.
                        if (!__builtin_add_overflow(x.rawInt(), y.rawInt(), &r)) R[ip->a].setInt(r, fitSub(r, widerSub(x.sub(), y.sub())));
                        else R[ip->a] = wideSum(frame, int64_t(x.rawInt()) + y.rawInt());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double && x.sub() == SubType::None
                               && y.sub() == SubType::None) {
                        R[ip->a].setDouble(x.rawDouble() + y.rawDouble());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Integer && x.sub() == SubType::None) {
                        // Only a Double on the left and an Integer on the right takes this path.
                        // The reverse order goes through arith or basicArith.
                        R[ip->a].setDouble(x.rawDouble() + y.rawInt());
                    } else if (x.kind() == ValueKind::String && y.kind() == ValueKind::String) {
                        // Appends in place only when the destination is the left operand itself
                        // and holds the only reference. Then s := s + t does not copy s.
                        if (&x == &R[ip->a] && R[ip->a].uniqueString()) {
                            // s := s + t appends in place when the text is not shared.
                            rt::memory::chargeItems(size_t(y.rawString().size()), sizeof(QChar));
                            *R[ip->a].uniqueString() += y.rawString();
                        } else {
                            R[ip->a] = joinText(x.rawString(), y.rawString());
                        }
                    } else {
                        // Every other pair (marked numbers, text with numbers, Null, dates)
                        // follows the rules of the routine's dialect.
                        R[ip->a] = frame->fn->basic ? basicArith(Op::Add, x, y) : arith(Op::Add, x, y);
                    }
                    ++pc;
                    DISPATCH();
                }
                // 32-bit integer arithmetic that wraps, one handler each: a shared
                // handler would test the opcode again.
#define TW_WRAPPING(name, generic, expr)                                                     \
    L_##name: {                                                                              \
        const Value& x = RK(ip->b);                                                          \
        const Value& y = RK(ip->c);                                                          \
        if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {              \
            const uint32_t a = uint32_t(x.rawInt()), b = uint32_t(y.rawInt());              \
            R[ip->a].setInt(int32_t(expr));                                                  \
        } else {                                                                             \
            R[ip->a] = convertTo(arith(Op::generic, x, y), StoreType::Integer);              \
        }                                                                                    \
        ++pc;                                                                                \
        DISPATCH();                                                                          \
    }
                // Unsigned 32-bit arithmetic wraps modulo 2^32: 2147483647 + 1 gives -2147483648.
                // Other kinds are computed generally and then wrapped to 32 bits by convertTo.
                TW_WRAPPING(AddInt, Add, a + b)
                TW_WRAPPING(SubInt, Sub, a - b)
                TW_WRAPPING(MulInt, Mul, a * b)
#undef TW_WRAPPING
                L_Sub: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {
                        int32_t r;
                        // Same as Add: the subtype follows the operands while the result fits, and
                        // a 32-bit overflow goes to wideSum.
                        if (!__builtin_sub_overflow(x.rawInt(), y.rawInt(), &r)) R[ip->a].setInt(r, fitSub(r, widerSub(x.sub(), y.sub())));
                        else R[ip->a] = wideSum(frame, int64_t(x.rawInt()) - y.rawInt());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double && x.sub() == SubType::None
                               && y.sub() == SubType::None) {
                        R[ip->a].setDouble(x.rawDouble() - y.rawDouble());
                    } else {
                        R[ip->a] = frame->fn->basic ? basicArith(Op::Sub, x, y) : arith(Op::Sub, x, y);
                    }
                    ++pc;
                    DISPATCH();
                }
                L_Mul: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {
                        int32_t r;
                        // The 64-bit product of two 32-bit values cannot overflow, so wideSum
                        // always gets the exact value.
                        if (!__builtin_mul_overflow(x.rawInt(), y.rawInt(), &r)) R[ip->a].setInt(r, fitSub(r, widerSub(x.sub(), y.sub())));
                        else R[ip->a] = wideSum(frame, int64_t(x.rawInt()) * y.rawInt());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double && x.sub() == SubType::None
                               && y.sub() == SubType::None) {
                        R[ip->a].setDouble(x.rawDouble() * y.rawDouble());
                    } else {
                        R[ip->a] = frame->fn->basic ? basicArith(Op::Mul, x, y) : arith(Op::Mul, x, y);
                    }
                    ++pc;
                    DISPATCH();
                }
                L_Div: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    // Division by zero and every mixed pair leave this path, so the errors come
                    // from arith or basicArith. Integer / Integer gives a Double: 7 / 2 = 3.5.
                    if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double && y.rawDouble() != 0)
                        R[ip->a].setDouble(x.rawDouble() / y.rawDouble());
                    else if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer && y.rawInt() != 0)
                        R[ip->a].setDouble(double(x.rawInt()) / y.rawInt());
                    else
                        R[ip->a] = frame->fn->basic ? basicArith(Op::Div, x, y) : arith(Op::Div, x, y);
                    ++pc;
                    DISPATCH();
                }
#define TW_DIVIDING(name, expr)                                                              \
    L_##name: {                                                                              \
        const Value& x = RK(ip->b);                                                          \
        const Value& y = RK(ip->c);                                                          \
        if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer && y.rawInt() > 0) { \
            /* The result is no larger than x: it fits the wider subtype. */                 \
            const int32_t a = x.rawInt(), b = y.rawInt();                                    \
            if (x.sub() == SubType::None && y.sub() == SubType::None) R[ip->a].setInt(expr);                         \
            else R[ip->a].setInt(expr, widerSub(x.sub(), y.sub()));                          \
        } else {                                                                             \
            R[ip->a] = frame->fn->basic ? basicArith(Op::name, x, y) : arith(Op::name, x, y); \
        }                                                                                    \
        ++pc;                                                                                \
        DISPATCH();                                                                          \
    }
                // Only a positive divisor takes the typed path, so zero divisors and -2147483648 /
                // -1 reach the dialect's own rules.
                TW_DIVIDING(Mod, a % b)
                TW_DIVIDING(IntDiv, a / b)
#undef TW_DIVIDING
                L_Pow:
                L_And:
                L_Or:
                L_Xor:
                L_Shl:
                L_Shr: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    // The Boolean shortcut applies only to And, Or and Xor, which are adjacent in
                    // Op. Pow and the shifts always go to the dialect's routine.
                    if (x.kind() == ValueKind::Boolean && y.kind() == ValueKind::Boolean && ip->op >= Op::And
                        && ip->op <= Op::Xor) {
                        bool a = x.rawBool(), b = y.rawBool();
                        R[ip->a].setBool(ip->op == Op::And ? a && b : ip->op == Op::Or ? a || b : a != b);
                    } else {
                        R[ip->a] = frame->fn->basic ? basicArith(ip->op, x, y) : arith(ip->op, x, y);
                    }
                    ++pc;
                    DISPATCH();
                }
                L_Concat: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    // Two texts join directly. Anything else goes through arith, which formats
                    // numbers and dates as VBScript does.
                    if (x.isString() && y.isString()) {
                        R[ip->a] = joinText(x.rawString(), y.rawString());
                    } else {
                        R[ip->a] = arith(Op::Concat, x, y);
                    }
                    ++pc;
                    DISPATCH();
                }
                // Comparisons, one handler each. [test] applies to two whole
                // numbers, two reals, or the order -1, 0, 1 of any other pair.
#define TW_COMPARE(name, test)                                                               \
    L_##name: {                                                                              \
        const Value& x = RK(ip->b);                                                          \
        const Value& y = RK(ip->c);                                                          \
        int c;                                                                               \
        if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {              \
            R[ip->a].setBool(test(x.rawInt(), y.rawInt()));                                  \
            ++pc;                                                                            \
            DISPATCH();                                                                      \
        }                                                                                    \
        if (!frame->fn->basic) {                                                             \
            c = compareValues(x, y);                                                         \
        } else if ((c = basicCompare(x, y, ip->b & kConstBit, ip->c & kConstBit)) == 2) {    \
            R[ip->a] = Value::null(); /* a comparison with Null is Null */                   \
            ++pc;                                                                            \
            DISPATCH();                                                                      \
        }                                                                                    \
        /* Unordered (2: NaN, Null in Pascal) holds for <> only. */                         \
        R[ip->a].setBool(c == 2 ? Op::name == Op::Ne : test(c, 0));                          \
        ++pc;                                                                                \
        DISPATCH();                                                                          \
    }
                // In Pascal, Null = Null holds and 1 = Null is false (2), while 1 <> Null holds.
                // In Basic any comparison with Null gives Null.
                TW_COMPARE(Eq, TW_EQ)
                TW_COMPARE(Ne, TW_NE)
                TW_COMPARE(Lt, TW_LT)
                TW_COMPARE(Le, TW_LE)
                TW_COMPARE(Gt, TW_GT)
                TW_COMPARE(Ge, TW_GE)
#undef TW_COMPARE
                L_Is: {
                    const Value& x = RK(ip->b);
                    const Value& y = RK(ip->c);
                    // Compares heap parts. Two values without one, such as two nils, both give
                    // nullptr, so nil Is nil is True.
                    R[ip->a].setBool(x.heapIdentity() == y.heapIdentity());
                    ++pc;
                    DISPATCH();
                }
                L_In: {
                    const Value& set = RK(ip->c);
                    // A set that is not an array, such as Empty, contains nothing, so In gives
                    // False without an error.
                    R[ip->a].setBool(set.isArray() && setHas(set.rawArray()->items, ordinalOf(RK(ip->b))));
                    ++pc;
                    DISPATCH();
                }
                L_MakeSet: {
                    // R[b] onwards holds c pairs of lo and hi registers.
                    R[ip->a] = makeSet(&R[ip->b], ip->c);
                    ++pc;
                    DISPATCH();
                }
                L_SetUnion:
                L_SetDiff:
                L_SetInter:
                L_SetEq:
                L_SetLe: {
                    Value r = setOp(ip->op, RK(ip->b), RK(ip->c));
                    R[ip->a] = std::move(r);
                    ++pc;
                    DISPATCH();
                }
                L_AddI64:
                L_SubI64:
                L_MulI64: {
                    // 64-bit operations on ordinals wrap modulo 2^64 through unsigned arithmetic
                    // instead of overflowing.
                    uint64_t x = uint64_t(ordinalOf(RK(ip->b))), y = uint64_t(ordinalOf(RK(ip->c)));
                    uint64_t r = ip->op == Op::AddI64 ? x + y : ip->op == Op::SubI64 ? x - y : x * y;
                    R[ip->a] = Value(int64_t(r));
                    ++pc;
                    DISPATCH();
                }
                L_Not: {
                    const Value& x = RK(ip->b);
                    // In Pascal, text reading 'true' or 'false' in any case is negated logically.
                    // Other values are complemented bit by bit in 64 bits, so not 5 gives -6.
                    if (x.kind() == ValueKind::Boolean) R[ip->a].setBool(!x.rawBool());
                    else if (frame->fn->basic) R[ip->a] = basicNot(x);
                    else if (x.isNull()) R[ip->a] = Value::null();
                    else if (x.kind() == ValueKind::String && (x.rawString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                                               || x.rawString().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0))
                        R[ip->a].setBool(!x.toBool());
                    else R[ip->a] = intResult(~x.toInt64());
                    ++pc;
                    DISPATCH();
                }
                L_Neg: {
                    const Value& x = RK(ip->b);
                    // -2147483648 has no 32-bit negation, so it goes through 0 - x and gives Int64
                    // 2147483648. In Basic the 0 is an Integer, so the result keeps the operand's
                    // rank: -Byte 5 gives Integer -5.
                    if (x.kind() == ValueKind::Integer && x.rawInt() != INT32_MIN && x.sub() == SubType::None) R[ip->a].setInt(-x.rawInt());
                    else if (x.kind() == ValueKind::Double && x.sub() == SubType::None) R[ip->a].setDouble(-x.rawDouble());
                    else if (x.isNull()) R[ip->a] = Value::null();
                    else if (frame->fn->basic) R[ip->a] = basicArith(Op::Sub, Value::int16(0), x);
                    else R[ip->a] = arith(Op::Sub, Value(int32_t(0)), x);
                    ++pc;
                    DISPATCH();
                }
                // Jump offsets count from the instruction after the jump.
                L_Jmp: pc += 1 + ip->sbx(); DISPATCH();
                L_JmpTrue:
                L_JmpFalse: {
                    const Value& x = R[ip->a];
                    bool v;
                    // c marks a short-circuit test: a non-Boolean value goes on without jumping. A
                    // plain test reads Null as False and converts other values with toBool.
                    if (x.kind() == ValueKind::Boolean) v = x.rawBool();
                    else if (ip->c) { ++pc; DISPATCH(); }   // short-circuit test: only a Boolean decides
                    else if (x.isNull()) v = false;
                    else v = x.toBool();
                    if (v == (ip->op == Op::JmpTrue)) pc += 1 + int16_t(ip->b);
                    else ++pc;
                    DISPATCH();
                }
                // Compare and branch: go on past the jump when the test holds,
                // else take it. Unordered reals hold for <> only, as in C++; a
                // Basic comparison with Null holds for none.
#define TW_COMPARE_JUMP(name, cmp, test)                                                     \
    L_##name: {                                                                              \
        const Value& x = RK(ip->a);                                                          \
        const Value& y = RK(ip->b);                                                          \
        bool r;                                                                              \
        if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {              \
            r = test(x.rawInt(), y.rawInt());                                                \
        } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double) {         \
            r = test(x.rawDouble(), y.rawDouble());                                          \
        } else if (!frame->fn->basic) {                                                      \
            const int c = compareValues(x, y);                                               \
            r = c == 2 ? Op::cmp == Op::Ne : test(c, 0);                                     \
        } else {                                                                             \
            const int c = basicCompare(x, y, ip->a & kConstBit, ip->b & kConstBit);          \
            r = c != 2 && test(c, 0);                                                        \
        }                                                                                    \
        pc += r ? 2 : 2 + pc[1].sbx();                                                       \
        DISPATCH();                                                                          \
    }
                // Each test is followed by a jump instruction that holds the offset. pc += 2 skips
                // both, and the offset counts from after the pair. A Basic comparison with Null is
                // false, so the jump is taken.
                TW_COMPARE_JUMP(JmpNotLt, Lt, TW_LT)
                TW_COMPARE_JUMP(JmpNotLe, Le, TW_LE)
                TW_COMPARE_JUMP(JmpNotGt, Gt, TW_GT)
                TW_COMPARE_JUMP(JmpNotGe, Ge, TW_GE)
                TW_COMPARE_JUMP(JmpNotEq, Eq, TW_EQ)
                TW_COMPARE_JUMP(JmpNotNe, Ne, TW_NE)
#undef TW_COMPARE_JUMP
                L_ForPrep: {
                    // The loop uses three registers: counter a, limit b and step b + 1. They are
                    // normalized once here so that ForLoop usually sees three Integers.
                    Value& ctr = R[ip->a];
                    Value& lim = R[ip->b];
                    Value& step = R[ip->b + 1];
                    if (!(ctr.kind() == ValueKind::Integer && lim.kind() == ValueKind::Integer && step.kind() == ValueKind::Integer)) {
                        // Whole numbers stay whole; anything else counts in reals.
                        if (ctr.kind() == ValueKind::Double || lim.kind() == ValueKind::Double || step.kind() == ValueKind::Double
                            || ctr.isString() || lim.isString() || step.isString()) {
                            // One real or text among the three makes all three reals, so 1 to 2.5
                            // counts 1, 2 in Doubles.
                            ctr = Value(ctr.toDouble());
                            lim = Value(lim.toDouble());
                            step = Value(step.toDouble());
                        } else {
                            ctr = intResult(ctr.toInt64());
                            lim = intResult(lim.toInt64());
                            step = intResult(step.toInt64());
                            // Whole values beyond 32 bits make all three reals, because ForLoop's
                            // typed path handles only Integers.
                            if (!(ctr.isInteger() && lim.isInteger() && step.isInteger())) {
                                ctr = Value(ctr.toDouble());
                                lim = Value(lim.toDouble());
                                step = Value(step.toDouble());
                            }
                        }
                    }
                    int c = compareValues(ctr, lim);
                    // A step of 0 counts as upward, so the body runs while counter ≤ limit.
                    // Downward, the c != 2 test stops a NaN counter from running the body.
                    bool up = step.toDouble() >= 0;
                    bool run = up ? (c <= 0) : (c >= 0 && c != 2);
                    if (run) pc += 2;
                    else pc += 2 + pc[1].sbx();
                    DISPATCH();
                }
                L_ForLoop: {
                    Value& ctr = R[ip->a];
                    const Value& lim = R[ip->b];
                    const Value& step = R[ip->b + 1];
                    if (ctr.kind() == ValueKind::Integer && step.kind() == ValueKind::Integer && lim.kind() == ValueKind::Integer) {
                        // The next value is computed in 64 bits, so stepping past 2147483647 is
                        // detected instead of wrapping.
                        int64_t n = int64_t(ctr.rawInt()) + step.rawInt();
                        int32_t s = step.rawInt();
                        // The counter keeps its subtype while the value fits (a Basic Integer stays one).
                        if (s >= 0 ? n <= lim.rawInt() : n >= lim.rawInt()) {
                            // Continuing means jumping back by the offset held in the following
                            // instruction.
                            ctr.setInt(int32_t(n), fitSub(int32_t(n), ctr.sub()));
                            pc += 2 + pc[1].sbx();
                        } else {
                            // On exit the counter holds the first value past the limit when it
                            // fits 32 bits: counter 8, step 2, limit 9 leaves 10. When it does not
                            // fit, it keeps its last value.
                            if (n >= INT32_MIN && n <= INT32_MAX) ctr.setInt(int32_t(n), fitSub(int32_t(n), ctr.sub()));
                            pc += 2;
                        }
                    } else {
                        // Mixed or real counters step by the dialect's own addition and test
                        // against the limit as ForPrep does.
                        ctr = frame->fn->basic ? basicArith(Op::Add, ctr, step) : arith(Op::Add, ctr, step);
                        int c = compareValues(ctr, lim);
                        bool up = step.toDouble() >= 0;
                        if (up ? (c <= 0) : (c >= 0 && c != 2)) pc += 2 + pc[1].sbx();
                        else pc += 2;
                    }
                    DISPATCH();
                }
                L_EachPrep: {
                    Value& coll = R[ip->a];
                    if (coll.isObject()) {
                        // A native list: walk its items through Count and the default property.
                        Value count;
                        // An object is walked as a native list: its count is read once, each item
                        // is read through the default property from 0 to count - 1, and the loop
                        // then walks this snapshot array.
                        getMember(eng, coll, QStringLiteral("count"), nullptr, 0, count);
                        int64_t n = count.toInt64();
                        Value arr = Value::newArray(n);
                        for (int64_t k = 0; k < n; ++k) {
                            Value idx{int32_t(k)};
                            getIndex(eng, coll, idx, arr.rawArray()->items[size_t(k)]);
                        }
                        coll = arr;
                    } else if (!coll.isArray()) {
                        throw makeError(QStringLiteral("Object not a collection"), "EVariantInvalidArgError");
                    } else if (coll.rawArray()->rows) {
                        coll = flattenRows(coll);
                    }
                    // R[a + 1] holds the next position. EachLoop reads it as a 32-bit Integer.
                    R[ip->a + 1].setInt(0);
                    ++pc;
                    DISPATCH();
                }
                L_EachLoop: {
                    const Value& coll = R[ip->a];
                    Value& pos = R[ip->a + 1];
                    int32_t k = pos.rawInt();
                    if (!coll.isArray()) throw makeError(QStringLiteral("Object not a collection"), "EVariantInvalidArgError");
                    // The position is read as unsigned, so only 0 up to the size - 1 yields an
                    // element. Past the end, the jump in the following instruction leaves the
                    // loop.
                    if (size_t(k) < coll.rawArray()->items.size()) {
                        R[ip->b] = coll.rawArray()->items[size_t(k)];
                        pos.setInt(k + 1);
                        pc += 2;
                    } else {
                        pc += 2 + pc[1].sbx();
                    }
                    DISPATCH();
                }
                L_Call: {
                    // No argument check is made here. The caller has already placed the arguments
                    // from R[a + 1] on, which become the callee's first registers, and R[a]
                    // becomes its result slot (R[-1]).
                    const Function* fn = &mProg->functions[ip->b];
                    frame->pc = pc;
                    frame = &enterFrame(fn, R + ip->a + 1);
                    pc = frame->pc;
                    R = frame->base;
                    K = fn->constants.data();
                    DISPATCH();
                }
                L_Return: {
                    const Function* fn = frame->fn;
                    // R[-1] is the caller's R[a], the register the Call named.
                    if (fn->resultReg >= 0) R[-1] = std::move(R[fn->resultReg]);
                    // Release locals and temporaries beyond the parameters (the caller
                    // copies back by-reference parameters and reuses the registers).
                    Value* const params = R + fn->numParams;
                    Value* const end = R + fn->numRegs;
                    for (Value* v = params; v < end; ++v)
                        if (v->isHeap()) *v = Value();
                    // The parameters are kept for the caller to read back. Only references among
                    // them are dropped.
                    for (Value* v = R; v < params; ++v)
                        if (v->isRef()) *v = Value();   // the caller's variables, no longer needed
                    mFrames.pop_back();
                    if (mTrapDepth) [[unlikely]] refreshFrameTrap();
                    // frame still holds the popped frame's address. Frames never move, so
                    // comparing it with entryFrame tells whether the run's own first frame just
                    // returned. The pointer is not used for anything else.
                    if (frame == entryFrame) return;
                    reload();
                    ++pc;
                    DISPATCH();
                }
                L_CallNative: {
                    const NativeSite& site = mProg->natives[ip->b];
                    frame->pc = pc;
                    NativeCall call;
                    call.args = R + ip->a + 1;
                    call.argc = ip->c;
                    Value result;
                    call.result = &result;
                    call.self = site.self;
                    call.eng = &eng;
                    if (site.method && !site.method->varArgs
                        && (ip->c < site.method->argCount - site.method->defArgCount || ip->c > site.method->argCount))
                        throw vbScriptError(rt::vb::WrongArgumentCount);   // only Basic compiles such a call
                    if (site.method) runHandler(site.method->handler, call);
                    else if (site.prop) runHandler(site.propWrite ? site.prop->setter : site.prop->getter, call);
                    R[ip->a] = std::move(result);
                    frame = &mFrames.back();   // a handler may have run script code (and grown the frame list)
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_CallMethod: {
                    frame->pc = pc;
                    // A copy of the object keeps it alive while its handler runs, because R[a] is
                    // overwritten with the result.
                    Value obj = R[ip->a];
                    Value out;
                    const QString& name = K[ip->b].rawString();
                    getMember(eng, obj, name, memberAt(pc, obj, name), R + ip->a + 1, ip->c, out);
                    R[ip->a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_GetProp: {
                    frame->pc = pc;
                    Value out;
                    const QString& name = K[ip->c].rawString();
                    getMember(eng, R[ip->b], name, memberAt(pc, R[ip->b], name), nullptr, 0, out);
                    R[ip->a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_SetProp: {
                    frame->pc = pc;
                    Value v = RK(ip->c);
                    const QString& name = K[ip->b].rawString();
                    // A missing property gives a null PropDef, and setMember raises "Unknown
                    // property".
                    setMember(eng, R[ip->a], name, memberAt(pc, R[ip->a], name).prop, &v, 1);
                    frame = &mFrames.back();
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_GetPropIdx: {
                    frame->pc = pc;
                    Value obj = R[ip->a];
                    Value out;
                    const QString& name = K[ip->b].rawString();
                    getMember(eng, obj, name, memberAt(pc, obj, name), R + ip->a + 1, ip->c, out);
                    R[ip->a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_SetPropIdx: {
                    frame->pc = pc;
                    Value obj = R[ip->a];
                    const QString& name = K[ip->b].rawString();
                    // The c indexes come first, then the value: c + 1 arguments from R[a + 1].
                    setMember(eng, obj, name, memberAt(pc, obj, name).prop, R + ip->a + 1, ip->c + 1);
                    frame = &mFrames.back();
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_GetIndex: {
                    const Value& c = R[ip->b];
                    const Value& x = RK(ip->c);
                    // An Integer index within bounds reads the array directly. Everything else,
                    // including index errors, goes through getIndex.
                    if (c.kind() == ValueKind::Array && x.kind() == ValueKind::Integer) {
                        const ArrayPart* arr = c.rawArray();
                        int64_t p = int64_t(x.rawInt()) - arr->low;
                        if (p >= 0 && p < int64_t(arr->items.size())) {
                            R[ip->a] = arr->items[size_t(p)];
                            ++pc;
                            DISPATCH();
                        }
                    }
                    frame->pc = pc;
                    Value out;
                    getIndex(eng, c, x, out);
                    R[ip->a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_SetIndex: {
                    frame->pc = pc;
                    // Writes into the register's value in place. A string container is replaced by
                    // a changed copy.
                    setIndex(eng, R[ip->a], RK(ip->b), RK(ip->c));
                    frame = &mFrames.back();
                    ++pc;
                    DISPATCH();
                }
                L_Conv: {
                    Value& v = R[ip->a];
                    StoreType t = StoreType(ip->b);
                    // Skips conversion when the value already has the target kind, so a String
                    // store keeps sharing its text.
                    bool same = (t == StoreType::Integer && v.kind() == ValueKind::Integer)
                                || (t == StoreType::Double && v.kind() == ValueKind::Double)
                                || (t == StoreType::String && v.kind() == ValueKind::String);
                    if (!same) v = convertTo(v, t);
                    ++pc;
                    DISPATCH();
                }
                L_NewArray: {
                    int64_t lo = RK(ip->b).toInt64(), hi = RK(ip->c).toInt64();
                    // The lower bound must fit 32 bits because ArrayPart keeps it in 32 bits. The
                    // element count is hi - lo + 1.
                    if (lo < INT32_MIN || lo > INT32_MAX) throw makeError(QStringLiteral("Invalid array bounds"), "ERangeError");
                    R[ip->a] = Value::newArray(hi - lo + 1, int32_t(lo));
                    ++pc;
                    DISPATCH();
                }
                L_FillArray: fillArray(R[ip->a], K[ip->c].rawArray(), 1); ++pc; DISPATCH();
                L_FillEmpty:
                    // c packs two fields: the low 4 bits are the array-of-arrays depth, and the
                    // upper bits are a constant index plus one of the prototype record, with 0
                    // meaning none. For example, c = 0x32 gives depth 2 and prototype K[2].
                    fillEmpty(R[ip->a], StoreType(ip->b), ip->c & 15, (ip->c >> 4) ? &K[(ip->c >> 4) - 1] : nullptr);
                    ++pc;
                    DISPATCH();
                L_ReDim:
                L_ReDimKeep: {
                    // c holds the dimension count together with the kFixedArray flag. The bounds
                    // registers start at R[b].
                    const int n = ip->c & ~kFixedArray;
                    checkArraySize(R + ip->b, n, 1);
                    // A Dim with bounds builds the array afresh and marks it fixed. A later ReDim
                    // on it raises ArrayFixed.
                    if (ip->c & kFixedArray) {
                        R[ip->a] = redim(R[ip->a], R + ip->b, n, false);
                        markFixed(R[ip->a]);
                    } else {
                        if (R[ip->a].isArray() && R[ip->a].rawArray()->fixed) {
                            frame->pc = pc;
                            throw vbScriptError(rt::vb::ArrayFixed);
                        }
                        R[ip->a] = redim(R[ip->a], R + ip->b, n, ip->op == Op::ReDimKeep);
                    }
                    ++pc;
                    DISPATCH();
                }
                L_CopyArray: {
                    const Value& src = R[ip->b];
                    // Mode 0 is a deep copy of the array.
                    if (ip->c == 0) {
                        R[ip->a] = copyArray(src);
                    } else if (ip->c == 3) {
                        // A var open array's elements back into the caller's static array.
                        Value& dst = R[ip->a];
                        if (dst.isArray() && src.isArray()) {
                            auto& to = dst.rawArray()->items;
                            const auto& from = src.rawArray()->items;
                            // Mode 3 copies element by element into the existing array, so every
                            // other holder of that array sees the new values. It stops at the
                            // shorter of the two arrays.
                            for (size_t k = 0; k < to.size() && k < from.size(); ++k) to[k] = from[k];
                        }
                    } else if (src.isArray() && (ip->c == 1 || src.rawArray()->low != 0)) {
                        // An open-array parameter counts from 0 whatever the caller's bounds.
                        Value c = copyArray(src);
                        // Mode 1, or any array with a nonzero lower bound, gets its own copy based
                        // at 0. Other cases share the array unchanged.
                        c.rawArray()->low = 0;
                        R[ip->a] = std::move(c);
                    } else if (ip->a != ip->b) {
                        R[ip->a] = src;
                    }
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                // Makes R[a] a reference to a register, a global or an outer local, for a
                // by-reference argument. refTo passes on an existing reference instead of nesting
                // one.
                L_RefReg: R[ip->a] = Value::refTo(R[ip->b]); ++pc; DISPATCH();
                L_RefGlobal: R[ip->a] = Value::refTo(G[size_t(ip->sbx())]); ++pc; DISPATCH();
                L_RefOuter: R[ip->a] = Value::refTo(outerSlot(ip->b, ip->c)); ++pc; DISPATCH();
                L_RefIndex: {
                    const Value& c = R[ip->b];
                    const Value& x = RK(ip->c);
                    frame->pc = pc;
                    if (c.isArray()) {
                        // The element chosen now, whatever the callee does to the index
                        // variable; the reference keeps the array alive.
                        R[ip->a] = Value::refToElement(c.rawArray(), checkedIndex(c.rawArray(), x));
                    } else {
                        // A string character or an object's default property has no
                        // variable of its own: the callee gets the value.
                        Value out;
                        getIndex(eng, c, x, out);
                        R[ip->a] = std::move(out);
                        frame = &mFrames.back();
                    }
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                L_GetRef: {
                    const Value& r = R[ip->b];
                    if (!r.isRef()) {
                        if (ip->a != ip->b) R[ip->a] = r;
                        ++pc;
                        DISPATCH();
                    }
                    // Without a reference the value is copied as it is. With one, dereferencing
                    // raises when the element has been removed from the array.
                    Value v = r.deref();   // a copy first: R[a] may hold the last hold on the array
                    R[ip->a] = std::move(v);
                    ++pc;
                    goto dispatchNext;   // leaves the scope of locals with destructors
                }
                // Writes through the reference in R[a] into the variable it names. A register
                // without a reference is written directly.
                L_SetRef: R[ip->a].deref() = R[ip->b]; ++pc; DISPATCH();
                L_Raise: {
                    frame->pc = pc;
                    const Value& x = R[ip->a];
                    if (x.isObject() && x.rawObject()) {
                        ScriptObject* o = x.rawObject();
                        // A script exception object is raised with its own message, class name and
                        // number. Any other value raises its text as the message.
                        if (auto* ex = dynamic_cast<ExceptionObject*>(o)) {
                            ScriptError e{ex->message, o->classRecord()->name(), ex->number};
                            throw e;
                        }
                        throw makeError(QStringLiteral("Raised object is not an exception"));
                    }
                    throw makeError(x.toString());
                }
                L_Reraise: {
                    frame->pc = pc;
                    const Value& x = R[ip->a];
                    if (x.isObject() && x.rawObject()) {
                        // Raises the handled exception again. A register that holds no exception
                        // object raises a plain "Exception".
                        if (auto* ex = dynamic_cast<ExceptionObject*>(x.rawObject())) {
                            ScriptError e{ex->message, x.rawObject()->classRecord()->name(), ex->number};
                            throw e;
                        }
                    }
                    throw makeError(QStringLiteral("Exception"));
                }
                L_ExcIs: {
                    const Value& x = R[ip->b];
                    bool r = false;
                    if (x.isObject() && x.rawObject()) {
                        const QString& want = K[ip->c].rawString();
                        // Walks the class and all its parents, comparing names without regard to
                        // case, so an EZeroDivide object matches an except clause for any of its
                        // ancestors.
                        for (const ClassRecord* c = x.rawObject()->classRecord(); c; c = c->parent())
                            if (c->name().compare(want, Qt::CaseInsensitive) == 0) r = true;
                    }
                    R[ip->a].setBool(r);
                    ++pc;
                    DISPATCH();
                }
                L_OnError:
                    // A nonzero a switches Resume Next on for this frame. On Error GoTo 0 switches
                    // it off and clears Err.
                    frame->resumeNext = ip->a != 0;
                    if (!frame->resumeNext) eng.basicErr() = ScriptError{QString(), QString(), 0};
                    ++pc;
                    DISPATCH();
                L_Halt:
                    // Halt drops the frames this run entered and returns to the host without an
                    // error.
                    leaveFrames(entryDepth);
                    return;
                L_Break:
                    frame->pc = pc;
                    // onBreak handles the breakpoint and returns the instruction it covers. The
                    // state is reloaded because the debugger may have changed it.
                    covered = onBreak(pc);
                    reload();
                    ip = &covered;
                    goto* kLabels[size_t(ip->op)];
                L_default:
                    throw makeError(QStringLiteral("Invalid instruction"));
                }
            }
        } catch (const HaltSignal&) {
            // A halt passes through untouched: no handler or On Error may catch it.
            throw;
        } catch (...) {
            // Nested runs unwind their own frames before rethrowing: the top frame
            // is the one whose instruction failed.
            ScriptError e = currentScriptError();
            // Records where the innermost frame of this run failed, so the handler search tests
            // the right range.
            if (mFrames.size() > entryDepth) mFrames.back().pc = pc;
            toBasicError(e, entryDepth);
            // With no handler in this run, the error goes out to callFunction, which clears the
            // run's frames and registers. With a handler, dispatch resumes at its target.
            if (!handleError(e, entryDepth)) throw e;
            reload();
        }
    }
#undef reload
#undef DISPATCH
#undef TW_EQ
#undef TW_NE
#undef TW_LT
#undef TW_LE
#undef TW_GT
#undef TW_GE
}

} // namespace tw::script
