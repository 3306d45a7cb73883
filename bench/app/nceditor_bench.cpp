// The NC editor with a program of 1,000,000 lines, step by step as an engineer works:
// load the file, show it, run a script doing SelectAll and Scale('X', 2) (one undo
// step), show the result, save it. Beside each step the same work on the in-memory
// line store that the headless runner uses, and at the end the headless runner
// itself (tapewright-run --nc --out) doing load, run and save in one process.
// Target: every editor step at most 2 s of wall time.
//
// Wall time and the CPU time of this thread (of the child for the runner) are both
// shown: the machine is shared, and CPU time is the steadier of the two.
//
//   bench_app_nceditor [LINES [SCRIPT.psc]]   (default 1,000,000 and select_scale.psc)
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "app/benchscript.h"
#include "common/benchutil.h"
#include "common/ncprogram.h"
#include "engine/engine.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/ncfile.h"
#include "nc/opshost.h"
#include "scriptlib/tapewrightops.h"
#include "words/operror.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <algorithm>
#include <functional>

namespace {

using tw::bench::ChildrenCpuSeconds;
using tw::bench::RunScript;
using tw::bench::ThreadCpuSeconds;

struct Timing {
    double wall = 0;
    double cpu = 0;
};

Timing Measure(const std::function<void()>& work)
{
    QElapsedTimer timer;
    const double cpu0 = ThreadCpuSeconds();
    timer.start();
    work();
    return {timer.nsecsElapsed() * 1e-9, ThreadCpuSeconds() - cpu0};
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

[[noreturn]] void Fail(const QString& message)
{
    std::fprintf(stderr, "bench_app_nceditor: %s\n", qPrintable(message));
    std::exit(1);
}

void Row(const char* step, const Timing& editor, const Timing* store, bool targeted = true)
{
    std::printf("%-34s %8.3f %8.3f", step, editor.wall, editor.cpu);
    if (store)
        std::printf("   %8.3f %8.3f", store->wall, store->cpu);
    else
        std::printf("   %8s %8s", "", "");
    std::printf("   %s\n", !targeted ? "" : editor.wall <= 2.0 ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int lineCount = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    if (lineCount <= 0)
        Fail(QStringLiteral("LINES must be a positive number, not '%1'").arg(QString::fromLocal8Bit(argv[1])));

    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("program.nc"));
    if (!tw::bench::NcProgramGenerator::write(tw::bench::NcProgramGenerator().lines(lineCount), input))
        Fail(QStringLiteral("cannot write %1").arg(input));
    const QString scriptPath = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral(TW_BENCH_SCRIPT);
    const QString scriptText = QString::fromUtf8(ReadAll(scriptPath));
    if (scriptText.isEmpty())
        Fail(QStringLiteral("cannot read %1").arg(scriptPath));
    tw::RegisterTapewrightOps();

    std::printf("%d lines, %lld bytes; script %s\n", lineCount, static_cast<long long>(QFileInfo(input).size()),
                qPrintable(QFileInfo(scriptPath).fileName()));
    std::printf("%-34s %8s %8s   %8s %8s   %s\n", "step", "wall s", "cpu s", "store", "cpu s",
                "editor <= 2 s");

    // The editor, shown at a window's size.
    tw::app::NcEditor editor;
    editor.resize(900, 700);
    editor.show();
    QApplication::processEvents();
    tw::LineStore store;

    QString error;
    const Timing loadEditor = Measure([&] {
        if (!tw::app::loadNcFile(editor, input, &error))
            Fail(error);
    });
    const Timing loadStore = Measure([&] { tw::LoadFile(store, input); });
    Row("Load NC", loadEditor, &loadStore);
    Row("  first paint", Measure([&] { editor.grab(); }), nullptr);

    const Timing runEditor = Measure([&] {
        editor.beginScriptRun();
        RunScript(editor, scriptText);
        editor.endScriptRun();
    });
    const Timing runStore = Measure([&] { RunScript(store, scriptText); });
    Row("Run script", runEditor, &runStore);
    Row("  paint after the run", Measure([&] { editor.grab(); }), nullptr);
    if (editor.lineCount() != store.lineCount())
        Fail(QStringLiteral("the editor and the store differ in lines after the run"));

    const QString outEditor = dir.filePath(QStringLiteral("editor.nc"));
    const QString outStore = dir.filePath(QStringLiteral("store.nc"));
    const Timing saveEditor = Measure([&] {
        if (!tw::app::saveNcFileAs(editor, outEditor, &error))
            Fail(error);
    });
    const Timing saveStore = Measure([&] { tw::SaveNcFile(store, outStore); });
    Row("Save NC As", saveEditor, &saveStore);

    const Timing total{loadEditor.wall + runEditor.wall + saveEditor.wall, loadEditor.cpu + runEditor.cpu + saveEditor.cpu};
    const Timing totalStore{loadStore.wall + runStore.wall + saveStore.wall, loadStore.cpu + runStore.cpu + saveStore.cpu};
    Row("load + run + save", total, &totalStore, false);

    // Undo of the whole run, as the user would after a wrong script: one step.
    Row("  undo the run (one step)", Measure([&] {
            editor.undo(); // the trimming done by the save
            editor.undo(); // the script run
        }),
        nullptr);

    // The headless runner: one process doing load, run and save.
    const QString outRunner = dir.filePath(QStringLiteral("runner.nc"));
    QProcess runner;
    const double childCpu0 = ChildrenCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    runner.start(QStringLiteral(TW_RUNNER),
                 {QStringLiteral("--nc"), input, QStringLiteral("--out"), outRunner, scriptPath});
    if (!runner.waitForFinished(600000) || runner.exitCode() != 0)
        Fail(QStringLiteral("tapewright-run failed: %1").arg(QString::fromLocal8Bit(runner.readAllStandardError())));
    const Timing runnerTime{timer.nsecsElapsed() * 1e-9, ChildrenCpuSeconds() - childCpu0};
    std::printf("%-34s %8.3f %8.3f   (whole process: start, load, run, save)\n", "tapewright-run --nc --out",
                runnerTime.wall, runnerTime.cpu);

    const double ratio = total.wall / runnerTime.wall;
    std::printf("%-34s %8.2f   target <= 1.5: %s\n", "editor / runner (wall)", ratio, ratio <= 1.5 ? "met" : "MISSED");

    const QByteArray bytes = ReadAll(outEditor);
    const bool same = bytes == ReadAll(outStore) && bytes == ReadAll(outRunner);
    std::printf("saved files of editor, store and runner identical: %s\n", same ? "yes" : "NO");

    // Five runs one after another, as an engineer trying a script again and again:
    // the resident set after them (the undo history of every run held), and the undo
    // of the last run as one step. The in-memory store is given up first: the window
    // has none.
    store = tw::LineStore();
    const auto textHash = [&] {
        size_t h = 0;
        for (int i = 0; i < editor.lineCount(); ++i)
            h = h * 31 + qHash(editor.lineText(i));
        return h;
    };
    size_t beforeLast = 0;
    double slowest = 0;
    for (int run = 1; run <= 5; ++run) {
        if (run == 5)
            beforeLast = textHash();
        const Timing t = Measure([&] {
            editor.beginScriptRun();
            RunScript(editor, scriptText);
            editor.endScriptRun();
            editor.grab();
        });
        slowest = std::max(slowest, t.wall);
    }
    const double fileMb = QFileInfo(input).size() / 1048576.0;
    editor.runUndoBytes(); // waits for the history's compression
    const double residentMb = tw::bench::ResidentKb() / 1024.0;
    const double limitMb = 4 * fileMb + 150;
    std::printf("%-34s %8.3f s (slowest, with a paint)\n", "five runs", slowest);
    std::printf("%-34s %8.1f MB   target < 4 x %.1f MB + 150 MB = %.1f MB: %s\n", "resident after five runs", residentMb,
                fileMb, limitMb, residentMb < limitMb ? "met" : "MISSED");
    std::printf("%-34s %8.1f MB\n", "  of it the runs' undo history", editor.runUndoBytes() / 1048576.0);
    const Timing undoLast = Measure([&] { editor.undo(); });
    const bool oneStep = textHash() == beforeLast;
    std::printf("%-34s %8.3f s   one step: %s\n", "undo of the last run", undoLast.wall, oneStep ? "yes" : "NO");
    return same && oneStep ? 0 : 1;
}
