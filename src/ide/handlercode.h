// Event handlers in a form unit's source text: finding the routines a unit declares,
// and adding a new one where a designer puts it. Text in, text out.
#pragma once

#include "engine/ast.h"

#include <QString>
#include <QStringList>

namespace tw::ide {

// The routines [text] declares at the start of a line (Pascal procedure and
// function, Basic Sub and Function), in order.
QStringList routineNames(const QString& text, tw::script::Language language);
// The line (from 1) where routine [name] (any case) is declared, or 0.
int routineLine(const QString& text, tw::script::Language language, const QString& name);

struct InsertedRoutine {
    QString text;       // the unit with the routine added
    int bodyLine = 0;   // the line (from 1) of the routine's empty body line
};
// Adds [routine] (a skeleton from handlerSkeleton) to [text]: in Pascal before the
// unit's main block (a "begin" alone on its line before the final "end."), else at
// the end; in Basic at the end. One empty line separates it from what is before.
InsertedRoutine insertRoutine(const QString& text, tw::script::Language language, const QString& routine);

} // namespace tw::ide
