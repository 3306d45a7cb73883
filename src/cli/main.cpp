// tapewright-run: the headless runner. Runs a script project against an NC program
// without the workbench window, for a DNC station or a CI job.
//
//   tapewright-run [options] MAIN [UNIT ...]
//
// Exit status: 0 clean run, 1 compile error, 2 run-time error, 3 stopped, 64 bad
// usage, 74 an output could not be written.
#include "cli/runner.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <cstdio>
#include <memory>
#include <new>

#include <csignal>

// An X display named ":0" (or "unix:0.0") is reachable when its socket exists; a
// display on another host is taken as reachable. A display that cannot be reached
// would end the program before it starts, so the runner goes without one instead.
static bool x11Reachable(const QByteArray& display)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0) return false;
    const QByteArray host = display.left(colon);
    if (!host.isEmpty() && host != "unix") return true;
    QByteArray number = display.mid(colon + 1);
    if (const qsizetype dot = number.indexOf('.'); dot >= 0) number = number.left(dot);
    return QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X") + QString::fromLatin1(number));
}

static bool hasDisplay()
{
#ifdef Q_OS_WIN
    return true;
#else
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           || x11Reachable(qgetenv("DISPLAY"));
#endif
}

int main(int argc, char** argv)
{
    // A reader of standard output that goes away gives EPIPE, which the runner reports.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // Script forms need a window system: with a display (or a platform named in
        // QT_QPA_PLATFORM, such as offscreen) the runner shows them; without one,
        // showing a form is a run-time error that says so. A PNG picture (--plot)
        // needs fonts, so a GUI application, on no screen when there is no display.
        QStringList raw;
        for (int i = 1; i < argc; ++i)
            raw << QString::fromLocal8Bit(argv[i]);
        std::unique_ptr<QCoreApplication> app;
        if (hasDisplay()) {
            app = std::make_unique<QApplication>(argc, argv);
        } else if (tw::cli::needsGuiApplication(raw)) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            app = std::make_unique<QGuiApplication>(argc, argv);
        } else {
            app = std::make_unique<QCoreApplication>(argc, argv);
        }
        QStringList args = QCoreApplication::arguments();
        args.removeFirst();
        return tw::cli::runMain(args);
    } catch (const std::bad_alloc&) {
        // Memory ran out outside a script (a run-time error inside one is the
        // script's to catch). The message is a literal: formatting one could fail.
        std::fputs("tapewright-run: error: Out of memory\n", stderr);
        return tw::cli::ExitRuntimeError;
    }
}
