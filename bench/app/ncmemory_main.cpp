// The memory the workbench's NC editor takes for a program: loads FILE as the window
// does (File > Open), paints it once, and prints the peak resident set of the process
// in kilobytes. bench/app/memory.sh runs it beside the headless runner.
//
//   bench_app_ncmemory FILE
#include "app/nceditor.h"
#include "app/ncfilecommands.h"

#include <QApplication>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_app_ncmemory FILE\n");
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
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%ld\n", usage.ru_maxrss);
    return 0;
}
