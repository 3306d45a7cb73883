#include "ide/scripteditor.h"

#include "ide/basiclexer.h"

#include <Qsci/qsciabstractapis.h>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscistyle.h>
#include <QColor>
#include <QContextMenuEvent>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <algorithm>

namespace tw::ide {

using tw::script::Language;

namespace {

QFont editorFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setStyleHint(QFont::TypeWriter);
    // 13 pixels on a 96 dpi screen, given in points: Scintilla takes the point size,
    // and a pixel-sized font reaches it as -1 (text a few pixels high).
    f.setPointSizeF(13 * 72.0 / 96.0);
    return f;
}

// The style of the error message shown under the error line. Style numbers from 40
// on are free of the lexers' own styles (Pascal uses up to 23) and of Scintilla's
// predefined ones (32 to 39).
constexpr int kErrorAnnotationStyle = 60;
// The id of the user list that offers quick fixes.
constexpr int kQuickFixList = 7;

} // namespace

// The completion source of the editor's lexer: answers from the editor's list at once
// (QsciAPIs would prepare its word list on a worker thread).
class CompletionApis : public QsciAbstractAPIs {
public:
    CompletionApis(QsciLexer* lexer, const QList<CompletionEntry>* entries) : QsciAbstractAPIs(lexer), mEntries(entries) {}

    // [context] holds the words before the caret joined by member dots; the names
    // here are global, so "obj.Sc" offers none of them.
    void updateAutoCompletionList(const QStringList& context, QStringList& list) override
    {
        if (context.size() != 1) return;
        const QString prefix = context.last();
        if (prefix.isEmpty()) return;
        for (const CompletionEntry& e : *mEntries)
            if (e.name.startsWith(prefix, Qt::CaseInsensitive)) list << e.name;
    }

    QStringList callTips(const QStringList& context, int, QsciScintilla::CallTipsStyle, QList<int>& shifts) override
    {
        QStringList tips;
        // The editor passes the routine's name followed by an empty word.
        QStringList words = context;
        if (!words.isEmpty() && words.last().isEmpty()) words.removeLast();
        if (words.size() != 1) return tips;
        const QString name = words.last();
        if (name.isEmpty()) return tips;
        for (const CompletionEntry& e : *mEntries)
            if (!e.callTip.isEmpty() && e.name.compare(name, Qt::CaseInsensitive) == 0) {
                tips << e.callTip;
                shifts << 0;
            }
        return tips;
    }

private:
    const QList<CompletionEntry>* mEntries;
};

ScriptEditor::ScriptEditor(QWidget* parent) : QsciScintilla(parent)
{
    setUtf8(true);
    setFont(editorFont());
    setWrapMode(WrapNone);
    setEolMode(EolUnix);
    setIndentationsUseTabs(false);
    setTabWidth(2);
    setAutoIndent(true);
    setBraceMatching(SloppyBraceMatch);

    // Margin 0: line numbers; margin 1: breakpoints and the execution arrow.
    setMarginType(kNumberMargin, NumberMargin);
    setMarginLineNumbers(kNumberMargin, true);
    setMarginWidth(kNumberMargin, QStringLiteral("00000"));
    setMarginType(kBreakpointMargin, SymbolMargin);
    setMarginWidth(kBreakpointMargin, 16);
    setMarginSensitivity(kBreakpointMargin, true);
    setMarginSensitivity(kNumberMargin, true);
    setMarginMarkerMask(kNumberMargin, 0);
    setMarginMarkerMask(kBreakpointMargin, (1 << BreakpointMarker) | (1 << ExecutionArrowMarker));

    markerDefine(Circle, BreakpointMarker);
    setMarkerBackgroundColor(QColor(0xD0, 0x20, 0x20), BreakpointMarker);
    setMarkerForegroundColor(QColor(0x80, 0x00, 0x00), BreakpointMarker);
    markerDefine(RightArrow, ExecutionArrowMarker);
    setMarkerBackgroundColor(QColor(0x20, 0x60, 0xD0), ExecutionArrowMarker);
    markerDefine(Background, ExecutionBackMarker);
    setMarkerBackgroundColor(QColor(0xC8, 0xDC, 0xFF), ExecutionBackMarker);
    markerDefine(Background, ErrorMarker);
    setMarkerBackgroundColor(QColor(0xFF, 0xC8, 0xC8), ErrorMarker);

    setAnnotationDisplay(AnnotationBoxed);

    setAutoCompletionSource(AcsAll);
    setAutoCompletionThreshold(2);
    setAutoCompletionCaseSensitivity(false);
    setAutoCompletionReplaceWord(true);
    setAutoCompletionUseSingle(AcusNever);
    setCallTipsStyle(CallTipsNoContext);
    setCallTipsVisible(0);

    connect(this, &QsciScintilla::userListActivated, this, [this](int id, const QString& text) {
        if (id == kQuickFixList) applyQuickFix(text);
    });
    connect(this, &QsciScintilla::marginClicked, this, [this](int margin, int line, Qt::KeyboardModifiers) {
        if (margin == kBreakpointMargin || margin == kNumberMargin) emit breakpointMarginClicked(line + 1);
    });

    applyLanguage();
}

ScriptEditor::~ScriptEditor() = default;

void ScriptEditor::setScriptLanguage(Language language)
{
    if (language == mLanguage && mLexer) return;
    mLanguage = language;
    applyLanguage();
}

void ScriptEditor::applyLanguage()
{
    QsciLexer* old = mLexer;
    if (mLanguage == Language::Basic)
        mLexer = new BasicLexer(this);
    else
        mLexer = new QsciLexerPascal(this);
    // A lexer's fonts win over the editor's; set it for every style.
    mLexer->setFont(editorFont(), -1);
    mLexer->setDefaultFont(editorFont());
    mApis = new CompletionApis(mLexer, &mCompletions);
    setLexer(mLexer);
    setMarginsFont(editorFont());
    delete old;   // its completion source goes with it
    // The message under the error line uses a style that the new lexer does not set.
    if (mErrorLine > 0) showError(mErrorLine, mErrorMessage, mErrorColumn);
}

void ScriptEditor::showUnitText(Language language, const QString& text, bool modified, bool present)
{
    if (present) setScriptLanguage(language);
    setText(text);
    setModified(modified);
}

void ScriptEditor::setCompletions(const QList<CompletionEntry>& entries)
{
    mCompletions = entries;
}

QStringList ScriptEditor::completionsFor(const QString& prefix) const
{
    QStringList list;
    if (mApis) mApis->updateAutoCompletionList({prefix}, list);
    return list;
}

QStringList ScriptEditor::callTipsFor(const QString& name) const
{
    QList<int> shifts;
    return mApis ? mApis->callTips({name, QString()}, 0, CallTipsNoContext, shifts) : QStringList();
}

void ScriptEditor::setBreakpointLines(const QList<int>& lines1)
{
    markerDeleteAll(BreakpointMarker);
    for (int line1 : lines1)
        if (line1 >= 1 && line1 <= lines()) markerAdd(line1 - 1, BreakpointMarker);
}

QList<int> ScriptEditor::breakpointLines() const
{
    QList<int> result;
    auto* self = const_cast<ScriptEditor*>(this);   // markerFindNext is not const
    int line = self->markerFindNext(0, 1 << BreakpointMarker);
    while (line >= 0) {
        result << line + 1;
        line = self->markerFindNext(line + 1, 1 << BreakpointMarker);
    }
    return result;
}

void ScriptEditor::setExecutionLine(int line1)
{
    markerDeleteAll(ExecutionArrowMarker);
    markerDeleteAll(ExecutionBackMarker);
    mExecutionLine = 0;
    if (line1 < 1 || line1 > lines()) return;
    mExecutionLine = line1;
    markerAdd(line1 - 1, ExecutionArrowMarker);
    markerAdd(line1 - 1, ExecutionBackMarker);
    ensureLineVisible(line1 - 1);
}

void ScriptEditor::showError(int line1, const QString& message, int column1)
{
    clearAnnotations();
    markerDeleteAll(ErrorMarker);
    mErrorLine = 0;
    mErrorColumn = column1;
    mErrorMessage = message;
    if (line1 < 1 || line1 > lines()) return;
    mErrorLine = line1;
    markerAdd(line1 - 1, ErrorMarker);
    QFont f = editorFont();
    f.setItalic(true);
    QsciStyle style(kErrorAnnotationStyle, QStringLiteral("Error message"), QColor(0x90, 0x00, 0x00),
                    QColor(0xFF, 0xEE, 0xEE), f);
    const QString hint = quickFixes().isEmpty() ? QString() : QStringLiteral("\nCtrl+. or the context menu: replace with the suggested name");
    annotate(line1 - 1, message + hint, style);
    // Columns count characters from 1; the editor's index counts them from 0 too.
    const int length = text(line1 - 1).remove(u'\n').remove(u'\r').size();
    setCursorPosition(line1 - 1, std::clamp(column1 - 1, 0, length));
    ensureLineVisible(line1 - 1);
}

void ScriptEditor::clearError()
{
    clearAnnotations();
    markerDeleteAll(ErrorMarker);
    mErrorLine = 0;
    mErrorColumn = 0;
    mErrorMessage.clear();
}

QStringList ScriptEditor::quickFixes() const
{
    static const QRegularExpression suggestion(QStringLiteral("did you mean (.+)\\?$"));
    const QRegularExpressionMatch m = suggestion.match(mErrorMessage);
    if (mErrorLine < 1 || !m.hasMatch()) return {};
    return m.captured(1).split(QStringLiteral(" or "), Qt::SkipEmptyParts);
}

bool ScriptEditor::applyQuickFix(const QString& name)
{
    static const QRegularExpression unknown(QStringLiteral("'([A-Za-z_][A-Za-z0-9_]*)'"));
    if (!quickFixes().contains(name)) return false;
    const QRegularExpressionMatch m = unknown.match(mErrorMessage);
    if (!m.hasMatch()) return false;
    // The unknown name as a whole word on the error line, the one at or after the
    // error's column first.
    const QString lineText = text(mErrorLine - 1);
    const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(m.captured(1))),
                                  QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch at = word.match(lineText, std::max(0, mErrorColumn - 1));
    if (!at.hasMatch()) at = word.match(lineText);
    if (!at.hasMatch()) return false;
    const int line = mErrorLine - 1;
    beginUndoAction();
    setSelection(line, int(at.capturedStart()), line, int(at.capturedEnd()));
    replaceSelectedText(name);
    endUndoAction();
    clearError();
    return true;
}

void ScriptEditor::showQuickFixes()
{
    const QStringList fixes = quickFixes();
    if (fixes.isEmpty()) return;
    setCursorPosition(mErrorLine - 1, std::max(0, mErrorColumn - 1));
    showUserList(kQuickFixList, fixes);
}

void ScriptEditor::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (event->key() == Qt::Key_Period && mods == Qt::ControlModifier) {
        showQuickFixes();
        return;
    }
    if (event->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
        autoCompleteFromAll();
        return;
    }
    if (event->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
        redo();
        return;
    }
    // Enter after a word that is already complete ends the line: the completion
    // list, still open because longer names start the same, must not take it.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && isListActive()) {
        int line = 0, index = 0;
        getCursorPosition(&line, &index);
        const QString before = text(line).left(index);
        static const QRegularExpression lastWord(QStringLiteral("([A-Za-z_][A-Za-z0-9_]*)$"));
        const QRegularExpressionMatch m = lastWord.match(before);
        if (m.hasMatch()) {
            for (const CompletionEntry& e : mCompletions)
                if (e.name.compare(m.captured(1), Qt::CaseInsensitive) == 0) {
                    cancelList();
                    break;
                }
        }
    }
    QsciScintilla::keyPressEvent(event);
}

void ScriptEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    const QStringList fixes = quickFixes();
    if (!fixes.isEmpty()) {
        QAction* first = menu->actions().value(0);
        for (const QString& fix : fixes) {
            QAction* a = new QAction(QStringLiteral("Replace with %1").arg(fix), menu);
            connect(a, &QAction::triggered, this, [this, fix] { applyQuickFix(fix); });
            menu->insertAction(first, a);
        }
        menu->insertSeparator(first);
    }
    menu->exec(event->globalPos());
    delete menu;
}

int ScriptEditor::caretLine1() const
{
    int line = 0, index = 0;
    getCursorPosition(&line, &index);
    return line + 1;
}

} // namespace tw::ide
