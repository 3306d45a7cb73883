// tapewright: the workbench window.
//
//   tapewright [--nc FILE] [PROJECT.ssproj | UNIT.psc | UNIT.bsc ...]
// opens the NC test file and the scripts given, as Load NC, Open Project and Open Unit
// would.
//
// TAPEWRIGHT_QUIT_AFTER_SHOW=1 makes the program print the time from its start to the
// first paint of the main window (in milliseconds, on standard output) and quit: the
// start-up benchmark uses it.
#include "app/errorreport.h"
#include "app/firstpaint.h"
#include "app/mainform.h"
#include "app/startup.h"

#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QElapsedTimer clock;
    clock.start();
    tw::app::TapewrightApplication app(argc, argv);
    tw::app::Workbench workbench;
    tw::app::TMainForm& window = workbench.mainForm();

    // Qt has taken its own options (-platform, -style ...) out of the list already.
    const QStringList args = QCoreApplication::arguments().mid(1);
    const char usage[] = "usage: tapewright [--nc FILE] [PROJECT.ssproj | UNIT.psc | UNIT.bsc ...]\n";
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == u"--help" || arg == u"-h") {
            std::printf("%s", usage);
            return 0;
        }
        if (arg == u"--nc") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "tapewright: --nc needs a file name\n%s", usage);
                return 64;
            }
            window.loadNcTestFile(args.at(++i));
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            std::fprintf(stderr, "tapewright: unknown option %s\n%s", qPrintable(arg), usage);
            return 64;
        } else {
            window.openScript(arg);
        }
    }

    window.show();
    tw::app::QuitAfterFirstPaintIfAsked(window, clock);
    return app.exec();
}
