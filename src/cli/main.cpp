// tapewright-run: the headless runner. Runs a script project against an NC program
// without the workbench window, for a DNC station or a CI job.
//
//   tapewright-run [options] MAIN [UNIT ...]
//
// Exit status: 0 clean run, 1 compile error, 2 run-time error, 64 bad usage.
#include "cli/runner.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return tw::cli::runMain(args);
}
