// The warnings of a script run: for each NC line, where an address-word operation
// probably did not do what a control would do with it. The range operations and the
// line functions called by scripts add to it; the window lists it under the NC
// program and the headless runner prints it.
#pragma once

#include "words/wordwarnings.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>

namespace tw {

class NcBuffer;

struct NcWarning {
    int line = 0;  // the NC line, from 1; 0 when the text came from no known line
    WarningKind kind = WarningKind::LowerCase;
    QString detail;  // what exactly, several joined by "; "
    // The message for a user: the kind's title and the details.
    QString text() const;
};

class WarningLog {
public:
    // Forgets every warning and what is known of the lines: a run starts with this.
    void clear();

    // Notes [findings] for NC line [line]; a kind already noted for that line gets
    // the new details joined to it.
    void add(int line, const WordFindings& findings);

    // The warnings in the order they were first noted.
    const QList<NcWarning>& entries() const { return mEntries; }
    int count() const { return int(mEntries.size()); }
    int countOf(WarningKind kind) const { return mCounts[size_t(kind)]; }

    // Whether line [line] (from 1) of [buffer] runs in absolute mode: the last G90
    // or G91 on it or, without one, on the lines before it, from the program's
    // start, which is absolute. Lines are walked once when asked in increasing order.
    bool absoluteOn(const NcBuffer& buffer, int line, QStringView text);

    // The line functions get a text, not a line number. A script reads a line (or
    // rewrites what it read) before it passes the text on, so the last text read or
    // produced for a line tells which line a later text came from.
    void noteLineText(int line, const QString& text);
    // The line that [text] was last noted for, or 0.
    int lineOfText(const QString& text) const;

private:
    QList<NcWarning> mEntries;
    QHash<qint64, qsizetype> mIndex;  // (line, kind) -> entry
    std::array<int, kWarningKindCount> mCounts{};
    // Distance mode on entering line mModeLine.
    int mModeLine = 1;
    bool mModeAbsolute = true;
    int mTextLine = 0;
    QString mText;
};

} // namespace tw
