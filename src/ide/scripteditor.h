// The script editor: the active unit's source with Pascal or Basic highlighting, line
// numbers, a breakpoint margin, the execution line of a paused script, the line of
// the last compile or run-time error with its message, and completion of the names a
// script can call (operations library, standard routines) with their parameter hints
// as call tips.
#pragma once

#include "engine/ast.h"
#include "ide/unitview.h"

#include <Qsci/qsciscintilla.h>
#include <QList>
#include <QString>

class QsciLexer;

namespace tw::ide {

class CompletionApis;

// One name offered by auto-completion; [callTip] is shown when the name is followed
// by "(" (for example "Scale(Address: string; Factor: Double)").
struct CompletionEntry {
    QString name;
    QString callTip;
};

// The editor is the IDE engine's view of the active unit (UnitView); bindToIde()
// connects the two.
class ScriptEditor : public QsciScintilla, public UnitView {
    Q_OBJECT
public:
    explicit ScriptEditor(QWidget* parent = nullptr);
    ~ScriptEditor() override;

    void setScriptLanguage(tw::script::Language language);
    tw::script::Language scriptLanguage() const { return mLanguage; }

    // Breakpoints shown in the margin, lines counted from 1.
    void setBreakpointLines(const QList<int>& lines1);
    QList<int> breakpointLines() const;

    // Marks the line where a paused script stands (arrow and background); 0 clears.
    void setExecutionLine(int line1);
    int executionLine() const { return mExecutionLine; }
    // The 0-based execution line while one is marked, else -1.
    int ActiveLine() const { return mExecutionLine > 0 ? mExecutionLine - 1 : -1; }

    // Marks [line1] as the line of an error and shows [message] under it; the caret
    // goes to [column1] (from 1) of that line, or to its start when 0.
    void showError(int line1, const QString& message, int column1 = 0);
    int errorColumn() const { return mErrorColumn; }
    void clearError();
    // The names the shown error suggests instead of an unknown one ("did you mean
    // A or B?"), and the fix: the unknown name on the error line replaced by [name].
    // Ctrl+. and the context menu offer them.
    QStringList quickFixes() const;
    bool applyQuickFix(const QString& name);
    void showQuickFixes();
    int errorLine() const { return mErrorLine; }
    QString errorMessage() const { return mErrorMessage; }

    void setCompletions(const QList<CompletionEntry>& entries);
    const QList<CompletionEntry>& completions() const { return mCompletions; }
    // What auto-completion offers after [prefix], and the call tips of [name].
    QStringList completionsFor(const QString& prefix) const;
    QStringList callTipsFor(const QString& name) const;

    // The caret's line, counted from 1.
    int caretLine1() const;

    // Marker numbers, public so tests and the window can query markersAtLine().
    enum Marker { BreakpointMarker = 0, ExecutionArrowMarker = 1, ExecutionBackMarker = 2, ErrorMarker = 3 };
    static constexpr int kNumberMargin = 0;
    static constexpr int kBreakpointMargin = 1;

    // {===== UnitView
    void showUnitText(tw::script::Language language, const QString& text, bool modified, bool present) override;
    QString unitText() const override { return text(); }
    int unitLineCount() const override { return lines(); }
    bool unitModified() const override { return isModified(); }
    void setUnitModified(bool modified) override { setModified(modified); }
    int unitCaretLine() const override { return caretLine1(); }
    QList<int> markedBreakpoints() const override { return breakpointLines(); }
    void markBreakpoints(const QList<int>& lines1) override { setBreakpointLines(lines1); }
    void markExecutionLine(int line1) override { setExecutionLine(line1); }
    void markError(int line1, int column1, const QString& message) override { showError(line1, message, column1); }
    void clearErrorMark() override { clearError(); }

signals:
    void breakpointMarginClicked(int line1);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void applyLanguage();

    tw::script::Language mLanguage = tw::script::Language::Pascal;
    QsciLexer* mLexer = nullptr;
    CompletionApis* mApis = nullptr;
    QList<CompletionEntry> mCompletions;
    int mExecutionLine = 0;
    int mErrorLine = 0;
    int mErrorColumn = 0;
    QString mErrorMessage;
};

} // namespace tw::ide
