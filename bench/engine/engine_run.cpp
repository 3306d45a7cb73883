// Runs a script file: engine_run [--compile-only] [--repeat N] [--break LINE
// [--step-over]] FILE.psc|FILE.bsc
// Writes the script's output to standard output; with --time, the compile and
// run times to standard error. --break sets a breakpoint on LINE of the file and
// continues at once from every stop; with --step-over the first stop steps over
// its statement instead (the debugger's cost on a call it steps over).
#include "engine/debugger.h"
#include "engine/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <ctime>

using namespace tw::script;

int main(int argc, char** argv)
{
    bool compileOnly = false, timing = false, stepOver = false;
    int repeat = 1, breakLine = 0;
    QString path;
    for (int i = 1; i < argc; ++i) {
        QString a = QString::fromLocal8Bit(argv[i]);
        if (a == u"--compile-only") compileOnly = true;
        else if (a == u"--time") timing = true;
        else if (a == u"--repeat" && i + 1 < argc) repeat = atoi(argv[++i]);
        else if (a == u"--break" && i + 1 < argc) breakLine = atoi(argv[++i]);
        else if (a == u"--step-over") stepOver = true;
        else path = a;
    }
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "usage: engine_run [--compile-only] [--time] [--repeat N] FILE\n");
        return 64;
    }
    QString text = QString::fromUtf8(f.readAll());
    QFileInfo fi(path);
    Engine engine;
    SourceUnit unit{fi.completeBaseName(), text,
                    fi.suffix().compare(u"bsc", Qt::CaseInsensitive) == 0 ? Language::Basic : Language::Pascal};
    // Basic has no console statement: Print writes its arguments, space separated.
    MethodDef& print = engine.DefineGlobalMethod(QStringLiteral("Print"), 0, ResultKind::None, [](VirtualMachine& vm) {
        QStringList parts;
        for (int i = 0; i < vm.InputArgCount(); ++i) parts << vm.GetInputArg(i).toString();
        vm.engine().host().WriteText(parts.join(u' ') + u'\n');
    });
    print.varArgs = true;
    QElapsedTimer t;
    t.start();
    // Compile time as process CPU time: on a shared machine wall time mostly
    // measures the other processes.
    timespec c0{}, c1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
    bool ok = true;
    for (int r = 0; r < repeat && ok; ++r) ok = engine.compile({unit});
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
    double compileMs = ((c1.tv_sec - c0.tv_sec) * 1e3 + (c1.tv_nsec - c0.tv_nsec) / 1e6) / repeat;
    if (!ok) {
        const auto& e = *engine.lastError();
        std::fprintf(stderr, "%s(%d,%d): %s\n", e.unitName.toUtf8().constData(), e.line, e.column,
                     e.message.toUtf8().constData());
        return 1;
    }
    if (timing) std::fprintf(stderr, "compile: %.3f ms CPU\n", compileMs);
    if (qEnvironmentVariableIsSet("TW_DUMP"))
        for (const auto& fn : engine.program()->functions) std::fprintf(stderr, "%s", disassemble(fn, engine.program()).toUtf8().constData());
    if (compileOnly) return 0;
    int stops = 0;
    if (breakLine > 0) {
        engine.debugger().ToggleBreakpoint(unit.name, breakLine);
        engine.debugger().OnPaused = [&] {
            if (++stops == 1 && stepOver) engine.debugger().StepOver();
            else engine.debugger().Run();
        };
    }
    t.restart();
    ok = engine.run();
    std::fflush(stdout);
    if (timing) std::fprintf(stderr, "run: %.3f s\n", t.nsecsElapsed() / 1e9);
    if (breakLine > 0) std::fprintf(stderr, "stops: %d\n", stops);
    if (!ok) {
        const auto& e = *engine.lastError();
        std::fprintf(stderr, "%s(%d): %s\n", e.unitName.toUtf8().constData(), e.line, e.message.toUtf8().constData());
        return 2;
    }
    return 0;
}
