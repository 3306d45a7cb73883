// What the IDE engine needs of the view that shows the active unit (the script
// editor in the window, nothing or a fake in tests). The engine keeps the project and
// every unit's text; the view holds the active unit's newest text while the user
// types, and the engine asks for it back whenever it needs it (save, run, switching
// files). Qt Core types only: the engine knows no widget.
#pragma once

#include "engine/ast.h"

#include <QList>
#include <QString>

namespace tw::ide {

class UnitView {
public:
    virtual ~UnitView() = default;

    // Shows a unit: its language, text and modified flag, with no error, execution
    // line or breakpoint marked. An empty [text] with [present] false shows nothing
    // (no active unit).
    virtual void showUnitText(tw::script::Language language, const QString& text, bool modified, bool present) = 0;
    // The text as the user has it now.
    virtual QString unitText() const = 0;
    virtual int unitLineCount() const = 0;
    virtual bool unitModified() const = 0;
    virtual void setUnitModified(bool modified) = 0;
    // The caret's line, counted from 1.
    virtual int unitCaretLine() const = 0;
    // Breakpoint marks travel with their lines as the user edits.
    virtual QList<int> markedBreakpoints() const = 0;
    virtual void markBreakpoints(const QList<int>& lines1) = 0;
    // The line where a paused script stands; 0 clears it.
    virtual void markExecutionLine(int line1) = 0;
    // The line and column (from 1; 0: unknown) of an error and its message.
    virtual void markError(int line1, int column1, const QString& message) = 0;
    virtual void clearErrorMark() = 0;
};

} // namespace tw::ide
