// The find and replace bar under the editors: Find (Ctrl+F), Replace (Ctrl+H), Find
// Next (F3) in whichever editor the user worked in last, the script editor or the NC
// program. Matches ignore case. Lines of the NC program are rewritten through its
// buffer (tw::NcBuffer), so a replacement is an edit like any other; Replace All is
// one undo step in either editor.
#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;

namespace tw::app {

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent = nullptr);

    // The editor searched; the bar follows the window's choice.
    void setTarget(QsciScintilla* editor) { mTarget = editor; }
    QsciScintilla* target() const { return mTarget; }

    // Shows the bar with the find field (and the replace field when [replace]) and
    // the editor's selection as the text to find.
    void open(bool replace);
    void setFindText(const QString& text);
    QString findText() const;
    void setReplaceText(const QString& text);

    // Selects the next match after the caret, wrapping at the end; false (with a
    // message on the bar) when there is none.
    bool findNext();
    // Replaces the selected match and finds the next; false when nothing was selected
    // as a match (then it finds one first).
    bool replaceOne();
    // Replaces every match; returns how many.
    int replaceAll();
    QString message() const;

private:
    QsciScintilla* mTarget = nullptr;
    QLineEdit* mFind = nullptr;
    QLineEdit* mReplace = nullptr;
    QLabel* mReplaceLabel = nullptr;
    QPushButton* mReplaceButton = nullptr;
    QPushButton* mReplaceAllButton = nullptr;
    QLabel* mMessage = nullptr;
};

} // namespace tw::app
