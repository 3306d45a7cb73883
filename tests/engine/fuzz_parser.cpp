// Arbitrary bytes as a Pascal or Basic unit (the first byte picks the dialect):
// compiling must give a program or errors, never a crash or a hang. Programs that
// compile are not run: a fuzzed program may loop forever by design.
#include "engine/engine.h"

#include <cstddef>
#include <cstdint>

using namespace tw::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 20000) return 0;
    static Engine* engine = new Engine;
    Language lang = (data[0] & 1) ? Language::Basic : Language::Pascal;
    engine->setOptionExplicit((data[0] & 2) != 0);
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    engine->compile({SourceUnit{QStringLiteral("Fuzz"), text, lang}});
    return 0;
}
