/*
 * FindBar works on whichever QsciScintilla it is pointed at. findNext uses Scintilla's own search.
 * replaceOne and replaceAll rewrite whole lines through tw::NcBuffer when the target is one, and
 * through the editor's selection otherwise. replaceOne replaces only when the selection is a
 * single-line, case-insensitive match of the find text, then moves on with findNext. replaceAll
 * wraps its edits in one undo action and counts matches with replacedLine.
 */
#include "app/findbar.h"

#include "nc/ncbuffer.h"

#include <Qsci/qsciscintilla.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tw::app {

namespace {

// [line] with every match of [find] (ignoring case) replaced; [count] adds them.
QString replacedLine(const QString& line, const QString& find, const QString& with, int& count)
{
    // The scan resumes after each match, so inserted text is never searched again; for example,
    // line "g1 G1" with find "g1" and with "G0" gives "G0 G0" and adds 2 to count. Callers pass a
    // non-empty find; with an empty one the position would not advance.
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = line.indexOf(find, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        result += line.mid(from, at - from) + with;
        from = at + find.size();
        ++count;
    }
    return result + line.mid(from);
}

QString withoutLineEnd(QString text)
{
    // Strips trailing CR and LF, so a replaced range stops before the line end.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

} // namespace

FindBar::FindBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FindBar"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    mFind = new QLineEdit;
    mFind->setObjectName(QStringLiteral("FindText"));
    mFind->setPlaceholderText(QStringLiteral("Find"));
    mReplaceLabel = new QLabel(QStringLiteral("with"));
    mReplace = new QLineEdit;
    mReplace->setObjectName(QStringLiteral("ReplaceText"));
    mReplace->setPlaceholderText(QStringLiteral("Replace with"));
    auto* next = new QPushButton(QStringLiteral("Find Next"));
    mReplaceButton = new QPushButton(QStringLiteral("Replace"));
    mReplaceAllButton = new QPushButton(QStringLiteral("Replace All"));
    mMessage = new QLabel;
    auto* close = new QToolButton;
    close->setText(QStringLiteral("\u00d7"));
    close->setToolTip(QStringLiteral("Close (Esc)"));
    close->setAutoRaise(true);
    layout->addWidget(new QLabel(QStringLiteral("Find")));
    layout->addWidget(mFind, 1);
    layout->addWidget(mReplaceLabel);
    layout->addWidget(mReplace, 1);
    layout->addWidget(next);
    layout->addWidget(mReplaceButton);
    layout->addWidget(mReplaceAllButton);
    layout->addWidget(mMessage);
    layout->addWidget(close);
    // Return in the find field runs findNext.
    connect(mFind, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(mReplaceButton, &QPushButton::clicked, this, [this] { replaceOne(); });
    connect(mReplaceAllButton, &QPushButton::clicked, this, [this] { replaceAll(); });
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        if (mTarget)
            mTarget->setFocus();
    });
    // The bar starts hidden until open() is called.
    hide();
}

void FindBar::open(bool replace)
{
    // Only a single-line selection becomes the find text; a multi-line one leaves the field as it
    // was.
    if (mTarget && mTarget->hasSelectedText() && !mTarget->selectedText().contains(u'\n'))
        mFind->setText(mTarget->selectedText());
    // The four replace widgets are shown or hidden together; the find widgets always stay visible.
    for (QWidget* w : {static_cast<QWidget*>(mReplaceLabel), static_cast<QWidget*>(mReplace),
                       static_cast<QWidget*>(mReplaceButton), static_cast<QWidget*>(mReplaceAllButton)})
        w->setVisible(replace);
    mMessage->clear();
    show();
    mFind->setFocus();
    // Selecting all the text lets typing replace the old find text.
    mFind->selectAll();
}

void FindBar::setFindText(const QString& text) { mFind->setText(text); }
QString FindBar::findText() const { return mFind->text(); }
void FindBar::setReplaceText(const QString& text) { mReplace->setText(text); }
QString FindBar::message() const { return mMessage->text(); }

bool FindBar::findNext()
{
    // Clearing first means a message is left only by a failed search.
    mMessage->clear();
    if (!mTarget || mFind->text().isEmpty())
        return false;
    // Plain text, any case, anywhere in a word, wrapping, forwards.
    if (mTarget->findFirst(mFind->text(), false, false, false, true, true))
        return true;
    mMessage->setText(QStringLiteral("\"%1\" not found").arg(mFind->text()));
    return false;
}

bool FindBar::replaceOne()
{
    if (!mTarget || mFind->text().isEmpty())
        return false;
    int fromLine = 0, fromIndex = 0, toLine = 0, toIndex = 0;
    mTarget->getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
    // Without a selection getSelection gives -1. A selection that spans lines or differs from the
    // find text (ignoring case) counts as no match, and the call only searches.
    if (fromLine < 0 || fromLine != toLine || mTarget->selectedText().compare(mFind->text(), Qt::CaseInsensitive) != 0) {
        findNext();
        return false;
    }
    if (auto* buffer = dynamic_cast<tw::NcBuffer*>(mTarget)) {
        // The NC program changes through its buffer; the line is one edit.
        const QString line = buffer->lineText(fromLine);
        // The line is rebuilt as the text before the match, the replacement and the text after it;
        // for example, "X1 Y2" with the match "y2" at index 3 and replacement "Y5" gives "X1 Y5".
        buffer->replaceLine(fromLine, line.left(fromIndex) + mReplace->text() + line.mid(fromIndex + mFind->text().size()));
        // The caret goes just after the replacement, so the next findNext starts beyond it and
        // cannot match inside the inserted text.
        mTarget->setCursorPosition(fromLine, fromIndex + int(mReplace->text().size()));
    } else {
        mTarget->replaceSelectedText(mReplace->text());
    }
    findNext();
    return true;
}

int FindBar::replaceAll()
{
    mMessage->clear();
    if (!mTarget || mFind->text().isEmpty())
        return 0;
    int count = 0;
    // Every line edit between beginUndoAction and endUndoAction is undone as one step.
    mTarget->beginUndoAction();
    if (auto* buffer = dynamic_cast<tw::NcBuffer*>(mTarget)) {
        for (int i = 0; i < buffer->lineCount(); ++i) {
            const QString line = buffer->lineText(i);
            const int before = count;
            const QString changed = replacedLine(line, mFind->text(), mReplace->text(), count);
            // Lines without a match are left untouched, so only changed lines become edits.
            if (count != before)
                buffer->replaceLine(i, changed);
        }
    } else {
        for (int i = 0; i < mTarget->lines(); ++i) {
            const QString line = withoutLineEnd(mTarget->text(i));
            const int before = count;
            const QString changed = replacedLine(line, mFind->text(), mReplace->text(), count);
            if (count != before) {
                // The line's text is selected without its line end and replaced, so the line break
                // stays in place.
                mTarget->setSelection(i, 0, i, int(line.size()));
                mTarget->replaceSelectedText(changed);
            }
        }
    }
    mTarget->endUndoAction();
    // The count is shown on the bar even when it is 0.
    mMessage->setText(QStringLiteral("%1 replaced").arg(count));
    return count;
}

} // namespace tw::app
