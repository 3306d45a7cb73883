#include "bytecode.h"

namespace tw::script {

const char* opName(Op op)
{
    static const char* const names[] = {
#define TW_OP_NAME(name, doc) #name,
        TW_OPCODES(TW_OP_NAME)
#undef TW_OP_NAME
    };
    size_t i = size_t(op);
    return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

} // namespace tw::script

namespace tw::script {

QString disassemble(const Function& f)
{
    QString out = QStringLiteral("function %1 (params %2, registers %3)\n").arg(f.name).arg(f.numParams).arg(f.numRegs);
    for (size_t i = 0; i < f.code.size(); ++i) {
        const Instr& in = f.code[i];
        out += QStringLiteral("%1 [%2]%3 %4 %5 %6 %7\n")
                   .arg(i, 4)
                   .arg(f.lines[i], 4)
                   .arg(f.stmtStart[i] ? u'*' : u' ')
                   .arg(QLatin1String(opName(in.op)), -10)
                   .arg(in.a)
                   .arg(in.b)
                   .arg(in.c);
    }
    return out;
}

} // namespace tw::script
