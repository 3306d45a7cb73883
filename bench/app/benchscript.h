// Running a benchmark script over an NC buffer as the window's Run Script and the
// headless runner do: through the engine and the operations library.
#pragma once

#include "engine/engine.h"
#include "nc/opshost.h"
#include "scriptlib/tapewrightops.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

namespace tw::bench {

// Runs the Pascal [scriptText] on [buffer]; a script that fails ends the benchmark.
inline void RunScript(tw::NcBuffer& buffer, const QString& scriptText)
{
    tw::HeadlessHost host(&buffer);
    tw::OpsModule::instance().setHost(&host);
    tw::script::Engine engine;
    tw::script::SourceUnit unit{QStringLiteral("bench"), scriptText, tw::script::Language::Pascal};
    if (!engine.compile({unit}, 0)) {
        std::fprintf(stderr, "the benchmark script does not compile\n");
        std::exit(1);
    }
    if (!engine.run()) {
        std::fprintf(stderr, "the benchmark script failed: %s\n",
                     qPrintable(engine.lastError() ? engine.lastError()->message : QString()));
        std::exit(1);
    }
    tw::OpsModule::instance().setHost(nullptr);
}

} // namespace tw::bench
