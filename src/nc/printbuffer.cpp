#include "nc/printbuffer.h"

namespace tw {

void PrintBuffer::print(const QString& text)
{
    // split keeps empty pieces, which is what a line-oriented text box does with
    // consecutive or trailing line ends.
    mLines.append(text.split(QStringLiteral("\r\n")));
}

} // namespace tw
