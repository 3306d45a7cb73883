// Compiled scripts: writing a Program to bytes, and reading and verifying one.
#include "pcu.h"
#include "engine.h"
#include "vm.h"
#include "fileio/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstring>

namespace tw::script {
namespace pcu {
namespace {

// Every encoded file begins with these eight bytes, and decode compares the first eight bytes of
// its input against them before reading anything else.
constexpr char kMagic[8] = {'T', 'W', 'P', 'C', 'U', '\r', '\n', '\x1a'};
// The header is 8 mark bytes, a 2-byte format version, a 2-byte opcode count, a 4-byte opcode
// signature, a 4-byte payload length and an 8-byte payload checksum, so 28 bytes in all; the
// checksum is last, which is why encode patches it in at kHeaderSize - 8.
constexpr int kHeaderSize = 8 + 2 + 2 + 4 + 4 + 8;
// Array constants nest for static arrays' shapes; real programs use a few levels.
constexpr int kMaxValueDepth = 32;
// No unit has sixteen million lines; a larger number is damage, not a program.
constexpr int32_t kMaxLine = 1 << 24;

// This is 64-bit FNV-1a, starting from its standard offset basis and multiplying by its standard
// prime. It serves as the payload checksum and, cut to its low 32 bits, as the opcode signature;
// an empty input returns the starting value unchanged.
uint64_t fnv1a(const char* data, qsizetype n)
{
    uint64_t h = 14695981039346656037ull;
    for (qsizetype i = 0; i < n; ++i) {
        // Each byte is xored in before the multiply, and the byte is taken unsigned so that bytes
        // above 127 hash the same whatever the signedness of char.
        h ^= uint8_t(data[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// The opcode list's signature: any change in names, order or operand kinds changes
// it, so a file from a VM with other opcode numbers or operand uses is refused
// instead of misread.
uint32_t opcodeSignature()
{
    // For each opcode the text gets its name, then '(', then one letter per operand slot, then
    // ')'. A kind whose value is k becomes the letter 'A' + k, so kind 0 gives 'A' and kind 3
    // gives 'D'.
    QByteArray names;
    for (int i = 0; i < int(Op::Count_); ++i) {
        const OpShape shape = opShape(Op(i));
        names += opName(Op(i));
        names += '(';
        for (Operand k : {shape.a, shape.b, shape.c}) names += char('A' + int(k));
        names += ')';
    }
    return uint32_t(fnv1a(names.constData(), names.size()));
}

// Every format fault is reported through this function as a LoadError whose message starts with
// "damaged: ". Because it is [[noreturn]], readers such as Reader::value may end on a call to it
// without a return statement.
[[noreturn]] void damaged(const QString& detail)
{
    throw LoadError{QStringLiteral("damaged: %1").arg(detail)};
}

// {===== Writing

class Writer {
public:
    // The growing output buffer. encode reads it directly to measure, hash and join the payload.
    QByteArray out;
    void u8(uint8_t v) { out.append(char(v)); }
    void u16(uint16_t v) { raw(&v, 2); }
    void u32(uint32_t v) { raw(&v, 4); }
    void i32(int32_t v) { raw(&v, 4); }
    void i64(int64_t v) { raw(&v, 8); }
    void f64(double v) { raw(&v, 8); }
    // The length is a count of UTF-16 code units, followed by two bytes per unit, so "ab" takes 4
    // + 2*2 = 8 bytes. Reader::str mirrors this layout and its minimum of two bytes per unit.
    void str(const QString& s)
    {
        u32(uint32_t(s.size()));
        for (QChar c : s) u16(c.unicode());
    }
    void bytes(const QByteArray& b)
    {
        u32(uint32_t(b.size()));
        out.append(b);
    }
    // The tag byte packs the kind into the low four bits and the subtype into the high four bits:
    // kind k with subtype s is written as k | s << 4, and Reader::value splits it back apart.
    // Arrays write their lower bound, their item count and then each item recursively.
    void value(const Value& v)
    {
        u8(uint8_t(uint8_t(v.kind()) | uint8_t(v.sub()) << 4));   // a Basic subtype in the high half
        switch (v.kind()) {
        case ValueKind::Empty:
        case ValueKind::Null: break;
        case ValueKind::Boolean: u8(v.rawBool() ? 1 : 0); break;
        case ValueKind::Integer: i32(v.rawInt()); break;
        case ValueKind::Int64: i64(v.rawInt64()); break;
        case ValueKind::Double:
        case ValueKind::Date: f64(v.rawDouble()); break;
        case ValueKind::String: str(v.rawString()); break;
        case ValueKind::Array: {
            const ArrayPart* a = v.rawArray();
            i32(a->low);
            u32(uint32_t(a->items.size()));
            for (const Value& el : a->items) value(el);
            break;
        }
        // A nil object writes only its tag, and Reader::value turns any Object tag back into nil.
        case ValueKind::Object:
            // Constants hold nil only; an object is a thing of one run.
            if (v.rawObject()) throw LoadError{QStringLiteral("the program holds an object constant")};
            break;
        // Reference constants have no encoding, so the whole save fails rather than write a value
        // no reader accepts.
        case ValueKind::Ref: throw LoadError{QStringLiteral("the program holds a reference constant")};
        }
    }

private:
    // The format is little-endian; so is every machine this builds for.
    void raw(const void* p, int n) { out.append(static_cast<const char*>(p), n); }
};
// raw() appends the machine's own byte order. This assertion stops a build for a big-endian
// machine from silently writing a different format.
static_assert(std::endian::native == std::endian::little, "compiled scripts are written little-endian");

// {===== Reading: every read is bounded by what is left

class Reader {
public:
    // The Reader only borrows the buffer; the bytes must outlive it. mPos moves forward with each
    // read and never moves back.
    Reader(const char* data, qsizetype size) : mData(data), mSize(size) {}
    qsizetype left() const { return mSize - mPos; }
    uint8_t u8() { uint8_t v; raw(&v, 1); return v; }
    uint16_t u16() { uint16_t v; raw(&v, 2); return v; }
    uint32_t u32() { uint32_t v; raw(&v, 4); return v; }
    int32_t i32() { int32_t v; raw(&v, 4); return v; }
    int64_t i64() { int64_t v; raw(&v, 8); return v; }
    double f64() { double v; raw(&v, 8); return v; }
    // A count of items that take at least [minBytes] each: never more than the
    // bytes left can hold, so a forged count cannot make us allocate.
    uint32_t count(const char* what, qsizetype minBytes)
    {
        // The product is computed in qsizetype, so even n = 2^32 - 1 times 40 cannot overflow, and
        // minBytes below 1 is raised to 1 so the test is never skipped. Example: with 10 bytes
        // left and 13 bytes per item, any n of 1 or more is refused before anything is reserved.
        uint32_t n = u32();
        if (qsizetype(n) * std::max<qsizetype>(minBytes, 1) > left())
            damaged(QStringLiteral("%1 count %2 exceeds the file").arg(QLatin1String(what)).arg(n));
        return n;
    }
    QString str()
    {
        // With two bytes per code unit as the minimum, n can be at most half the bytes left, so
        // the string allocation below stays bounded by the input.
        uint32_t n = count("text length", 2);
        QString s(qsizetype(n), Qt::Uninitialized);
        for (uint32_t i = 0; i < n; ++i) s[qsizetype(i)] = QChar(char16_t(u16()));
        return s;
    }
    QByteArray bytes()
    {
        uint32_t n = count("resource length", 1);
        // This copies without going through raw(), which is sound only because count() with a
        // minimum of one byte has already ensured n <= left().
        QByteArray b(mData + mPos, qsizetype(n));
        mPos += qsizetype(n);
        return b;
    }
    Value value(int depth = 0)
    {
        // Only array items recurse, so this depth cap bounds stack use for nested array constants.
        // The writer has no such cap, so a deeper constant is saved but refused here.
        if (depth > kMaxValueDepth) damaged(QStringLiteral("constant nested too deeply"));
        uint8_t kind = u8();
        const uint8_t sub = kind >> 4;
        kind &= 0x0F;
        // Any nonzero subtype is accepted only in the four kind and subtype pairs below; every
        // other combination falls through to the damaged() call.
        if (sub > uint8_t(SubType::Currency)) damaged(QStringLiteral("constant subtype %1").arg(sub));
        if (sub != 0) {
            // Integer: Int16 or Byte; Double: Single or Currency.
            if (kind == uint8_t(ValueKind::Integer) && (sub == uint8_t(SubType::Int16) || sub == uint8_t(SubType::Byte))) {
                int32_t i = i32();
                // Int16 must lie in -32768..32767 and Byte in 0..255, so a Byte constant of 300 is
                // reported as damage rather than truncated.
                if (sub == uint8_t(SubType::Int16) ? (i < -32768 || i > 32767) : (i < 0 || i > 255))
                    damaged(QStringLiteral("constant %1 outside its subtype").arg(i));
                return sub == uint8_t(SubType::Int16) ? Value::int16(i) : Value::byte(i);
            }
            if (kind == uint8_t(ValueKind::Double) && sub == uint8_t(SubType::Single)) return Value::single(f64());
            if (kind == uint8_t(ValueKind::Double) && sub == uint8_t(SubType::Currency)) return Value::currency(f64());
            damaged(QStringLiteral("constant subtype %1 of kind %2").arg(sub).arg(kind));
        }
        switch (ValueKind(kind)) {
        case ValueKind::Empty: return Value();
        case ValueKind::Null: return Value::null();
        case ValueKind::Boolean: {
            uint8_t b = u8();
            // The writer emits only 0 or 1, so any other byte means the file changed after it was
            // written.
            if (b > 1) damaged(QStringLiteral("Boolean constant %1").arg(b));
            return Value(b != 0);
        }
        case ValueKind::Integer: return Value(i32());
        case ValueKind::Int64: return Value(i64());
        case ValueKind::Double: return Value(f64());
        case ValueKind::Date: return Value::date(f64());
        case ValueKind::String: return Value(str());
        case ValueKind::Array: {
            int32_t low = i32();
            // Each item takes at least its tag byte, so a minimum of 1 keeps the reserve below
            // within the bytes that are left.
            uint32_t n = count("array constant", 1);
            Value arr = Value::newArray(0, low);
            arr.rawArray()->items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) arr.rawArray()->items.push_back(value(depth + 1));
            return arr;
        }
        // Any Object tag yields nil, matching the writer, which writes only nil objects.
        case ValueKind::Object: return Value::nil();
        case ValueKind::Ref: break;   // never a constant
        }
        // This is reached for Ref and for low-nibble values beyond the enum's kinds, since a tag
        // nibble can be as large as 15.
        damaged(QStringLiteral("constant of unknown kind %1").arg(kind));
    }

private:
    void raw(void* p, qsizetype n)
    {
        // For the payload reader, mPos + kHeaderSize is the offset of the failing read in the
        // whole file, because the payload starts after the header.
        if (n > left()) damaged(QStringLiteral("truncated at byte %1").arg(mPos + kHeaderSize));
        std::memcpy(p, mData + mPos, size_t(n));
        mPos += n;
    }
    const char* mData;
    qsizetype mSize;
    qsizetype mPos = 0;
};

// {===== Verifying a decoded program

class Verifier {
public:
    // The Verifier keeps only a reference, so the Program must outlive run().
    explicit Verifier(const Program& p) : mProg(p) {}

    // The Program-level tables are checked first, because the per-routine checks index units,
    // globals, natives and routines by the counts that are validated here.
    void run()
    {
        const Program& p = mProg;
        int units = int(p.unitNames.size());
        if (units == 0) damaged(QStringLiteral("no units"));
        // unitMain must hold exactly one entry per unit.
        if (p.unitMain.size() != size_t(units)) damaged(QStringLiteral("unit table"));
        if (p.mainUnit < 0 || p.mainUnit >= units) damaged(QStringLiteral("main unit %1").arg(p.mainUnit));
        // Each entry is either -1 or a valid routine index; anything below -1 or past the routine
        // table is damage.
        for (int f : p.unitMain)
            if (f < -1 || f >= int(p.functions.size())) damaged(QStringLiteral("unit main routine %1").arg(f));
        for (const GlobalInfo& g : p.globals) {
            if (g.unit >= units) damaged(QStringLiteral("global '%1' of unit %2").arg(g.name).arg(g.unit));
            if (uint8_t(g.type) > uint8_t(kLastStoreType)) damaged(QStringLiteral("global '%1' type").arg(g.name));
        }
        for (size_t i = 0; i < p.functions.size(); ++i) function(p.functions[i], units);
    }

private:
    // Callers pass only pc < f.code.size(), so f.code[pc] is in range when the opcode name is
    // looked up for the message.
    [[noreturn]] void bad(const Function& f, size_t pc, const QString& what) const
    {
        damaged(QStringLiteral("routine '%1', instruction %2 (%3): %4")
                    .arg(f.name)
                    .arg(pc)
                    .arg(QLatin1String(opName(f.code[pc].op)))
                    .arg(what));
    }

    // The header fields are checked before any instruction, because the operand checks rely on
    // numRegs, depth and the code size.
    void function(const Function& f, int units)
    {
        if (f.unit >= units) damaged(QStringLiteral("routine '%1' of unit %2").arg(f.name).arg(f.unit));
        if (f.numRegs < 0 || f.numRegs > kMaxRegisters) damaged(QStringLiteral("routine '%1' registers").arg(f.name));
        if (f.numParams < 0 || f.numParams > f.numRegs) damaged(QStringLiteral("routine '%1' parameters").arg(f.name));
        if (f.depth < 0 || f.depth > 255) damaged(QStringLiteral("routine '%1' nesting").arg(f.name));
        if (f.resultReg < -1 || f.resultReg >= f.numRegs) damaged(QStringLiteral("routine '%1' result register").arg(f.name));
        // Rejecting empty code here is what makes the f.code.back() call below valid.
        if (f.code.empty()) damaged(QStringLiteral("routine '%1' has no code").arg(f.name));
        // Line numbers and statement-start marks are parallel arrays with one entry per
        // instruction.
        if (f.lines.size() != f.code.size() || f.stmtStart.size() != f.code.size())
            damaged(QStringLiteral("routine '%1' line table").arg(f.name));
        for (uint8_t s : f.stmtStart)
            if (s > 1) damaged(QStringLiteral("routine '%1' statement table").arg(f.name));
        // Line numbers index the debugger's per-line tables.
        for (int32_t line : f.lines)
            if (line < 0 || line > kMaxLine) damaged(QStringLiteral("routine '%1' line %2").arg(f.name).arg(line));
        if (f.endLine < 0 || f.endLine > kMaxLine) damaged(QStringLiteral("routine '%1' end line").arg(f.name));
        for (const LocalInfo& l : f.locals)
            if (l.reg >= f.numRegs || uint8_t(l.type) > uint8_t(kLastStoreType))
                damaged(QStringLiteral("routine '%1' local '%2'").arg(f.name, l.name));
        // end may equal the code size, but target may not. Example: with 10 instructions, start 2
        // and end 10 pass, while target 10 fails.
        for (const HandlerEntry& h : f.handlers)
            if (h.start < 0 || h.start > h.end || size_t(h.end) > f.code.size() || h.target < 0
                || size_t(h.target) >= f.code.size() || h.excReg >= f.numRegs)
                damaged(QStringLiteral("routine '%1' exception handler").arg(f.name));
        // Execution can leave a routine only by Return or Halt; the last instruction
        // must not fall through past the end.
        Op last = f.code.back().op;
        // Jmp is accepted as the last instruction because it never falls through, and its target
        // is checked along with the other operands.
        if (last != Op::Return && last != Op::Halt && last != Op::Jmp)
            damaged(QStringLiteral("routine '%1' runs off its end").arg(f.name));
        for (size_t pc = 0; pc < f.code.size(); ++pc) instruction(f, pc);
    }

    void reg(const Function& f, size_t pc, int r) const
    {
        if (r < 0 || r >= f.numRegs) bad(f, pc, QStringLiteral("register %1 of %2").arg(r).arg(f.numRegs));
    }
    // Registers r .. r+n-1.
    void regs(const Function& f, size_t pc, int r, int n) const
    {
        // This covers registers r..r+n-1. Example: r = 5 and n = 2 with 6 registers fails, since 7
        // > 6. An n of 0 passes whenever r <= numRegs.
        if (n < 0 || r < 0 || r + n > f.numRegs) bad(f, pc, QStringLiteral("registers %1..%2 of %3").arg(r).arg(r + n - 1).arg(f.numRegs));
    }
    const Value& konst(const Function& f, size_t pc, int k) const
    {
        if (k < 0 || size_t(k) >= f.constants.size()) bad(f, pc, QStringLiteral("constant %1").arg(k));
        return f.constants[size_t(k)];
    }
    // When kConstBit is set, the low fifteen bits index the constant table; otherwise x is a
    // register number.
    void rk(const Function& f, size_t pc, uint16_t x) const
    {
        if (x & kConstBit) konst(f, pc, x & 0x7fff);
        else reg(f, pc, x);
    }
    // Name operands must point to a string constant.
    void text(const Function& f, size_t pc, int k) const
    {
        if (!konst(f, pc, k).isString()) bad(f, pc, QStringLiteral("constant %1 is not a name").arg(k));
    }
    void target(const Function& f, size_t pc, int64_t t) const
    {
        if (t < 0 || size_t(t) >= f.code.size()) bad(f, pc, QStringLiteral("jump to %1").arg(t));
    }
    // The instructions that read their jump offset from the next instruction.
    void jumpNext(const Function& f, size_t pc) const
    {
        // pc + 1 holds the offset and pc + 2 is the base it is added to, so both must exist.
        // Example: at pc 4 with an offset of -3, the target is 4 + 2 - 3 = 3.
        if (pc + 2 >= f.code.size()) bad(f, pc, QStringLiteral("missing jump offset or next instruction"));
        target(f, pc, int64_t(pc) + 2 + f.code[pc + 1].sbx());
    }

    // Every operand by the kind the opcode list gives it.
    void instruction(const Function& f, size_t pc)
    {
        const Instr& i = f.code[pc];
        // Break never passes verification, whatever its operands.
        if (i.op == Op::Break) bad(f, pc, QStringLiteral("a debugger's mark, never written to a file"));
        const OpShape shape = opShape(i.op);
        operand(f, pc, i, shape.a, i.a);
        // Where c is the high half of bx, b's kind applies to the whole bx.
        operand(f, pc, i, shape.b, shape.c == Operand::Wide ? int64_t(i.sbx()) : int64_t(i.b));
        operand(f, pc, i, shape.c, i.c);
    }

    void operand(const Function& f, size_t pc, const Instr& i, Operand kind, int64_t x)
    {
        // Immediates, counts and wide halves carry raw numbers that have no table to check
        // against.
        switch (kind) {
        case Operand::None:
        case Operand::Imm:
        case Operand::Count:
        case Operand::Wide: return;
        case Operand::Reg: reg(f, pc, int(x)); return;
        case Operand::Reg2: regs(f, pc, int(x), 2); return;
        case Operand::RK: rk(f, pc, uint16_t(x)); return;
        case Operand::Const: konst(f, pc, int(x)); return;
        case Operand::Name: text(f, pc, int(x)); return;
        // The constant must be a non-empty array. Its first item may be an array or a number, and
        // every later item must be a number.
        case Operand::Shape: {
            const Value& shape = konst(f, pc, int(x));
            if (!shape.isArray() || shape.rawArray()->items.empty()) bad(f, pc, QStringLiteral("array shape"));
            const auto& items = shape.rawArray()->items;
            if (!items[0].isArray() && !items[0].isNumber()) bad(f, pc, QStringLiteral("array shape"));
            for (size_t k = 1; k < items.size(); ++k)
                if (!items[k].isNumber()) bad(f, pc, QStringLiteral("array shape"));
            return;
        }
        case Operand::Proto:
            // The upper bits hold a constant index plus one, with zero meaning none. Example: x =
            // 0x35 gives 3, so constant 2 must be an array. The low four bits are not checked
            // here.
            if ((x >> 4) && !konst(f, pc, int(x >> 4) - 1).isArray()) bad(f, pc, QStringLiteral("element prototype"));
            return;
        case Operand::Global:
            if (x < 0 || size_t(x) >= mProg.globals.size()) bad(f, pc, QStringLiteral("global %1").arg(x));
            return;
        // The run starts at register x and is sized from c. Example: Args with x = 3 and c = 2
        // covers registers 3..5. ArgsValue covers one register more, Pairs covers 2*c registers,
        // and Bounds covers c with kFixedArray cleared.
        case Operand::Args: regs(f, pc, int(x), 1 + i.c); return;
        case Operand::ArgsValue: regs(f, pc, int(x), 2 + i.c); return;
        case Operand::Pairs: regs(f, pc, int(x), 2 * i.c); return;
        case Operand::Bounds: regs(f, pc, int(x), i.c & ~kFixedArray); return;
        // The offset is relative to the next instruction. Jump16 first takes the 16-bit field as
        // signed: b = 0xFFFE is -2, so at pc 5 the target is 4.
        case Operand::Jump: target(f, pc, int64_t(pc) + 1 + x); return;
        case Operand::Jump16: target(f, pc, int64_t(pc) + 1 + int16_t(uint16_t(x))); return;
        case Operand::JumpNext: jumpNext(f, pc); return;
        case Operand::Flag:
            if (x > 1) bad(f, pc, QStringLiteral("flag %1").arg(x));
            return;
        case Operand::Level:
            // An outer level cannot exceed the routine's own nesting depth.
            if (x > f.depth) bad(f, pc, QStringLiteral("outer level %1").arg(x));
            return;
        case Operand::OuterReg:
            // Which routine encloses this one is a matter of the call, not of the
            // code: the VM checks the register when it reaches it.
            if (x >= kMaxRegisters) bad(f, pc, QStringLiteral("outer register %1").arg(x));
            return;
        case Operand::Type:
            if (x > int64_t(kLastStoreType)) bad(f, pc, QStringLiteral("type %1").arg(x));
            return;
        case Operand::Routine:
            // With depth 1, a routine may name routines of depth 0, 1 or 2, but not 3.
            if (x < 0 || size_t(x) >= mProg.functions.size()) bad(f, pc, QStringLiteral("routine %1").arg(x));
            // A routine calls only routines it can see: at its own level or one deeper.
            if (mProg.functions[size_t(x)].depth > f.depth + 1) bad(f, pc, QStringLiteral("call into a deeper routine"));
            return;
        case Operand::Native:
            if (x < 0 || size_t(x) >= mProg.natives.size()) bad(f, pc, QStringLiteral("native site %1").arg(x));
            return;
        case Operand::CopyMode:
            if (x > 3) bad(f, pc, QStringLiteral("copy mode %1").arg(x));
            return;
        }
        // This is reached only by a kind value outside the enum, since every listed case returns
        // or has already failed.
        bad(f, pc, QStringLiteral("unknown operand kind"));
    }

    const Program& mProg;
};

// The field order here must match readFunction exactly. Each instruction takes 4*2 + 4 + 1 = 13
// bytes, which is the minimum readFunction passes to count(). Line and statement entries past the
// end of their tables are written as 0.
void writeFunction(Writer& w, const Function& f)
{
    w.str(f.name);
    w.u16(f.unit);
    w.i32(f.depth);
    w.i32(f.numParams);
    w.i32(f.numRegs);
    // Bit 0 is isFunction and bit 1 is basic, so readFunction refuses any flags byte above 3.
    w.u8(uint8_t((f.isFunction ? 1 : 0) | (f.basic ? 2 : 0)));
    w.i32(f.resultReg);
    w.u32(uint32_t(f.paramByRef.size()));
    for (uint8_t b : f.paramByRef) w.u8(b);
    w.u32(uint32_t(f.code.size()));
    for (size_t k = 0; k < f.code.size(); ++k) {
        const Instr& i = f.code[k];
        w.u16(uint16_t(i.op));
        w.u16(i.a);
        w.u16(i.b);
        w.u16(i.c);
        w.i32(k < f.lines.size() ? f.lines[k] : 0);
        w.u8(k < f.stmtStart.size() ? f.stmtStart[k] : 0);
    }
    w.u32(uint32_t(f.constants.size()));
    for (const Value& v : f.constants) w.value(v);
    w.u32(uint32_t(f.locals.size()));
    for (const LocalInfo& l : f.locals) {
        w.str(l.name);
        w.u16(l.reg);
        w.u8(uint8_t(l.type));
        w.u8(l.byRef ? 1 : 0);
    }
    w.u32(uint32_t(f.handlers.size()));
    for (const HandlerEntry& h : f.handlers) {
        w.i32(h.start);
        w.i32(h.end);
        w.i32(h.target);
        w.u16(h.excReg);
    }
    w.i32(f.endLine);
}

// Fields are read in writeFunction's order. Only the flags, opcodes and local byRef bytes are
// range-checked here; everything else is left to the Verifier once the whole Program is known.
Function readFunction(Reader& r)
{
    Function f;
    f.name = r.str();
    f.unit = r.u16();
    f.depth = r.i32();
    f.numParams = r.i32();
    f.numRegs = r.i32();
    uint8_t flags = r.u8();
    if (flags > 3) damaged(QStringLiteral("routine '%1' flags").arg(f.name));
    f.isFunction = (flags & 1) != 0;
    f.basic = (flags & 2) != 0;
    f.resultReg = r.i32();
    uint32_t nBy = r.count("parameter", 1);
    for (uint32_t k = 0; k < nBy; ++k) f.paramByRef.push_back(r.u8());
    // An instruction takes 13 bytes, so the three reserves below stay bounded by the input.
    uint32_t nCode = r.count("instruction", 13);
    f.code.reserve(nCode);
    f.lines.reserve(nCode);
    f.stmtStart.reserve(nCode);
    for (uint32_t k = 0; k < nCode; ++k) {
        uint16_t op = r.u16();
        // The opcode must be checked before the Op conversion, because opShape and opName index by
        // it later.
        if (op >= uint16_t(Op::Count_)) damaged(QStringLiteral("routine '%1', instruction %2: opcode %3").arg(f.name).arg(k).arg(op));
        Instr i{Op(op)};
        i.a = r.u16();
        i.b = r.u16();
        i.c = r.u16();
        f.code.push_back(i);
        f.lines.push_back(r.i32());
        f.stmtStart.push_back(r.u8());
    }
    uint32_t nK = r.count("constant", 1);
    f.constants.reserve(nK);
    for (uint32_t k = 0; k < nK; ++k) f.constants.push_back(r.value());
    // A local takes at least 8 bytes: a 4-byte name length, a 2-byte register, a type byte and a
    // byRef byte. Its type is cast unchecked and checked by the Verifier.
    uint32_t nL = r.count("local", 8);
    for (uint32_t k = 0; k < nL; ++k) {
        LocalInfo l;
        l.name = r.str();
        l.reg = r.u16();
        l.type = StoreType(r.u8());
        uint8_t byRef = r.u8();
        if (byRef > 1) damaged(QStringLiteral("routine '%1' local flags").arg(f.name));
        l.byRef = byRef != 0;
        f.locals.push_back(l);
    }
    // A handler takes exactly 14 bytes: three i32 fields and one u16.
    uint32_t nH = r.count("handler", 14);
    for (uint32_t k = 0; k < nH; ++k) {
        HandlerEntry h;
        h.start = r.i32();
        h.end = r.i32();
        h.target = r.i32();
        h.excReg = r.u16();
        f.handlers.push_back(h);
    }
    f.endLine = r.i32();
    return f;
}

} // namespace

// The payload is built first, because the header carries its length and checksum. Payload order:
// unit names, unit resources, the main unit, the per-unit main routines, globals, native sites,
// then routines. Missing resources are written as empty byte arrays, and a site the classifier
// cannot place aborts the save.
QByteArray encode(const Program& p, const SiteClassifier& classify)
{
    Writer w;
    w.u32(uint32_t(p.unitNames.size()));
    for (const QString& u : p.unitNames) w.str(u);
    for (size_t u = 0; u < size_t(p.unitNames.size()); ++u) w.bytes(u < p.unitResources.size() ? p.unitResources[u] : QByteArray());
    w.i32(p.mainUnit);
    for (int f : p.unitMain) w.i32(f);
    w.u32(uint32_t(p.globals.size()));
    for (const GlobalInfo& g : p.globals) {
        w.str(g.name);
        w.u16(g.unit);
        w.u8(uint8_t(g.type));
        w.u8(g.hostObject ? 1 : 0);
    }
    w.u32(uint32_t(p.natives.size()));
    for (const NativeSite& s : p.natives) {
        std::optional<SiteLookup> how = classify(s);
        if (!how) throw LoadError{QStringLiteral("the native routine '%1' cannot be saved").arg(s.name)};
        w.str(s.owner);
        w.str(s.name);
        w.u8(uint8_t(*how));
        // 0 means a method, 1 a property read and 2 a property write. decode refuses values above
        // 2 and checks that the resolved site has the matching member.
        w.u8(s.method ? 0 : s.propWrite ? 2 : 1);
        w.u32(uint32_t(s.byRefArgs.size()));
        for (uint8_t b : s.byRefArgs) w.u8(b);
    }
    w.u32(uint32_t(p.functions.size()));
    for (const Function& f : p.functions) writeFunction(w, f);

    Writer h;
    h.out.append(kMagic, 8);
    h.u16(kFormatVersion);
    h.u16(uint16_t(Op::Count_));
    h.u32(opcodeSignature());
    h.u32(uint32_t(w.out.size()));
    // Eight zero bytes reserve the checksum's place, bringing the header to kHeaderSize; the
    // checksum is copied over them two lines below.
    h.out.append(QByteArray(8, '\0'));
    uint64_t sum = fnv1a(w.out.constData(), w.out.size());
    std::memcpy(h.out.data() + kHeaderSize - 8, &sum, 8);
    return h.out + w.out;
}

// The checks run in a fixed order: mark, header size, compatibility, exact length, checksum,
// parse, trailing bytes, and finally the Verifier. Only a mark mismatch is reported as "not a
// compiled script"; the later faults are reported as damage or as incompatibility.
Program decode(const QByteArray& data, const SiteResolver& resolve, const std::function<void(const Program&)>& unitsRead)
{
    if (data.size() < 8 || std::memcmp(data.constData(), kMagic, 8) != 0)
        throw LoadError{QStringLiteral("not a compiled script")};
    if (data.size() < kHeaderSize) damaged(QStringLiteral("truncated header"));
    // The header is read from a copy: GCC's bounds check cannot see the size test above
    // and takes the bytes for a QByteArray's one-byte empty buffer.
    std::array<char, kHeaderSize - 8> headBytes;
    std::memcpy(headBytes.data(), data.constData() + 8, headBytes.size());
    // This reader covers the 20 header bytes after the mark.
    Reader head(headBytes.data(), headBytes.size());
    uint16_t version = head.u16();
    uint16_t opCount = head.u16();
    uint32_t signature = head.u32();
    uint32_t length = head.u32();
    uint64_t sum = uint64_t(head.i64());
    // A different opcode count or signature is treated like a different format version, so the
    // file is refused before its instructions are read.
    if (version != kFormatVersion || opCount != uint16_t(Op::Count_) || signature != opcodeSignature())
        throw LoadError{QStringLiteral("made by an incompatible version (format %1, this engine reads %2)")
                            .arg(version)
                            .arg(kFormatVersion)};
    qsizetype payload = data.size() - kHeaderSize;
    // The length must equal the payload size exactly; shorter and longer payloads get separate
    // messages.
    if (qsizetype(length) > payload) damaged(QStringLiteral("truncated: %1 of %2 bytes").arg(payload).arg(length));
    if (qsizetype(length) < payload) damaged(QStringLiteral("%1 bytes after the end").arg(payload - qsizetype(length)));
    const char* body = data.constData() + kHeaderSize;
    if (fnv1a(body, payload) != sum) damaged(QStringLiteral("checksum mismatch"));

    Reader r(body, payload);
    Program p;
    // Each unit needs at least its name's 4-byte length prefix. The cap of 0xffff matches the
    // 16-bit unit fields of globals and routines.
    uint32_t nUnits = r.count("unit", 4);
    if (nUnits > 0xffff) damaged(QStringLiteral("unit count %1").arg(nUnits));
    for (uint32_t i = 0; i < nUnits; ++i) p.unitNames << r.str();
    for (uint32_t i = 0; i < nUnits; ++i) p.unitResources.push_back(r.bytes());
    p.mainUnit = r.i32();
    for (uint32_t i = 0; i < nUnits; ++i) p.unitMain.push_back(r.i32());
    // This callback runs once, after the unit tables are read and before any global or native
    // site, so the host sees names and resources before resolve is called.
    if (unitsRead) unitsRead(p);
    // A global takes at least 8 bytes: a name length of 4, a unit of 2 and two single bytes.
    uint32_t nGlobals = r.count("global", 8);
    for (uint32_t i = 0; i < nGlobals; ++i) {
        GlobalInfo g;
        g.name = r.str();
        g.unit = r.u16();
        g.type = StoreType(r.u8());
        const uint8_t host = r.u8();
        if (host > 1) damaged(QStringLiteral("global '%1'").arg(g.name));
        g.hostObject = host == 1;
        p.globals.push_back(g);
    }
    // A site takes at least 14 bytes: two string lengths, two bytes and the argument count.
    uint32_t nSites = r.count("native site", 14);
    for (uint32_t i = 0; i < nSites; ++i) {
        NativeSite s;
        s.owner = r.str();
        s.name = r.str();
        uint8_t lookup = r.u8();
        uint8_t kind = r.u8();
        if (lookup > uint8_t(SiteLookup::Class) || kind > 2) damaged(QStringLiteral("native site '%1'").arg(s.name));
        uint32_t nBy = r.count("argument", 1);
        for (uint32_t k = 0; k < nBy; ++k) s.byRefArgs.push_back(r.u8());
        s.propWrite = kind == 2;
        // resolve must succeed, and exactly the member that the kind byte names must be set. A
        // method is needed for kind 0 and a property for kinds 1 and 2, so kind 2 resolving to a
        // method is refused.
        if (!resolve(s, SiteLookup(lookup)) || (kind == 0) != (s.method != nullptr) || (kind != 0) != (s.prop != nullptr))
            throw LoadError{QStringLiteral("the native routine '%1%2' is not available in this engine")
                                .arg(s.owner.isEmpty() ? QString() : s.owner + u'.', s.name)};
        // A write site needs a setter and a read site needs a getter.
        if (s.prop && ((s.propWrite && !s.prop->setter) || (!s.propWrite && !s.prop->getter)))
            throw LoadError{QStringLiteral("the native property '%1' cannot be used that way in this engine").arg(s.name)};
        p.natives.push_back(std::move(s));
    }
    // 40 bytes is a lower bound on one encoded routine, so the reserve stays bounded by the input.
    uint32_t nFuncs = r.count("routine", 40);
    if (nFuncs > 0xffff) damaged(QStringLiteral("routine count %1").arg(nFuncs));
    p.functions.reserve(nFuncs);
    for (uint32_t i = 0; i < nFuncs; ++i) p.functions.push_back(readFunction(r));
    if (r.left() != 0) damaged(QStringLiteral("%1 unread bytes").arg(r.left()));
    // Verification runs only after the whole Program is read, because instructions refer to
    // globals, native sites and other routines by index.
    Verifier(p).run();
    return p;
}

} // namespace pcu

// {===== The engine's side

QByteArray Engine::saveCode() const
{
    // Saving needs a compiled program; without one the LoadError reaches the caller.
    if (!mProgram) throw pcu::LoadError{QStringLiteral("no compiled program")};
    Engine& self = const_cast<Engine&>(*this);
    // Global lookup is tried under Pascal, then under Basic, and only a member with the same
    // method, prop and self matches. Otherwise the owner class must exist and its reference must
    // equal s.self. Any other site returns nullopt, and encode then throws.
    auto classify = [&self](const NativeSite& s) -> std::optional<pcu::SiteLookup> {
        auto same = [&](const GlobalMember& m) { return m.method == s.method && m.prop == s.prop && m.self == s.self; };
        for (pcu::SiteLookup how : {pcu::SiteLookup::Pascal, pcu::SiteLookup::Basic}) {
            auto m = self.findGlobalMember(s.name, how == pcu::SiteLookup::Basic ? Language::Basic : Language::Pascal);
            if (m && same(*m)) return how;
        }
        if (ClassRecord* cls = self.findClass(s.owner); cls && s.self == self.classReference(cls)) return pcu::SiteLookup::Class;
        return std::nullopt;
    };
    return pcu::encode(*mProgram, classify);
}

bool Engine::SaveCodeToFile(const QString& path, QString* error) const
{
    // Each failure becomes "path: reason" in *error, if given, and a false result.
    auto fail = [&](const QString& why) {
        if (error) *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    };
    QByteArray bytes;
    try {
        bytes = saveCode();
    } catch (const pcu::LoadError& e) {
        return fail(e.message);
    }
    // A failed write never leaves half a file where a good one was.
    QString reason;
    if (!fileio::WriteFileSafely(path, bytes, &reason)) return fail(reason);
    return true;
}

// A load is refused while a script runs, and any current program is dropped before decoding, so a
// failed load leaves no program set.
bool Engine::loadCode(const QByteArray& data, const QString& name, QString* error)
{
    auto fail = [&](const QString& why) {
        QString message = QStringLiteral("%1: %2").arg(name, why);
        if (error) *error = message;
        mLastError = ScriptFailure{name, 0, 0, message, QString(), true};
        return false;
    };
    if (Running()) return fail(QStringLiteral("a script is running"));
    dropProgram();
    // Explicit-load libraries a site names become active, as a `uses` clause makes them.
    mActiveExplicit.clear();
    // Class sites bind to the owner class: a method unless the site writes a property, and a
    // property only when no method was bound. Global sites must find a member under the stored
    // language whose owner matches case-insensitively.
    auto resolve = [this](NativeSite& s, pcu::SiteLookup how) -> bool {
        if (how == pcu::SiteLookup::Class) {
            ClassRecord* cls = findClass(s.owner);
            if (!cls) return false;
            s.self = classReference(cls);
            s.method = s.propWrite ? nullptr : cls->findMethod(s.name);
            s.prop = s.method ? nullptr : cls->findProp(s.name);
            return true;
        }
        if (!s.owner.isEmpty()) {
            for (const Value& v : mExplicitInstances) {
                bool named = v.rawObject()->classRecord()->name().compare(s.owner, Qt::CaseInsensitive) == 0;
                bool active = std::any_of(mActiveExplicit.begin(), mActiveExplicit.end(),
                                          [&](const Value& a) { return a.rawObject() == v.rawObject(); });
                // Each explicit instance whose class name matches the owner is activated at most
                // once, even when many sites name it.
                if (named && !active) mActiveExplicit.push_back(v);
            }
        }
        auto m = findGlobalMember(s.name, how == pcu::SiteLookup::Basic ? Language::Basic : Language::Pascal);
        if (!m || m->owner.compare(s.owner, Qt::CaseInsensitive) != 0) return false;
        s.method = s.propWrite ? nullptr : m->method;
        s.prop = m->prop;
        s.self = m->self;
        return true;
    };
    try {
        // The object host, if any, gets the unit names and resources before native sites are
        // resolved.
        auto unitsRead = [this](const Program& p) {
            if (mObjectHost) mObjectHost->programLoading(*this, p.unitNames, p.unitResources);
        };
        // mProgram is replaced only after decode and verification both succeed.
        auto prog = std::make_unique<Program>(pcu::decode(data, resolve, unitsRead));
        mProgram = std::move(prog);
    } catch (const pcu::LoadError& e) {
        return fail(e.message);
    } catch (const ScriptError& e) {
        // A ScriptError thrown during decoding is reported as damage, like the format faults.
        return fail(QStringLiteral("damaged: %1").arg(e.message));
    } catch (const std::bad_alloc&) {
        // A huge count that still passes the bounds checks can fail its reserve; it is reported
        // instead of escaping.
        return fail(QStringLiteral("damaged: too large"));
    }
    // Each global starts as an Empty Value, one slot per global entry, before the VM is handed the
    // program and that storage.
    mGlobals.assign(mProgram->globals.size(), Value());
    mVm->setProgram(mProgram.get(), &mGlobals);
    return true;
}

// Open failures and oversized files are also recorded in mLastError, as loadCode records its own
// failures.
bool Engine::LoadCodeFromFile(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        QString message = QStringLiteral("%1: %2").arg(path, file.errorString());
        if (error) *error = message;
        mLastError = ScriptFailure{path, 0, 0, message, QString(), true};
        return false;
    }
    // A compiled script is a few megabytes at most; refuse to read a huge file whole.
    constexpr qint64 kMaxFileBytes = qint64(256) << 20;
    if (file.size() > kMaxFileBytes) {
        QString message = QStringLiteral("%1: damaged: file too large").arg(path);
        if (error) *error = message;
        mLastError = ScriptFailure{path, 0, 0, message, QString(), true};
        return false;
    }
    return loadCode(file.readAll(), path, error);
}

} // namespace tw::script
