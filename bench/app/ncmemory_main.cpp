// The memory the workbench's NC editor takes for a program: loads FILE as the window
// does (File > Open), paints it once, and prints the peak resident set of the process
// in kilobytes. With SCRIPT, then runs it RUNS times as the window's Run Script does
// (each run one undo step) and prints the resident set after the runs in kilobytes on
// a second line. bench/app/memory.sh runs it beside the headless runner.
//
//   bench_app_ncmemory FILE [SCRIPT.psc [RUNS]]
#include "app/benchscript.h"
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "common/benchutil.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: bench_app_ncmemory FILE [SCRIPT.psc [RUNS]]\n");
        return 64;
    }
    tw::app::NcEditor editor;
    editor.resize(900, 700);
    editor.show();
    QApplication::processEvents();
    QString error;
    if (!tw::app::loadNcFile(editor, QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    editor.grab();
    QApplication::processEvents();
    std::printf("%ld\n", tw::bench::PeakResidentKb());
    if (argc < 3)
        return 0;

    QFile scriptFile(QString::fromLocal8Bit(argv[2]));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    const QString script = QString::fromUtf8(scriptFile.readAll());
    const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
    tw::RegisterTapewrightOps();
    for (int i = 0; i < runs; ++i) {
        editor.beginScriptRun();
        tw::bench::RunScript(editor, script);
        editor.endScriptRun();
        editor.grab();
        QApplication::processEvents();
    }
    editor.runUndoBytes(); // waits for the history's compression
    std::printf("%ld\n", tw::bench::ResidentKb());
    return 0;
}
