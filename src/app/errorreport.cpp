/*
 * Keeps one process-wide report state that counts every report and remembers its composed text.
 * Each report then goes to an installed presenter, to a modal critical message box when the
 * application object is a QApplication, or to qWarning otherwise. currentExceptionMessage rethrows
 * the exception in flight to turn an OpError, a std::exception or anything else into text.
 * TapewrightApplication::notify uses it to report exceptions that escape event delivery, and
 * answers false for that event.
 */
#include "app/errorreport.h"

#include "words/operror.h"

#include <QMessageBox>
#include <QWidget>

namespace tw::app {

namespace {

// Shared by every ErrorReport call; count and last are updated before the report is presented.
struct ReportState {
    ErrorReport::Presenter presenter;
    int count = 0;
    QString last;
};

ReportState& state()
{
    // Function-local static: built on the first call, and its initialisation is thread-safe in
    // C++11 and later.
    static ReportState s;
    return s;
}

QString composeMessage(const QString& context, const QString& message)
{
    if (context.isEmpty())
        return message;
    // Example: context "Load NC" and message "bad word" give "Load NC: bad word".
    return QStringLiteral("%1: %2").arg(context, message);
}

void showDialog(const QString& text)
{
    // The dialog belongs to the window the user works in, so it stays on top of it;
    // without a window (start-up) it stands alone.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, ErrorReport::dialogTitle(), text, QMessageBox::Ok, owner);
    box.setObjectName(QStringLiteral("ErrorReportDialog"));
    box.exec();
}

} // namespace

void ErrorReport::report(const QString& context, const QString& message)
{
    ReportState& s = state();
    const QString text = composeMessage(context, message);
    ++s.count;
    s.last = text;
    // The presenter gets context and message separately, not the composed text; lastMessage still
    // holds the composed form.
    if (s.presenter)
        s.presenter(context, message);
    else if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        showDialog(text);
    else
        qWarning("%s", qPrintable(text));
}

void ErrorReport::reportCurrentException(const QString& context)
{
    report(context, currentExceptionMessage());
}

void ErrorReport::setPresenter(Presenter presenter) { state().presenter = std::move(presenter); }
int ErrorReport::reportCount() { return state().count; }
QString ErrorReport::lastMessage() { return state().last; }
QString ErrorReport::dialogTitle() { return QStringLiteral("Tapewright - Error"); }

QString currentExceptionMessage()
{
    try {
        // A bare throw rethrows the exception being handled; with none active it calls
        // std::terminate, hence the catch-block-only rule.
        throw;
    } catch (const OpError& e) {
        // OpError is tried first, so its own message() is used before the other handlers.
        return e.message();
    } catch (const std::exception& e) {
        // what() is narrow text and is decoded with the local 8-bit encoding.
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

TapewrightApplication::TapewrightApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool TapewrightApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ErrorReport::reportCurrentException(QString());
        // false tells Qt the event was not handled; the program keeps running with the window as
        // it was.
        return false;
    }
}

} // namespace tw::app
