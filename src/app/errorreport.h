// The application-wide error report: whatever a command does not handle itself is
// shown to the user in one dialog, and the program goes on with the window as it was.
// Commands run their work through guarded(); anything that still escapes into Qt's
// event delivery is caught by TapewrightApplication::notify as the last line.
#pragma once

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <utility>

namespace tw::app {

class ErrorReport {
public:
    // Shows [message]; [context] names what was being done ("Load NC"), may be empty.
    using Presenter = std::function<void(const QString& context, const QString& message)>;

    static void report(const QString& context, const QString& message);
    // Reports the exception being handled; call only inside a catch block.
    static void reportCurrentException(const QString& context);

    // Replaces the dialog (tests, or a program without windows). An empty presenter
    // restores the dialog.
    static void setPresenter(Presenter presenter);
    // How many errors were reported since the program started.
    static int reportCount();
    // The text of the last report, as the dialog showed it.
    static QString lastMessage();
    // The dialog's caption.
    static QString dialogTitle();
};

// The message of the exception being handled (OpError, std::exception, anything else).
QString currentExceptionMessage();

// Runs [work]; an exception it throws is reported under [context]. Returns whether
// [work] finished without one.
template <class Work>
bool guarded(const QString& context, Work&& work)
{
    try {
        std::forward<Work>(work)();
        return true;
    } catch (...) {
        ErrorReport::reportCurrentException(context);
        return false;
    }
}

// The QApplication of the workbench: an exception that a handler lets escape into
// Qt's event delivery is reported instead of ending the program.
class TapewrightApplication : public QApplication {
public:
    TapewrightApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace tw::app
