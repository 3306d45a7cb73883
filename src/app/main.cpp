// tapewright: the workbench window.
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
#include <cstring>

namespace {

// The text of --help; the manual page is made from it.
const char kUsage[] =
    "usage: tapewright [options] [FILE ...]\n"
    "Opens the Tapewright workbench: the script editor and the NC test program side by\n"
    "side. Each FILE opens by its type: a project (.ssproj) or a Pascal or Basic unit\n"
    "(.psc, .bsc) in the script editor; a compiled script (.pcu) runs over the NC test\n"
    "program once the user confirms; any other file (.nc, .tap, .ngc, .cnc ...) is\n"
    "loaded into the NC pane as the NC test file.\n"
    "  --nc FILE                load FILE into the NC pane, whatever its name\n"
    "  --help                   print this text and exit\n"
    "  --version                print the version and exit\n"
    "The options of Qt (-platform, -style ...) are taken as well. The settings file\n"
    "Tapewright.ini in the user files folder keeps the script language; Look=Desktop\n"
    "in its section [Tapewright] gives the desktop's own style.\n"
    "Exit status: 0 when the window has been closed, 64 bad usage.\n";

} // namespace

int main(int argc, char** argv)
{
    // Help and version need no window system.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("tapewright %s\n", TW_VERSION);
            return 0;
        }
    }

    QElapsedTimer clock;
    clock.start();
    tw::app::TapewrightApplication app(argc, argv);
    tw::app::Workbench workbench;
    tw::app::TMainForm& window = workbench.mainForm();

    // Qt has taken its own options (-platform, -style ...) out of the list already.
    const QStringList args = QCoreApplication::arguments().mid(1);
    QStringList files;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        if (arg == u"--nc") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "tapewright: --nc needs a file name\n%s", kUsage);
                return 64;
            }
            window.loadNcTestFile(args.at(++i));
        } else if (arg.startsWith(u'-') && arg.size() > 1) {
            std::fprintf(stderr, "tapewright: unknown option %s\n%s", qPrintable(arg), kUsage);
            return 64;
        } else {
            files << arg;
        }
    }

    window.show();
    // Files open once the window is up, so that a question (a compiled script's run)
    // has a window to stand on.
    for (const QString& file : files)
        window.openFile(file);
    tw::app::QuitAfterFirstPaintIfAsked(window, clock);
    return app.exec();
}
