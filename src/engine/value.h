// The script value: a 16-byte variant shared by both dialects, the VM, the native
// libraries and the host. Scalars live inline; text, arrays and objects live in
// reference-counted heap parts so that copying a value never copies its payload.
//
// The engine runs on one thread, so the reference counts are plain integers: an
// atomic increment on every register move would cost more than the move itself.
#pragma once

#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

namespace tw::script {

// ORDER KIND: the VM's typed fast paths and the conversion tables index by this order.
enum class ValueKind : uint8_t {
    Empty,   // never assigned (a fresh variant)
    Null,    // the explicit "no value"
    Boolean,
    Integer, // 32-bit signed
    Int64,
    Double,
    Date,    // days since 1899-12-30 as a double, the time as the fraction
    String,  // QString, UTF-16 (String, Array and Object, the heap kinds, come last)
    Array,
    Object,  // a reference to a native or script object, or nil
    Ref,     // a by-reference parameter's variable (RefPart); never a script-visible value
};

// The narrower number types of the Basic dialect, carried beside the kind so
// that every routine reading an Integer or a Double still reads them as one:
// an Integer value is VBScript's Long (and Pascal's Integer) unless marked as
// VBScript's 16-bit Integer or its Byte; a Double is a Double unless marked as
// a Single (its value already rounded to single precision) or a Currency (its
// value rounded to four decimals). Pascal never marks a value.
enum class SubType : uint8_t { None, Int16, Byte, Single, Currency };

class Value;
class ScriptObject;

// The common head of every heap part. [refs] starts at one for the creator.
struct HeapPart {
    uint32_t refs = 1;
    virtual ~HeapPart() = default;
};

struct StringPart final : HeapPart {
    explicit StringPart(QString s) : text(std::move(s)) {}
    QString text;
    // Text values come and go by the million in a loop over lines: their parts
    // are kept on a short list of free blocks for the next one (value.cpp).
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;
};

// A dynamic or static array. [low] is the lower bound (0 for dynamic arrays and
// Basic arrays, the declared bound for Pascal static arrays). Multi-dimensional
// arrays are arrays of arrays.
struct ArrayPart final : HeapPart {
    // Defined in value.cpp, where Value is complete (clang instantiates the
    // virtual destructor here otherwise and rejects the incomplete element type).
    ~ArrayPart() override;
    std::vector<Value> items;
    int32_t low = 0;
    // The items are the rows of one multi-dimensional array (Basic `Dim a(2, 3)`),
    // not arrays held as values: For Each walks their elements.
    bool rows = false;
    bool fixed = false;   // a Basic array declared with its bounds (Dim a(5)): ReDim refuses it
    // While arrays are freed: the next array waiting to be freed (value.cpp).
    ArrayPart* nextToFree = nullptr;
};

// The variable a by-reference parameter stands for: a register of a live frame or
// a global ([slot]), or an element of an array ([array] kept alive, [pos] its
// 0-based position, checked on every use since the callee may shrink the array).
// Only a by-reference parameter's register holds one; the compiler reads and
// writes such a register through the reference and never copies it elsewhere.
struct RefPart final : HeapPart {
    ~RefPart() override;
    Value* slot = nullptr;
    ArrayPart* array = nullptr;
    int64_t pos = 0;
};

class Value {
public:
    Value() noexcept : mKind(ValueKind::Empty) { mU.l = 0; }
    Value(bool b) noexcept : mKind(ValueKind::Boolean) { mU.l = 0; mU.b = b; }
    Value(int32_t i) noexcept : mKind(ValueKind::Integer) { mU.l = 0; mU.i = i; }
    Value(int64_t l) noexcept : mKind(ValueKind::Int64) { mU.l = l; }
    Value(double d) noexcept : mKind(ValueKind::Double) { mU.d = d; }
    Value(const QString& s) : mKind(ValueKind::String) { mU.p = new StringPart(s); }
    Value(QString&& s) : mKind(ValueKind::String) { mU.p = new StringPart(std::move(s)); }
    Value(const char16_t* s) : Value(QString::fromUtf16(s)) {}
    // A reference to [obj] (which may be null: nil). The value takes one reference.
    explicit Value(ScriptObject* obj) noexcept;
    explicit Value(ArrayPart* arr) noexcept : mKind(ValueKind::Array) { mU.p = arr; }
    explicit Value(RefPart* ref) noexcept : mKind(ValueKind::Ref) { mU.p = ref; }

    static Value null() { Value v; v.mKind = ValueKind::Null; return v; }
    static Value date(double d) { Value v(d); v.mKind = ValueKind::Date; return v; }
    static Value nil() { return Value(static_cast<ScriptObject*>(nullptr)); }
    // Basic's marked numbers; the caller has checked the range.
    static Value int16(int32_t i) { Value v(i); v.mSub = SubType::Int16; return v; }
    static Value byte(int32_t i) { Value v(i); v.mSub = SubType::Byte; return v; }
    static Value single(double d) { Value v{static_cast<double>(static_cast<float>(d))}; v.mSub = SubType::Single; return v; }
    static Value currency(double d) { Value v(d); v.mSub = SubType::Currency; return v; }
    // A fresh array of [count] Empty elements with lower bound [low].
    static Value newArray(int64_t count, int32_t low = 0);

    Value(const Value& o) noexcept : mU(o.mU), mKind(o.mKind), mSub(o.mSub) { retain(); }
    Value(Value&& o) noexcept : mU(o.mU), mKind(o.mKind), mSub(o.mSub) { o.mKind = ValueKind::Empty; }
    Value& operator=(const Value& o) noexcept
    {
        if (o.isHeap()) o.mU.p->refs++;
        release();
        mU = o.mU;
        mKind = o.mKind;
        mSub = o.mSub;
        return *this;
    }
    Value& operator=(Value&& o) noexcept
    {
        if (this != &o) {
            release();
            mU = o.mU;
            mKind = o.mKind;
            mSub = o.mSub;
            o.mKind = ValueKind::Empty;
        }
        return *this;
    }
    ~Value() { release(); }

    ValueKind kind() const { return mKind; }
    SubType sub() const { return mSub; }
    bool isEmpty() const { return mKind == ValueKind::Empty; }
    bool isNull() const { return mKind == ValueKind::Null; }
    bool isString() const { return mKind == ValueKind::String; }
    bool isArray() const { return mKind == ValueKind::Array; }
    bool isObject() const { return mKind == ValueKind::Object; }
    bool isRef() const { return mKind == ValueKind::Ref; }
    bool isInteger() const { return mKind == ValueKind::Integer; }
    bool isDouble() const { return mKind == ValueKind::Double; }
    // Integer, Int64, Double or Date (adjacent in ValueKind).
    bool isNumber() const { return mKind >= ValueKind::Integer && mKind <= ValueKind::Date; }
    bool isHeap() const { return mKind >= ValueKind::String && mU.p; }

    // Raw payload access; the caller has checked kind().
    bool rawBool() const { return mU.b; }
    int32_t rawInt() const { return mU.i; }
    int64_t rawInt64() const { return mU.l; }
    double rawDouble() const { return mU.d; }
    const QString& rawString() const { return static_cast<StringPart*>(mU.p)->text; }
    ArrayPart* rawArray() const { return static_cast<ArrayPart*>(mU.p); }
    ScriptObject* rawObject() const { return reinterpret_cast<ScriptObject*>(mU.p); }
    RefPart* rawRef() const { return static_cast<RefPart*>(mU.p); }

    // A reference to [target] (a register or global that outlives the reference's
    // use), or [target]'s own reference when it holds one: a by-reference parameter
    // handed on refers to the caller's variable, not to the parameter.
    static Value refTo(Value& target);
    // A reference to element [pos] (0-based, in range) of [arr].
    static Value refToElement(ArrayPart* arr, int64_t pos);
    // The variable this reference names; this value itself when it is no reference
    // (a by-reference parameter given a copy). Throws when the element is gone.
    Value& deref();
    const Value& deref() const { return const_cast<Value*>(this)->deref(); }

    // The text for in-place change when this value holds its only reference (s := s + t).
    QString* uniqueString() { return isString() && mU.p && mU.p->refs == 1 ? &static_cast<StringPart*>(mU.p)->text : nullptr; }

    // In-place setters used by the VM's fast paths (no heap part involved).
    void setInt(int32_t i) { release(); mKind = ValueKind::Integer; mSub = SubType::None; mU.l = 0; mU.i = i; }
    void setDouble(double d) { release(); mKind = ValueKind::Double; mSub = SubType::None; mU.d = d; }
    void setBool(bool b) { release(); mKind = ValueKind::Boolean; mSub = SubType::None; mU.l = 0; mU.b = b; }
    // An Integer value with [sub] (None, Int16 or Byte); the caller has checked the range.
    void setInt(int32_t i, SubType sub) { release(); mKind = ValueKind::Integer; mSub = sub; mU.l = 0; mU.i = i; }

    // Conversions with the common variant rules. They throw ScriptError with the
    // runtime's conversion message when a value cannot be read ("Could not convert
    // variant of type (String) into type (Double)").
    QString toString() const;          // Null and Empty give ""
    double toDouble() const;           // Empty gives 0; text read with "." or the locale
    int64_t toInt64() const;           // reals round half to even
    int32_t toInt() const;             // as toInt64, range-checked to 32 bits
    bool toBool() const;               // numbers: non-zero; text "True"/"False" or a number
    bool toDoubleOk(double& out) const; // false instead of throwing
    // Name of the kind as the runtime spells it in messages and TypeName ("String").
    static QString kindName(ValueKind k);

    // Identity of heap parts, for the Is operator and object comparison.
    const void* heapIdentity() const { return isHeap() ? mU.p : nullptr; }

private:
    void retain() const { if (isHeap()) mU.p->refs++; }
    void release() noexcept
    {
        if (isHeap() && --mU.p->refs == 0) destroy();
    }
    void destroy() noexcept;

    union {
        bool b;
        int32_t i;
        int64_t l;
        double d;
        HeapPart* p;
    } mU;
    ValueKind mKind;
    SubType mSub = SubType::None;
};

static_assert(sizeof(Value) == 16, "a script value is meant to fit in 16 bytes");

// A run-time error raised inside the engine or by a native routine. Script code can
// catch it (try/except, On Error); uncaught it ends the run with [message].
struct ScriptError {
    QString message;
    QString className = QStringLiteral("Exception");
    int number = 0;  // the Basic Err.Number, 0 when not set
};

} // namespace tw::script
