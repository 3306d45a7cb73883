// The script editor: the active unit's source with Pascal or Basic highlighting, line
// numbers, a breakpoint margin, the execution line of a paused script, the line of
// the last compile or run-time error with its message, and completion of the names a
// script can call (operations library, standard routines) with their parameter hints
// as call tips.
#pragma once

#include "engine/ast.h"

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

class ScriptEditor : public QsciScintilla {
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

    // Marks [line1] as the line of an error and shows [message] under it.
    void showError(int line1, const QString& message);
    void clearError();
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

signals:
    void breakpointMarginClicked(int line1);

private:
    void applyLanguage();

    tw::script::Language mLanguage = tw::script::Language::Pascal;
    QsciLexer* mLexer = nullptr;
    CompletionApis* mApis = nullptr;
    QList<CompletionEntry> mCompletions;
    int mExecutionLine = 0;
    int mErrorLine = 0;
    QString mErrorMessage;
};

} // namespace tw::ide
