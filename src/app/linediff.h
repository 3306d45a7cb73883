// The lines a change to a program touched: the program before and after, set side by
// side. Pure: lines in, pairs of line numbers out.
#pragma once

#include <QStringList>

#include <vector>

namespace tw::app {

// One changed line: its 0-based index before and after, or -1 where the line is new
// (no before) or gone (no after).
struct ChangedLine {
    int before = -1;
    int after = -1;
};

// The changed lines from [before] to [after], in program order. The lines that stay
// are matched by a shortest edit script over the part between the common start and
// end; the lines removed and added between two that stay are paired in order, as a
// line changed. When the two differ in more than [maxEdits] insertions and
// deletions the middle part is paired line by line instead, which is what a script
// that rewrites lines in place does anyway.
std::vector<ChangedLine> changedLines(const QStringList& before, const QStringList& after, int maxEdits = 2000);

} // namespace tw::app
