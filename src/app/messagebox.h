// The program's own message box TMy, the message routine, the shell "Open" routine
// and Help "Index".
#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace tw::app {

// Dialog results of the message box, as the Windows codes.
enum MessResult { mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// [body] with a space put in front of every backslash, so that a path can wrap at its
// separators: C:\Data\x.ini becomes C: \Data \x.ini.
QString SpaceBackslashes(const QString& body);

class TMy : public QDialog {
    Q_OBJECT
public:
    explicit TMy(QWidget* parent = nullptr);

    // Shows [Title] and [Body] with the buttons and picture of [MessageType] and
    // returns the result of the button pressed (closing the box returns 2):
    //   1: Yes (6), No (7), question       3: Yes (6), No (7), stop
    //   4: OK (1), Cancel (2), stop        any other: OK (1), warning
    int Mess(const QString& Title, const QString& Body, int MessageType);

    // The parts, also reachable by findChild under these object names.
    QLabel* ImageWarning = nullptr;
    QLabel* ImageStop = nullptr;
    QLabel* ImageQuestion = nullptr;
    QLabel* TitleLabel = nullptr;
    QLabel* BodyLabel = nullptr;
    QPushButton* Button1 = nullptr;  // never shown by Mess
    QPushButton* Button2 = nullptr;  // left button of a pair
    QPushButton* Button3 = nullptr;  // right button of a pair, or the only one

    // Mess without running the box: sets the texts, buttons and picture only.
    void prepare(const QString& Title, const QString& Body, int MessageType);

    void reject() override;  // the close box and Escape: result 2

private:
    void buttonClicked(QPushButton* button);

    int mMessageType = 0;
    int mResult2 = 0;
    int mResult3 = 0;
};

// The message routine: a message box owned by [owner] shows one message; the result
// is not passed on.
void showMessage(QWidget* owner, const QString& title, const QString& body, int messageType);

// The shell "Open" routine: starts the program [file] names with [params] as its one
// argument (in [dir] when given), or opens any other name with the desktop's handler.
// [showCmd] (a Windows show-window code) is left to the desktop. Failures are not
// reported.
void shellOpen(const QString& file, const QString& params, const QString& dir, int showCmd);

// Help "Index": opens [helpFile] with the desktop's handler when it exists; otherwise
// shows "Cannot Find Help File" with the file's full path (message type 0).
void helpIndex(QWidget* owner, const QString& helpFile);

} // namespace tw::app
