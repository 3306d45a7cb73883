// The print buffer: the lines a script has printed since the buffer was last emptied.
// It is never shown; scripts fill it with Print and write it out with SavePrint.
#pragma once

#include <QString>
#include <QStringList>

namespace tw {

class PrintBuffer {
public:
    // Adds [text] as new last lines: one line for each piece between CR LF pairs, so
    // "A\r\nB" adds two lines and "A\r\n" adds "A" and an empty line. A lone CR or LF
    // stays inside its line.
    void print(const QString& text);
    void clear() { mLines.clear(); }

    const QStringList& lines() const { return mLines; }
    qsizetype lineCount() const { return mLines.size(); }

private:
    QStringList mLines;
};

} // namespace tw
