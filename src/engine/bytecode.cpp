/*
 * Turns a compiled Function into a readable listing, one instruction per line. opName maps an
 * opcode to its name through a table generated from the same opcode list as the enum. disassemble
 * reads each instruction's operand shape from opShape, passes every operand to operandText, and
 * joins the non-empty results. Indexes into the constant table, and into the program's globals,
 * routines and native sites, are turned into names only when they are in range and a Program is
 * given. Otherwise the bare index or a "?" marker is printed, so a malformed instruction still
 * prints instead of reading past a table.
 */
#include "bytecode.h"
#include "quote.h"

namespace tw::script {

const char* opName(Op op)
{
    // Entries follow the enum order because both come from TW_OPCODES, so an opcode's numeric
    // value is its index here.
    static const char* const names[] = {
#define TW_OP_NAME(name, a, b, c, doc) #name,
        TW_OPCODES(TW_OP_NAME)
#undef TW_OP_NAME
    };
    size_t i = size_t(op);
    // A value past the table, such as Count_ or an opcode outside the list, prints as "?".
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

namespace {

QString constantText(const Function& f, int64_t k)
{
    // An index outside the constant table prints as, for example, "K12?" instead of reading past
    // it. Strings are quoted and arrays show only their length, so each instruction stays on one
    // line.
    if (k < 0 || size_t(k) >= f.constants.size()) return QStringLiteral("K%1?").arg(k);
    const Value& v = f.constants[size_t(k)];
    if (v.isString()) return QStringLiteral("K%1='%2'").arg(k).arg(quoteText(v.rawString()));
    if (v.isArray()) return QStringLiteral("K%1=[%2 items]").arg(k).arg(v.rawArray()->items.size());
    return QStringLiteral("K%1=%2").arg(k).arg(v.toString());
}

QString regRange(int64_t r, int64_t n)
{
    // n is the number of registers in the range: regRange(3, 2) gives "r3..r4", regRange(3, 1)
    // gives "r3", and a zero count, such as Pairs with c = 0, gives "r3..(none)".
    if (n <= 0) return QStringLiteral("r%1..(none)").arg(r);
    return n == 1 ? QStringLiteral("r%1").arg(r) : QStringLiteral("r%1..r%2").arg(r).arg(r + n - 1);
}

// One operand as its kind shows it; empty for an operand that shows nothing.
QString operandText(const Function& f, const Program* prog, size_t pc, const Instr& i, Operand kind, int64_t x)
{
    switch (kind) {
    case Operand::None:
    case Operand::Wide:
    case Operand::Count: return {};
    case Operand::Reg: return QStringLiteral("r%1").arg(x);
    case Operand::Reg2: return regRange(x, 2);
    // With the top bit set, the low 15 bits index the constant table: 0x8003 shows constant K3,
    // while 3 shows register r3.
    case Operand::RK: return (x & kConstBit) ? constantText(f, x & 0x7fff) : QStringLiteral("r%1").arg(x);
    case Operand::Const:
    case Operand::Name:
    case Operand::Shape: return constantText(f, x);
    case Operand::Proto:
        // The low four bits count array levels and the rest, minus one, name a constant. c = 0x23
        // shows levels 3 with constant 1 as the prototype; c = 0x03 has no prototype.
        return (x >> 4) ? QStringLiteral("levels %1 proto %2").arg(x & 15).arg(constantText(f, (x >> 4) - 1))
                        : QStringLiteral("levels %1").arg(x & 15);
    case Operand::Global:
        if (prog && x >= 0 && size_t(x) < prog->globals.size()) return QStringLiteral("G%1(%2)").arg(x).arg(prog->globals[size_t(x)].name);
        return QStringLiteral("G%1").arg(x);
    case Operand::Imm:
    case Operand::Flag:
    case Operand::CopyMode: return QString::number(x);
    // Range operands take their length from c: Args covers the result and c arguments (a .. a+c),
    // ArgsValue one more register for the value, and Pairs two registers per pair.
    case Operand::Args: return regRange(x, 1 + i.c);
    case Operand::ArgsValue: return regRange(x, 2 + i.c);
    case Operand::Pairs: return regRange(x, 2 * i.c);
    case Operand::Bounds:
        // The fixed flag is masked off before counting the registers, then reported as " fixed".
        return regRange(x, i.c & ~kFixedArray) + ((i.c & kFixedArray) ? QStringLiteral(" fixed") : QString());
    // For Jump the value is the whole sbx (see values below), so at pc 10 an sbx of -4 shows
    // "->7".
    case Operand::Jump: return QStringLiteral("->%1").arg(int64_t(pc) + 1 + x);
    // Only b carries the offset, read as a signed 16-bit number: b = 0xFFFE at pc 5 shows "->4".
    case Operand::Jump16: return QStringLiteral("->%1").arg(int64_t(pc) + 1 + int16_t(uint16_t(x)));
    case Operand::JumpNext:
        // The target comes from the following Jmp's sbx, counted from that Jmp: at pc 10 with
        // next.sbx 3 it shows "->15". A JumpNext instruction that is the last one shows "->?".
        if (pc + 1 < f.code.size()) return QStringLiteral("->%1").arg(int64_t(pc) + 2 + f.code[pc + 1].sbx());
        return QStringLiteral("->?");
    case Operand::Level: return QStringLiteral("up %1").arg(x);
    case Operand::OuterReg: return QStringLiteral("r%1").arg(x);
    case Operand::Type: return QStringLiteral("type %1").arg(x);
    case Operand::Routine:
        if (prog && x >= 0 && size_t(x) < prog->functions.size()) return QStringLiteral("F%1(%2)").arg(x).arg(prog->functions[size_t(x)].name);
        return QStringLiteral("F%1").arg(x);
    case Operand::Native:
        if (prog && x >= 0 && size_t(x) < prog->natives.size()) {
            const NativeSite& s = prog->natives[size_t(x)];
            return QStringLiteral("N%1(%2)").arg(x).arg(s.owner.isEmpty() ? s.name : s.owner + u'.' + s.name);
        }
        return QStringLiteral("N%1").arg(x);
    }
    return QStringLiteral("?");
}

} // namespace

QString disassemble(const Function& f, const Program* program)
{
    QString out = QStringLiteral("function %1 (params %2, registers %3)\n").arg(f.name).arg(f.numParams).arg(f.numRegs);
    for (size_t i = 0; i < f.code.size(); ++i) {
        const Instr& in = f.code[i];
        const OpShape shape = opShape(in.op);
        QStringList operands;
        // When c is Wide, b and c form one 32-bit sbx, so the b slot shows the whole value and the
        // Wide c slot shows nothing.
        const int64_t values[3] = {in.a, shape.c == Operand::Wide ? int64_t(in.sbx()) : int64_t(in.b), in.c};
        const Operand kinds[3] = {shape.a, shape.b, shape.c};
        for (int k = 0; k < 3; ++k) {
            QString t = operandText(f, program, i, in, kinds[k], values[k]);
            if (!t.isEmpty()) operands << t;
        }
        // Columns: the instruction index and its source line, each padded to four, a '*' where a
        // statement begins, the opcode name left-aligned in ten columns, then the operands.
        out += QStringLiteral("%1 [%2]%3 %4 %5\n")
                   .arg(i, 4)
                   .arg(i < f.lines.size() ? f.lines[i] : 0, 4)
                   .arg(i < f.stmtStart.size() && f.stmtStart[i] ? u'*' : u' ')
                   .arg(QLatin1String(opName(in.op)), -10)
                   .arg(operands.join(QStringLiteral(", ")));
    }
    return out;
}

} // namespace tw::script
