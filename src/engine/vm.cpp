// The VM's dispatch loop, calls, native calls, error unwinding and the value
// operations behind the arithmetic and comparison instructions.
#include "vm.h"
#include "engine.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace tw::script {

ScriptError makeError(const QString& message, const char* className)
{
    return ScriptError{message, QLatin1String(className), 0};
}

// {===== Value operations

static bool isIntLike(ValueKind k) { return k == ValueKind::Integer || k == ValueKind::Int64 || k == ValueKind::Boolean || k == ValueKind::Empty; }

static Value intResult(int64_t v)
{
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return Value(int32_t(v));
    return Value(int64_t(v));
}

static int64_t asInt64(const Value& v) { return v.toInt64(); }

static double numberOf(const Value& v, const char* op)
{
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
    if (!v.isString()) return false;
    bool ok = false;
    qlonglong x = v.rawString().trimmed().toLongLong(&ok);
    out = x;
    return ok;
}

Value arith(Op op, const Value& a, const Value& b)
{
    ValueKind ka = a.kind(), kb = b.kind();
    if (op == Op::Concat) return Value(a.toString() + b.toString());
    if (ka == ValueKind::Null || kb == ValueKind::Null) {
        if (op == Op::And || op == Op::Or || op == Op::Xor) {}
        return Value::null();
    }
    if (op == Op::Add && (ka == ValueKind::String || ka == ValueKind::Empty) && (kb == ValueKind::String || kb == ValueKind::Empty)
        && (ka == ValueKind::String || kb == ValueKind::String))
        return Value(a.toString() + b.toString());
    if (op == Op::Add && (ka == ValueKind::Date || kb == ValueKind::Date) && ka != ValueKind::String && kb != ValueKind::String)
        return Value::date(numberOf(a, "+") + numberOf(b, "+"));
    int64_t ia = 0, ib = 0;
    bool intA = isIntLike(ka) || wholeText(a, ia), intB = isIntLike(kb) || wholeText(b, ib);
    if (ka != ValueKind::String && intA) ia = asInt64(a);
    if (kb != ValueKind::String && intB) ib = asInt64(b);
    switch (op) {
    case Op::Add:
    case Op::Sub:
    case Op::Mul:
        if (intA && intB) {
            int64_t r;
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
        if (db == 0) {
            if (da == 0) throw makeError(QStringLiteral("Invalid floating point operation"), "EInvalidOp");
            throw makeError(QStringLiteral("Floating point division by zero"), "EZeroDivide");
        }
        return Value(da / db);
    }
    case Op::IntDiv:
    case Op::Mod: {
        int64_t x = intA ? ia : Value(numberOf(a, "div")).toInt64();
        int64_t y = intB ? ib : Value(numberOf(b, "div")).toInt64();
        if (y == 0) throw makeError(QStringLiteral("Division by zero"), "EDivByZero");
        if (y == -1) return intResult(op == Op::IntDiv ? (x == INT64_MIN ? x : -x) : 0);
        return intResult(op == Op::IntDiv ? x / y : x % y);
    }
    case Op::Pow: return Value(std::pow(numberOf(a, "^"), numberOf(b, "^")));
    case Op::And:
    case Op::Or:
    case Op::Xor:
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
        int64_t x = a.toInt64(), y = b.toInt64() & 63;
        if (ka == ValueKind::Integer || (ka != ValueKind::Int64 && x >= INT32_MIN && x <= INT32_MAX)) {
            uint32_t u = uint32_t(x);
            uint32_t r = op == Op::Shl ? (y >= 32 ? 0 : u << y) : (y >= 32 ? 0 : u >> y);
            return Value(int32_t(r));
        }
        uint64_t u = uint64_t(x);
        return Value(int64_t(op == Op::Shl ? u << y : u >> y));
    }
    default: break;
    }
    throw makeError(QStringLiteral("Invalid variant operation"), "EVariantInvalidOpError");
}

int compareValues(const Value& a, const Value& b)
{
    ValueKind ka = a.kind(), kb = b.kind();
    if (ka == ValueKind::Null || kb == ValueKind::Null) return ka == kb ? 0 : 2;
    if (ka == ValueKind::String && kb == ValueKind::String) {
        int c = a.rawString().compare(b.rawString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (ka == ValueKind::Object || kb == ValueKind::Object || ka == ValueKind::Array || kb == ValueKind::Array) {
        if (a.heapIdentity() == b.heapIdentity() && ka == kb) return 0;
        return 2;
    }
    if (ka == ValueKind::Boolean && kb == ValueKind::Boolean) return int(a.rawBool()) - int(b.rawBool());
    if (ka == ValueKind::String || kb == ValueKind::String) {
        // Text against a number compares as numbers when the text reads as one, else
        // as text (Empty is "" here).
        double x, y;
        if (a.toDoubleOk(x) && b.toDoubleOk(y) && ka != ValueKind::Empty && kb != ValueKind::Empty)
            return x < y ? -1 : x > y ? 1 : 0;
        int c = a.toString().compare(b.toString());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if ((ka == ValueKind::Integer || ka == ValueKind::Int64) && (kb == ValueKind::Integer || kb == ValueKind::Int64)) {
        int64_t x = a.toInt64(), y = b.toInt64();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    double x = numberOf(a, "="), y = numberOf(b, "=");
    if (std::isnan(x) || std::isnan(y)) return 2;
    return x < y ? -1 : x > y ? 1 : 0;
}

bool valuesEqual(const Value& a, const Value& b) { return compareValues(a, b) == 0; }

static QString oneChar(const Value& v)
{
    if (v.isString()) return v.rawString().left(1);
    if (v.kind() == ValueKind::Integer) return QString(QChar(char16_t(v.rawInt())));
    return v.toString().left(1);
}

Value convertTo(const Value& v, StoreType t)
{
    switch (t) {
    case StoreType::Integer: {
        if (v.kind() == ValueKind::Integer) return v;
        if (v.kind() == ValueKind::Int64) return Value(int32_t(uint32_t(uint64_t(v.rawInt64()))));   // wraps like a 32-bit store
        return Value(int32_t(uint32_t(uint64_t(v.toInt64()))));
    }
    case StoreType::Int64: return Value(int64_t(v.toInt64()));
    case StoreType::Double: return Value(v.kind() == ValueKind::Double ? v.rawDouble() : numberOf(v, ":="));
    case StoreType::String: return v.isString() ? v : Value(v.toString());
    case StoreType::Char: return Value(oneChar(v));
    case StoreType::Boolean: return Value(v.toBool());
    case StoreType::Date: return Value::date(numberOf(v, ":="));
    default: return v;
    }
}

// {===== Native calls

namespace {
struct NativeCall final : VirtualMachine {
    Value* args;
    int argc;
    Value* result;
    ScriptObject* self;
    Engine* eng;
    static inline const Value kEmpty{};
    int InputArgCount() const override { return argc; }
    const Value& GetInputArg(int i) const override { return i >= 0 && i < argc ? args[i] : kEmpty; }
    void SetInputArg(int i, const Value& v) override
    {
        if (i >= 0 && i < argc) args[i] = v;
    }
    void ReturnOutputArg(const Value& v) override { *result = v; }
    ScriptObject* CurrentObject() const override { return self; }
    Engine& engine() const override { return *eng; }
};

// Runs a native handler; any C++ exception becomes a script run-time error.
void runHandler(const NativeHandler& h, NativeCall& call)
{
    try {
        h(call);
    } catch (const ScriptError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
    } catch (const std::exception& e) {
        throw makeError(QString::fromUtf8(e.what()), "Exception");
    }
}

QString lowerName(const Value& k) { return k.rawString(); }

ScriptObject* objectOf(const Value& v, const QString& member)
{
    if (v.kind() != ValueKind::Object || !v.rawObject())
        throw makeError(QStringLiteral("Could not access member '%1': not an object").arg(member), "EAccessViolation");
    return v.rawObject();
}

// obj.name read: a property, else a parameterless method.
void getMember(Engine& eng, const Value& objv, const QString& name, Value* args, int argc, Value& out)
{
    ScriptObject* obj = objectOf(objv, name);
    const ClassRecord* cls = obj->classRecord();
    NativeCall call;
    call.args = args;
    call.argc = argc;
    call.self = obj;
    call.eng = &eng;
    Value result;
    call.result = &result;
    Value keep = objv;   // the handler may drop the script's last reference
    if (const PropDef* p = cls->findProp(name)) {
        if (!p->getter) throw makeError(QStringLiteral("Property '%1' is write-only").arg(name));
        runHandler(p->getter, call);
    } else if (const MethodDef* m = cls->findMethod(name)) {
        if (!m->varArgs && (argc < m->argCount - m->defArgCount || argc > m->argCount))
            throw makeError(QStringLiteral("Wrong number of arguments for '%1'").arg(name));
        runHandler(m->handler, call);
    } else {
        throw makeError(QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls->name()));
    }
    out = std::move(result);
}

void setMember(Engine& eng, const Value& objv, const QString& name, Value* args, int argc)
{
    ScriptObject* obj = objectOf(objv, name);
    const ClassRecord* cls = obj->classRecord();
    const PropDef* p = cls->findProp(name);
    if (!p) throw makeError(QStringLiteral("Unknown property '%1' of class '%2'").arg(name, cls->name()));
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
    switch (container.kind()) {
    case ValueKind::Array: {
        const ArrayPart* arr = container.rawArray();
        out = arr->items[size_t(checkedIndex(arr, idx))];
        return;
    }
    case ValueKind::String: {
        const QString& s = container.rawString();
        int64_t i = idx.toInt64();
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
        getMember(eng, container, p->name, &arg, 1, out);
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
        Value args[2] = {idx, v};
        setMember(eng, container, p->name, args, 2);
        return;
    }
    default:
        throw makeError(QStringLiteral("Value of type %1 cannot be indexed").arg(Value::kindName(container.kind())),
                        "EVariantInvalidArgError");
    }
}

// Basic ReDim: new upper bounds per dimension, optionally keeping the elements.
Value redim(const Value& old, const Value* bounds, int n, bool keep)
{
    if (n <= 0) return Value::newArray(0);
    int64_t upper = bounds[0].toInt64();
    if (upper < -1) throw makeError(QStringLiteral("Subscript out of range"), "ERangeError");
    Value arr = Value::newArray(upper + 1, 0);
    if (keep && old.isArray()) {
        const auto& src = old.rawArray()->items;
        size_t count = std::min(src.size(), arr.rawArray()->items.size());
        for (size_t i = 0; i < count; ++i) arr.rawArray()->items[i] = src[i];
    }
    if (n > 1) {
        for (size_t i = 0; i < arr.rawArray()->items.size(); ++i) {
            Value& el = arr.rawArray()->items[i];
            el = redim(el, bounds + 1, n - 1, keep);
        }
    }
    return arr;
}

Value defaultOf(StoreType t)
{
    switch (t) {
    case StoreType::Integer: return Value(int32_t(0));
    case StoreType::Int64: return Value(int64_t(0));
    case StoreType::Double: return Value(0.0);
    case StoreType::Date: return Value::date(0);
    case StoreType::String:
    case StoreType::Char: return Value(QString());
    case StoreType::Boolean: return Value(false);
    case StoreType::Object: return Value::nil();
    default: return Value();
    }
}

// Fills a static array: shape = [elemType, low2, high2, ...] for the inner dimensions.
void fillArray(Value& arr, const ArrayPart* shape, size_t dim)
{
    if (!arr.isArray()) return;
    StoreType elem = StoreType(shape->items[0].toInt());
    for (Value& el : arr.rawArray()->items) {
        if (dim + 1 < shape->items.size()) {
            int64_t lo = shape->items[dim].toInt64(), hi = shape->items[dim + 1].toInt64();
            el = Value::newArray(hi - lo + 1, int32_t(lo));
            fillArray(el, shape, dim + 2);
        } else {
            el = defaultOf(elem);
        }
    }
}

Value copyArray(const Value& v)
{
    if (!v.isArray()) return v;
    Value out = Value::newArray(0, v.rawArray()->low);
    out.rawArray()->items = v.rawArray()->items;
    for (Value& el : out.rawArray()->items)
        if (el.isArray()) el = copyArray(el);
    return out;
}

} // namespace

// {===== The machine

VM::VM(Engine& engine) : mEngine(engine)
{
    mStack.reset(new Value[kStackValues]);
    mStackEnd = mStack.get() + kStackValues;
    mFrames.reserve(256);
}

VM::~VM() = default;

void VM::setProgram(const Program* program, std::vector<Value>* globals)
{
    mProg = program;
    mGlobals = globals;
}

int VM::currentLine(const Frame& f) const
{
    if (!f.fn || f.fn->code.empty()) return 0;
    ptrdiff_t i = f.pc - f.fn->code.data();
    if (i < 0) i = 0;
    if (size_t(i) >= f.fn->lines.size()) i = ptrdiff_t(f.fn->lines.size()) - 1;
    return f.fn->lines[size_t(i)];
}

void VM::pushFrame(const Function* fn, Value* base, int argc)
{
    (void)argc;
    if (base + fn->numRegs + 1 >= mStackEnd || mFrames.size() >= kMaxFrames)
        throw makeError(QStringLiteral("Stack overflow"), "EStackOverflow");
    Frame f;
    f.fn = fn;
    f.pc = fn->code.data();
    f.base = base;
    if (fn->depth > 0 && !mFrames.empty()) {
        // The static link: the caller itself when it encloses the callee, else the
        // caller's own link followed up to the callee's level.
        int link = int(mFrames.size()) - 1;
        int callerDepth = mFrames.back().fn->depth;
        for (int d = callerDepth; d >= fn->depth && link >= 0; --d) link = mFrames[size_t(link)].staticLink;
        f.staticLink = link;
    }
    mFrames.push_back(f);
}

Value VM::call(int func, const std::vector<Value>& args)
{
    if (!mProg || func < 0 || size_t(func) >= mProg->functions.size())
        throw makeError(QStringLiteral("No such routine"));
    const Function* fn = &mProg->functions[size_t(func)];
    Value* base = mStack.get();
    if (!mFrames.empty()) base = mFrames.back().base + mFrames.back().fn->numRegs;
    // Slot base[0] receives the result; arguments follow.
    if (base + 1 + args.size() + size_t(fn->numRegs) >= mStackEnd)
        throw makeError(QStringLiteral("Stack overflow"), "EStackOverflow");
    base[0] = Value();
    for (size_t i = 0; i < size_t(fn->numRegs); ++i) base[1 + i] = Value();
    for (size_t i = 0; i < args.size() && int(i) < fn->numParams; ++i) base[1 + i] = convertTo(args[i], fn->locals.size() > i ? fn->locals[i].type : StoreType::Variant);
    size_t entry = mFrames.size();
    mErrRecorded = false;
    if (mNesting >= kMaxNesting) throw makeError(QStringLiteral("Stack overflow"), "EStackOverflow");
    ++mNesting;
    try {
        pushFrame(fn, base + 1, int(args.size()));
        execute(entry);
    } catch (...) {
        // A run-time error or a halt leaves this run: its frames and registers go.
        --mNesting;
        while (mFrames.size() > entry) mFrames.pop_back();
        for (size_t i = 0; i <= size_t(fn->numRegs); ++i) base[i] = Value();
        throw;
    }
    --mNesting;
    Value r = std::move(base[0]);
    for (size_t i = 0; i <= size_t(fn->numRegs); ++i) base[i] = Value();
    return r;
}

// Finds a handler for [e] from the innermost frame outwards, stopping at
// [entryDepth]. Returns true when one was found (the frame's pc then points at it).
bool VM::handleError(const ScriptError& e, size_t entryDepth)
{
    if (!mErrRecorded && !mFrames.empty()) {
        const Frame& top = mFrames.back();
        mErrUnit = top.fn->unit;
        mErrLine = currentLine(top);
        mErrRecorded = true;
    }
    while (mFrames.size() > entryDepth) {
        Frame& f = mFrames.back();
        int pc = int(f.pc - f.fn->code.data());
        for (const HandlerEntry& h : f.fn->handlers) {
            if (pc >= h.start && pc < h.end) {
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
            if (mEngine.basicErr().number == 0) mEngine.basicErr().number = 1000;
            size_t i = size_t(pc) + 1;
            while (i < f.fn->stmtStart.size() && !f.fn->stmtStart[i]) ++i;
            if (i >= f.fn->code.size()) i = f.fn->code.size() - 1;   // the final Return
            f.pc = f.fn->code.data() + i;
            mErrRecorded = false;
            return true;
        }
        mFrames.pop_back();
    }
    return false;
}

#define RK(x) (((x) & kConstBit) ? K[(x) & 0x7fff] : R[(x)])

void VM::execute(size_t entryDepth)
{
    Frame* frame = &mFrames.back();
    const Instr* pc = frame->pc;
    Value* R = frame->base;
    const Value* K = frame->fn->constants.data();
    std::vector<Value>& G = *mGlobals;
    Engine& eng = mEngine;

    auto reload = [&]() {
        frame = &mFrames.back();
        pc = frame->pc;
        R = frame->base;
        K = frame->fn->constants.data();
    };

    for (;;) {
        try {
            for (;;) {
                if (mTrap) [[unlikely]] {
                    frame->pc = pc;
                    onTrap();
                    reload();
                }
                const Instr& i = *pc;
                switch (i.op) {
                case Op::Nop: ++pc; break;
                case Op::Move: R[i.a] = R[i.b]; ++pc; break;
                case Op::LoadK: R[i.a] = K[i.sbx()]; ++pc; break;
                case Op::LoadInt: R[i.a].setInt(i.sbx()); ++pc; break;
                case Op::LoadBool: R[i.a].setBool(i.b != 0); ++pc; break;
                case Op::LoadEmpty: R[i.a] = Value(); ++pc; break;
                case Op::LoadNull: R[i.a] = Value::null(); ++pc; break;
                case Op::LoadNil: R[i.a] = Value::nil(); ++pc; break;
                case Op::GetGlobal: R[i.a] = G[size_t(i.sbx())]; ++pc; break;
                case Op::SetGlobal: G[size_t(i.sbx())] = R[i.a]; ++pc; break;
                case Op::GetOuter:
                case Op::SetOuter: {
                    int link = int(mFrames.size()) - 1;
                    for (int l = 0; l < i.b && link >= 0; ++l) link = mFrames[size_t(link)].staticLink;
                    if (link < 0 || i.c >= mFrames[size_t(link)].fn->numRegs)
                        throw makeError(QStringLiteral("Invalid outer variable access"));
                    Value& slot = mFrames[size_t(link)].base[i.c];
                    if (i.op == Op::GetOuter) R[i.a] = slot;
                    else slot = R[i.a];
                    ++pc;
                    break;
                }
                case Op::Add: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {
                        int32_t r;
                        if (!__builtin_add_overflow(x.rawInt(), y.rawInt(), &r)) R[i.a].setInt(r);
                        else R[i.a] = Value(int64_t(x.rawInt()) + y.rawInt());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double) {
                        R[i.a].setDouble(x.rawDouble() + y.rawDouble());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Integer) {
                        R[i.a].setDouble(x.rawDouble() + y.rawInt());
                    } else if (x.kind() == ValueKind::String && y.kind() == ValueKind::String && &x == &R[i.a]
                               && R[i.a].uniqueString()) {
                        // s := s + t appends in place when the text is not shared.
                        *R[i.a].uniqueString() += y.rawString();
                    } else {
                        R[i.a] = arith(Op::Add, x, y);
                    }
                    ++pc;
                    break;
                }
                case Op::Sub: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {
                        int32_t r;
                        if (!__builtin_sub_overflow(x.rawInt(), y.rawInt(), &r)) R[i.a].setInt(r);
                        else R[i.a] = Value(int64_t(x.rawInt()) - y.rawInt());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double) {
                        R[i.a].setDouble(x.rawDouble() - y.rawDouble());
                    } else {
                        R[i.a] = arith(Op::Sub, x, y);
                    }
                    ++pc;
                    break;
                }
                case Op::Mul: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer) {
                        int32_t r;
                        if (!__builtin_mul_overflow(x.rawInt(), y.rawInt(), &r)) R[i.a].setInt(r);
                        else R[i.a] = Value(int64_t(x.rawInt()) * y.rawInt());
                    } else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double) {
                        R[i.a].setDouble(x.rawDouble() * y.rawDouble());
                    } else {
                        R[i.a] = arith(Op::Mul, x, y);
                    }
                    ++pc;
                    break;
                }
                case Op::Div: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double && y.rawDouble() != 0)
                        R[i.a].setDouble(x.rawDouble() / y.rawDouble());
                    else if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer && y.rawInt() != 0)
                        R[i.a].setDouble(double(x.rawInt()) / y.rawInt());
                    else
                        R[i.a] = arith(Op::Div, x, y);
                    ++pc;
                    break;
                }
                case Op::Mod:
                case Op::IntDiv: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer && y.rawInt() > 0) {
                        R[i.a].setInt(i.op == Op::Mod ? x.rawInt() % y.rawInt() : x.rawInt() / y.rawInt());
                    } else {
                        R[i.a] = arith(i.op, x, y);
                    }
                    ++pc;
                    break;
                }
                case Op::Pow:
                case Op::And:
                case Op::Or:
                case Op::Xor:
                case Op::Shl:
                case Op::Shr: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.kind() == ValueKind::Boolean && y.kind() == ValueKind::Boolean && i.op >= Op::And
                        && i.op <= Op::Xor) {
                        bool a = x.rawBool(), b = y.rawBool();
                        R[i.a].setBool(i.op == Op::And ? a && b : i.op == Op::Or ? a || b : a != b);
                    } else {
                        R[i.a] = arith(i.op, x, y);
                    }
                    ++pc;
                    break;
                }
                case Op::Concat: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    if (x.isString() && y.isString()) R[i.a] = Value(x.rawString() + y.rawString());
                    else R[i.a] = Value(x.toString() + y.toString());
                    ++pc;
                    break;
                }
                case Op::Eq:
                case Op::Ne:
                case Op::Lt:
                case Op::Le:
                case Op::Gt:
                case Op::Ge: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    int c;
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer)
                        c = x.rawInt() < y.rawInt() ? -1 : x.rawInt() > y.rawInt() ? 1 : 0;
                    else
                        c = compareValues(x, y);
                    bool r;
                    switch (i.op) {
                    case Op::Eq: r = c == 0; break;
                    case Op::Ne: r = c != 0; break;
                    case Op::Lt: r = c == -1; break;
                    case Op::Le: r = c == -1 || c == 0; break;
                    case Op::Gt: r = c == 1; break;
                    default: r = c == 1 || c == 0; break;
                    }
                    R[i.a].setBool(r);
                    ++pc;
                    break;
                }
                case Op::Is: {
                    const Value& x = RK(i.b);
                    const Value& y = RK(i.c);
                    R[i.a].setBool(x.heapIdentity() == y.heapIdentity());
                    ++pc;
                    break;
                }
                case Op::In: ++pc; break;
                case Op::Not: {
                    const Value& x = RK(i.b);
                    if (x.kind() == ValueKind::Boolean) R[i.a].setBool(!x.rawBool());
                    else if (x.isNull()) R[i.a] = Value::null();
                    else if (x.kind() == ValueKind::String && (x.rawString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
                                                               || x.rawString().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0))
                        R[i.a].setBool(!x.toBool());
                    else R[i.a] = intResult(~x.toInt64());
                    ++pc;
                    break;
                }
                case Op::Neg: {
                    const Value& x = RK(i.b);
                    if (x.kind() == ValueKind::Integer && x.rawInt() != INT32_MIN) R[i.a].setInt(-x.rawInt());
                    else if (x.kind() == ValueKind::Double) R[i.a].setDouble(-x.rawDouble());
                    else if (x.isNull()) R[i.a] = Value::null();
                    else R[i.a] = arith(Op::Sub, Value(int32_t(0)), x);
                    ++pc;
                    break;
                }
                case Op::Jmp: pc += 1 + i.sbx(); break;
                case Op::JmpTrue:
                case Op::JmpFalse: {
                    const Value& x = R[i.a];
                    bool v;
                    if (x.kind() == ValueKind::Boolean) v = x.rawBool();
                    else if (i.c) { ++pc; break; }   // short-circuit test: only a Boolean decides
                    else if (x.isNull()) v = false;
                    else v = x.toBool();
                    if (v == (i.op == Op::JmpTrue)) pc += 1 + int16_t(i.b);
                    else ++pc;
                    break;
                }
                case Op::JmpNotLt:
                case Op::JmpNotLe:
                case Op::JmpNotGt:
                case Op::JmpNotGe:
                case Op::JmpNotEq:
                case Op::JmpNotNe: {
                    const Value& x = RK(i.a);
                    const Value& y = RK(i.b);
                    int c;
                    if (x.kind() == ValueKind::Integer && y.kind() == ValueKind::Integer)
                        c = x.rawInt() < y.rawInt() ? -1 : x.rawInt() > y.rawInt() ? 1 : 0;
                    else if (x.kind() == ValueKind::Double && y.kind() == ValueKind::Double)
                        c = x.rawDouble() < y.rawDouble() ? -1 : x.rawDouble() > y.rawDouble() ? 1 : x.rawDouble() == y.rawDouble() ? 0 : 2;
                    else
                        c = compareValues(x, y);
                    bool r;
                    switch (i.op) {
                    case Op::JmpNotLt: r = c == -1; break;
                    case Op::JmpNotLe: r = c == -1 || c == 0; break;
                    case Op::JmpNotGt: r = c == 1; break;
                    case Op::JmpNotGe: r = c == 1 || c == 0; break;
                    case Op::JmpNotEq: r = c == 0; break;
                    default: r = c != 0; break;
                    }
                    if (r) pc += 2;
                    else pc += 2 + pc[1].sbx();
                    break;
                }
                case Op::ForPrep: {
                    Value& ctr = R[i.a];
                    Value& lim = R[i.b];
                    Value& step = R[i.b + 1];
                    if (!(ctr.kind() == ValueKind::Integer && lim.kind() == ValueKind::Integer && step.kind() == ValueKind::Integer)) {
                        // Whole numbers stay whole; anything else counts in reals.
                        if (ctr.kind() == ValueKind::Double || lim.kind() == ValueKind::Double || step.kind() == ValueKind::Double
                            || ctr.isString() || lim.isString() || step.isString()) {
                            ctr = Value(ctr.toDouble());
                            lim = Value(lim.toDouble());
                            step = Value(step.toDouble());
                        } else {
                            ctr = intResult(ctr.toInt64());
                            lim = intResult(lim.toInt64());
                            step = intResult(step.toInt64());
                            if (!(ctr.isInteger() && lim.isInteger() && step.isInteger())) {
                                ctr = Value(ctr.toDouble());
                                lim = Value(lim.toDouble());
                                step = Value(step.toDouble());
                            }
                        }
                    }
                    int c = compareValues(ctr, lim);
                    bool up = step.toDouble() >= 0;
                    bool run = up ? (c <= 0) : (c >= 0 && c != 2);
                    if (run) pc += 2;
                    else pc += 2 + pc[1].sbx();
                    break;
                }
                case Op::ForLoop: {
                    Value& ctr = R[i.a];
                    const Value& lim = R[i.b];
                    const Value& step = R[i.b + 1];
                    if (ctr.kind() == ValueKind::Integer && step.kind() == ValueKind::Integer && lim.kind() == ValueKind::Integer) {
                        int64_t n = int64_t(ctr.rawInt()) + step.rawInt();
                        int32_t s = step.rawInt();
                        if (s >= 0 ? n <= lim.rawInt() : n >= lim.rawInt()) {
                            ctr.setInt(int32_t(n));
                            pc += 2 + pc[1].sbx();
                        } else {
                            if (n >= INT32_MIN && n <= INT32_MAX) ctr.setInt(int32_t(n));
                            pc += 2;
                        }
                    } else {
                        ctr = arith(Op::Add, ctr, step);
                        int c = compareValues(ctr, lim);
                        bool up = step.toDouble() >= 0;
                        if (up ? (c <= 0) : (c >= 0 && c != 2)) pc += 2 + pc[1].sbx();
                        else pc += 2;
                    }
                    break;
                }
                case Op::EachPrep: {
                    Value& coll = R[i.a];
                    if (coll.isObject()) {
                        // A native list: walk its items through Count and the default property.
                        Value count;
                        getMember(eng, coll, QStringLiteral("count"), nullptr, 0, count);
                        int64_t n = count.toInt64();
                        Value arr = Value::newArray(n);
                        for (int64_t k = 0; k < n; ++k) {
                            Value idx(int32_t(k));
                            getIndex(eng, coll, idx, arr.rawArray()->items[size_t(k)]);
                        }
                        coll = arr;
                    } else if (!coll.isArray()) {
                        throw makeError(QStringLiteral("Object not a collection"), "EVariantInvalidArgError");
                    }
                    R[i.a + 1].setInt(0);
                    ++pc;
                    break;
                }
                case Op::EachLoop: {
                    const Value& coll = R[i.a];
                    Value& pos = R[i.a + 1];
                    int32_t k = pos.rawInt();
                    if (!coll.isArray()) throw makeError(QStringLiteral("Object not a collection"), "EVariantInvalidArgError");
                    if (size_t(k) < coll.rawArray()->items.size()) {
                        R[i.b] = coll.rawArray()->items[size_t(k)];
                        pos.setInt(k + 1);
                        pc += 2;
                    } else {
                        pc += 2 + pc[1].sbx();
                    }
                    break;
                }
                case Op::Call: {
                    const Function* fn = &mProg->functions[i.b];
                    frame->pc = pc;
                    Value* base = R + i.a + 1;
                    pushFrame(fn, base, i.c);
                    reload();
                    break;
                }
                case Op::Return: {
                    const Function* fn = frame->fn;
                    if (fn->resultReg >= 0) R[-1] = std::move(R[fn->resultReg]);
                    // Release locals and temporaries beyond the parameters (the caller
                    // copies back by-reference parameters and reuses the registers).
                    for (int k = fn->numParams; k < fn->numRegs; ++k)
                        if (R[k].isHeap()) R[k] = Value();
                    mFrames.pop_back();
                    if (mFrames.size() <= entryDepth) return;
                    reload();
                    ++pc;
                    break;
                }
                case Op::CallNative: {
                    const NativeSite& site = mProg->natives[i.b];
                    frame->pc = pc;
                    NativeCall call;
                    call.args = R + i.a + 1;
                    call.argc = i.c;
                    Value result;
                    call.result = &result;
                    call.self = site.self;
                    call.eng = &eng;
                    if (site.method) runHandler(site.method->handler, call);
                    else if (site.prop) runHandler(site.propWrite ? site.prop->setter : site.prop->getter, call);
                    R[i.a] = std::move(result);
                    frame = &mFrames.back();   // a handler may have run script code (and grown the frame list)
                    ++pc;
                    break;
                }
                case Op::CallMethod: {
                    frame->pc = pc;
                    Value obj = R[i.a];
                    Value out;
                    getMember(eng, obj, lowerName(K[i.b]), R + i.a + 1, i.c, out);
                    R[i.a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::GetProp: {
                    frame->pc = pc;
                    Value out;
                    getMember(eng, R[i.b], lowerName(K[i.c]), nullptr, 0, out);
                    R[i.a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::SetProp: {
                    frame->pc = pc;
                    Value v = RK(i.c);
                    setMember(eng, R[i.a], lowerName(K[i.b]), &v, 1);
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::GetPropIdx: {
                    frame->pc = pc;
                    Value obj = R[i.a];
                    Value out;
                    getMember(eng, obj, lowerName(K[i.b]), R + i.a + 1, i.c, out);
                    R[i.a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::SetPropIdx: {
                    frame->pc = pc;
                    Value obj = R[i.a];
                    setMember(eng, obj, lowerName(K[i.b]), R + i.a + 1, i.c + 1);
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::GetIndex: {
                    const Value& c = R[i.b];
                    const Value& x = RK(i.c);
                    if (c.kind() == ValueKind::Array && x.kind() == ValueKind::Integer) {
                        const ArrayPart* arr = c.rawArray();
                        int64_t p = int64_t(x.rawInt()) - arr->low;
                        if (p >= 0 && p < int64_t(arr->items.size())) {
                            R[i.a] = arr->items[size_t(p)];
                            ++pc;
                            break;
                        }
                    }
                    frame->pc = pc;
                    Value out;
                    getIndex(eng, c, x, out);
                    R[i.a] = std::move(out);
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::SetIndex: {
                    frame->pc = pc;
                    setIndex(eng, R[i.a], RK(i.b), RK(i.c));
                    frame = &mFrames.back();
                    ++pc;
                    break;
                }
                case Op::Conv: {
                    Value& v = R[i.a];
                    StoreType t = StoreType(i.b);
                    bool same = (t == StoreType::Integer && v.kind() == ValueKind::Integer)
                                || (t == StoreType::Double && v.kind() == ValueKind::Double)
                                || (t == StoreType::String && v.kind() == ValueKind::String);
                    if (!same) v = convertTo(v, t);
                    ++pc;
                    break;
                }
                case Op::NewArray: {
                    int64_t lo = RK(i.b).toInt64(), hi = RK(i.c).toInt64();
                    if (lo < INT32_MIN || lo > INT32_MAX) throw makeError(QStringLiteral("Invalid array bounds"), "ERangeError");
                    R[i.a] = Value::newArray(hi - lo + 1, int32_t(lo));
                    ++pc;
                    break;
                }
                case Op::FillArray: fillArray(R[i.a], K[i.c].rawArray(), 1); ++pc; break;
                case Op::ReDim:
                case Op::ReDimKeep:
                    R[i.a] = redim(R[i.a], R + i.b, i.c, i.op == Op::ReDimKeep);
                    ++pc;
                    break;
                case Op::CopyArray: R[i.a] = copyArray(R[i.b]); ++pc; break;
                case Op::Raise: {
                    frame->pc = pc;
                    const Value& x = R[i.a];
                    if (x.isObject() && x.rawObject()) {
                        ScriptObject* o = x.rawObject();
                        if (auto* ex = dynamic_cast<ExceptionObject*>(o)) {
                            ScriptError e{ex->message, o->classRecord()->name(), ex->number};
                            throw e;
                        }
                        throw makeError(QStringLiteral("Raised object is not an exception"));
                    }
                    throw makeError(x.toString());
                }
                case Op::Reraise: {
                    frame->pc = pc;
                    const Value& x = R[i.a];
                    if (x.isObject() && x.rawObject()) {
                        if (auto* ex = dynamic_cast<ExceptionObject*>(x.rawObject())) {
                            ScriptError e{ex->message, x.rawObject()->classRecord()->name(), ex->number};
                            throw e;
                        }
                    }
                    throw makeError(QStringLiteral("Exception"));
                }
                case Op::ExcIs: {
                    const Value& x = R[i.b];
                    bool r = false;
                    if (x.isObject() && x.rawObject()) {
                        const QString& want = K[i.c].rawString();
                        for (const ClassRecord* c = x.rawObject()->classRecord(); c; c = c->parent())
                            if (c->name().compare(want, Qt::CaseInsensitive) == 0) r = true;
                    }
                    R[i.a].setBool(r);
                    ++pc;
                    break;
                }
                case Op::OnError:
                    frame->resumeNext = i.a != 0;
                    if (!frame->resumeNext) eng.basicErr() = ScriptError{QString(), QString(), 0};
                    ++pc;
                    break;
                case Op::Halt:
                    while (mFrames.size() > entryDepth) mFrames.pop_back();
                    return;
                default:
                    throw makeError(QStringLiteral("Invalid instruction"));
                }
            }
        } catch (const ScriptError& e) {
            // Nested runs unwind their own frames before rethrowing: the top frame
            // is the one whose instruction failed.
            if (mFrames.size() > entryDepth) mFrames.back().pc = pc;
            if (!handleError(e, entryDepth)) throw;
            reload();
        } catch (const std::bad_alloc&) {
            // An allocation the machine cannot meet (a huge string or array) is a
            // run-time error the script may catch, not the end of the process.
            ScriptError e = makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
            if (mFrames.size() > entryDepth) mFrames.back().pc = pc;
            if (!handleError(e, entryDepth)) throw e;
            reload();
        } catch (const std::length_error&) {
            ScriptError e = makeError(QStringLiteral("Out of memory"), "EOutOfMemory");
            if (mFrames.size() > entryDepth) mFrames.back().pc = pc;
            if (!handleError(e, entryDepth)) throw e;
            reload();
        }
    }
}

} // namespace tw::script
