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
