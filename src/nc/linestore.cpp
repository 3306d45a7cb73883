#include "nc/linestore.h"

#include <algorithm>

namespace tw {

void LineStore::setLines(NcLines lines)
{
    mLines = std::move(lines);
    mCaret = clamped(mCaret);
    mSelectionStart = clamped(mSelectionStart);
    mSelectionEnd = clamped(mSelectionEnd);
}

// A point moved into the text, as an editor keeps its positions after the text
// under them is replaced.
TextPoint LineStore::clamped(TextPoint point) const
{
    if (mLines.isEmpty())
        return {};
    const int line = std::clamp(point.line, 0, lineCount() - 1);
    const int column = std::clamp(point.column, 0, static_cast<int>(mLines.length(line)));
    return {line, column};
}

} // namespace tw
