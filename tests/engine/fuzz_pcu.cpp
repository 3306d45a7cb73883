// Fuzz target for the compiled-script loader: any bytes in, either a clear refusal
// or a program that passed verification. A program that loads and calls no native
// routine also runs, with the execution hook halting it within milliseconds, so the
// VM itself is exercised on every verified (however odd) program.
#include "engine/engine.h"
#include "outputhost.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstring>

using namespace tw::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static tw::test::OutputHost host;
    static Engine* engine = [] {
        auto* e = new Engine;
        e->setHost(&host);
        e->setExecHookInterval(2);
        e->setOnExecHook([e] { e->requestHalt(); });
        e->setCallExecHookEvent(true);
        return e;
    }();
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The fuzzer cannot forge a checksum, so it would never get past it: seal every
    // input as a deliberate forger would, and let the decoder and verifier face it.
    // (The checksum test itself is a unit test.)
    constexpr qsizetype kHeader = 28;
    if (bytes.size() >= kHeader) {
        uint64_t h = 14695981039346656037ull;
        for (qsizetype i = kHeader; i < bytes.size(); ++i) {
            h ^= uint8_t(bytes[i]);
            h *= 1099511628211ull;
        }
        std::memcpy(bytes.data() + kHeader - 8, &h, 8);
    }
    host.output.clear();
    host.messages.clear();
    if (engine->loadCode(bytes, QStringLiteral("fuzz.pcu")) && engine->program()->natives.empty()) engine->run();
    return 0;
}
