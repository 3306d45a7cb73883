// Value conversions with the variant rules common to both dialects.
#include "value.h"
#include "library.h"
#include "rt/memorybudget.h"
#include "rt/pascal.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace tw::script {

Value::Value(ScriptObject* obj) noexcept : mKind(ValueKind::Object)
{
    mU.p = obj;   // the caller hands over one reference (or nil)
}

Value Value::newArray(int64_t count, int32_t low)
{
    if (count < 0) count = 0;
    // An array beyond this many elements cannot be met on any machine we run on;
    // refusing it early gives a clean run-time error instead of bad_alloc midway.
    if (count > (int64_t(1) << 31))
        throw ScriptError{QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory")};
    rt::memory::chargeItems(size_t(count), sizeof(Value));
    auto* a = new ArrayPart;
    a->items.resize(size_t(count));
    a->low = low;
    return Value(a);
}

ArrayPart::~ArrayPart() = default;

namespace {

// Arrays nest (a = Array(a) in a loop builds one as deep as the loop is long), and
// freeing one frees the arrays it holds. Those wait on a list and the outermost
// call frees them one after the other, instead of recursing once per level.
thread_local ArrayPart* tArraysToFree = nullptr;
thread_local bool tFreeingArrays = false;

void freeArray(ArrayPart* a) noexcept
{
    a->nextToFree = tArraysToFree;
    tArraysToFree = a;
    if (tFreeingArrays) return;
    tFreeingArrays = true;
    while (ArrayPart* next = tArraysToFree) {
        tArraysToFree = next->nextToFree;
        delete next;
    }
    tFreeingArrays = false;
}

} // namespace

namespace {

// Blocks of text parts given back, for the next text value to take. The list
// keeps a few thousand: enough for any loop's temporaries, and a million texts
// freed at once go back to the heap. A thread's list goes back when it ends.
// Builds with the address sanitizer go to the heap every time, so that it sees
// each use of a freed part.
struct FreeBlock {
    FreeBlock* next;
};
struct FreeStringParts {
    FreeBlock* head = nullptr;
    int count = 0;
    ~FreeStringParts()
    {
        while (FreeBlock* b = head) {
            head = b->next;
            ::operator delete(b);
        }
    }
};
#if defined(__SANITIZE_ADDRESS__)
constexpr int kMaxFreeStringParts = 0;
#else
constexpr int kMaxFreeStringParts = 4096;
#endif
thread_local FreeStringParts tFreeStringParts;

} // namespace

void* StringPart::operator new(size_t size)
{
    FreeStringParts& list = tFreeStringParts;
    if (FreeBlock* b = list.head) {
        list.head = b->next;
        --list.count;
        return b;
    }
    return ::operator new(size);
}

void StringPart::operator delete(void* block) noexcept
{
    FreeStringParts& list = tFreeStringParts;
    if (list.count < kMaxFreeStringParts) {
        auto* b = static_cast<FreeBlock*>(block);
        b->next = list.head;
        list.head = b;
        ++list.count;
        return;
    }
    ::operator delete(block);
}

RefPart::~RefPart()
{
    if (array && --array->refs == 0) freeArray(array);
}

Value Value::refTo(Value& target)
{
    if (target.isRef()) return target;
    auto* r = new RefPart;
    r->slot = &target;
    return Value(r);
}

Value Value::refToElement(ArrayPart* arr, int64_t pos)
{
    auto* r = new RefPart;
    arr->refs++;
    r->array = arr;
    r->pos = pos;
    return Value(r);
}

Value& Value::deref()
{
    if (mKind != ValueKind::Ref) return *this;
    RefPart* r = rawRef();
    if (r->slot) return *r->slot;
    if (r->pos < 0 || r->pos >= int64_t(r->array->items.size()))
        throw ScriptError{QStringLiteral("Index %1 out of bounds (%2..%3)")
                              .arg(r->pos + r->array->low)
                              .arg(r->array->low)
                              .arg(int64_t(r->array->low) + int64_t(r->array->items.size()) - 1),
                          QStringLiteral("ERangeError")};
    return r->array->items[size_t(r->pos)];
}

void Value::destroy() noexcept
{
    if (mKind == ValueKind::Array) freeArray(static_cast<ArrayPart*>(mU.p));
    else if (mKind == ValueKind::String) delete static_cast<StringPart*>(mU.p);
    else delete mU.p;
    mKind = ValueKind::Empty;
}

QString Value::kindName(ValueKind k)
{
    switch (k) {
    case ValueKind::Empty: return QStringLiteral("Empty");
    case ValueKind::Null: return QStringLiteral("Null");
    case ValueKind::Boolean: return QStringLiteral("Boolean");
    case ValueKind::Integer: return QStringLiteral("Integer");
    case ValueKind::Int64: return QStringLiteral("Int64");
    case ValueKind::Double: return QStringLiteral("Double");
    case ValueKind::String: return QStringLiteral("String");
    case ValueKind::Date: return QStringLiteral("Date");
    case ValueKind::Array: return QStringLiteral("Array");
    case ValueKind::Object: return QStringLiteral("Object");
    case ValueKind::Ref: return QStringLiteral("Reference");
    }
    return QStringLiteral("Unknown");
}

static ScriptError convertError(ValueKind from, const char* to)
{
    return ScriptError{QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                           .arg(Value::kindName(from), QLatin1String(to)),
                       QStringLiteral("EVariantTypeCastError")};
}

QString Value::toString() const
{
    switch (mKind) {
    case ValueKind::Empty:
    case ValueKind::Null: return QString();
    case ValueKind::Boolean: return mU.b ? QStringLiteral("True") : QStringLiteral("False");
    case ValueKind::Integer: return QString::number(mU.i);
    case ValueKind::Int64: return QString::number(mU.l);
    case ValueKind::Double: return rt::FloatToStr(mU.d);
    case ValueKind::String: return rawString();
    case ValueKind::Date: return rt::DateTimeToStr(mU.d);
    case ValueKind::Array: throw convertError(mKind, "String");
    case ValueKind::Object:
    case ValueKind::Ref: throw convertError(mKind, "String");
    }
    return QString();
}

// Reads text as a number: surrounding blanks allowed, "." as the decimal point, or
// the locale's separator; "$FF" and "&HFF" hexadecimal.
static bool parseNumber(const QString& text, double& out)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    if (t.startsWith(u'$') || t.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        qlonglong v = t.mid(t.startsWith(u'$') ? 1 : 2).toLongLong(&ok, 16);
        if (ok) out = double(v);
        return ok;
    }
    // QString::toDouble accepts "inf"/"nan", which no script runtime reads as numbers.
    for (QChar c : t)
        if (c.isLetter() && c != u'e' && c != u'E') return false;
    out = t.toDouble(&ok);
    if (ok) return true;
    out = QLocale::system().toDouble(t, &ok);
    return ok;
}

bool Value::toDoubleOk(double& out) const
{
    switch (mKind) {
    case ValueKind::Empty: out = 0; return true;
    case ValueKind::Boolean: out = mU.b ? -1 : 0; return true;
    case ValueKind::Integer: out = mU.i; return true;
    case ValueKind::Int64: out = double(mU.l); return true;
    case ValueKind::Double:
    case ValueKind::Date: out = mU.d; return true;
    case ValueKind::String: return parseNumber(rawString(), out);
    default: return false;
    }
}

double Value::toDouble() const
{
    double d;
    if (!toDoubleOk(d)) throw convertError(mKind, "Double");
    return d;
}

// Rounds half to even, the rule of every real-to-whole conversion of the runtime.
static double roundEven(double d)
{
    return std::nearbyint(d);   // the default rounding mode is to nearest, ties to even
}

int64_t Value::toInt64() const
{
    switch (mKind) {
    case ValueKind::Empty: return 0;
    case ValueKind::Boolean: return mU.b ? -1 : 0;
    case ValueKind::Integer: return mU.i;
    case ValueKind::Int64: return mU.l;
    case ValueKind::Double:
    case ValueKind::Date: {
        double r = roundEven(mU.d);
        if (!(r >= -9.2233720368547758e18 && r < 9.2233720368547758e18))
            throw ScriptError{QStringLiteral("Overflow while converting variant of type (Double) into type (Int64)"),
                              QStringLiteral("EVariantOverflowError")};
        return int64_t(r);
    }
    case ValueKind::String: {
        const QString& s = rawString();
        bool ok = false;
        qlonglong v = s.trimmed().toLongLong(&ok);
        if (ok) return v;
        double d;
        if (!parseNumber(s, d)) throw convertError(mKind, "Int64");
        return Value(d).toInt64();
    }
    default: throw convertError(mKind, "Int64");
    }
}

int32_t Value::toInt() const
{
    if (mKind == ValueKind::Integer) return mU.i;
    int64_t v = toInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        throw ScriptError{QStringLiteral("Overflow while converting variant of type (%1) into type (Integer)")
                              .arg(kindName(mKind)),
                          QStringLiteral("EVariantOverflowError")};
    return int32_t(v);
}

bool Value::toBool() const
{
    switch (mKind) {
    case ValueKind::Empty: return false;
    case ValueKind::Boolean: return mU.b;
    case ValueKind::Integer: return mU.i != 0;
    case ValueKind::Int64: return mU.l != 0;
    case ValueKind::Double:
    case ValueKind::Date: return mU.d != 0;
    case ValueKind::String: {
        const QString t = rawString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
        double d;
        if (parseNumber(t, d)) return d != 0;
        throw convertError(mKind, "Boolean");
    }
    default: throw convertError(mKind, "Boolean");
    }
}

} // namespace tw::script
