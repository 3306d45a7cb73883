// The NC program buffer held in memory: a list of lines with a caret and two
// selection points. Stores what it is told; the rules live in bufferops.h.
#pragma once

#include "nc/ncbuffer.h"

namespace tw {

class LineStore : public NcBuffer {
public:
    LineStore() = default;
    explicit LineStore(QStringList lines) : mLines(std::move(lines)) {}

    int lineCount() const override { return static_cast<int>(mLines.size()); }
    QString lineText(int index) const override { return mLines.at(index); }
    void replaceLine(int index, QString text) override { mLines[index] = std::move(text); }
    void insertLines(int index, const QStringList& lines) override;
    void appendLines(const QStringList& lines) override { mLines.append(lines); }
    void replaceAllLines(QStringList lines) override;

    TextPoint caret() const override { return mCaret; }
    void setCaret(TextPoint point) override { mCaret = point; }
    TextPoint selectionStart() const override { return mSelectionStart; }
    TextPoint selectionEnd() const override { return mSelectionEnd; }
    void setSelection(TextPoint start, TextPoint end) override
    {
        mSelectionStart = start;
        mSelectionEnd = end;
    }

    void clearUndo() override {}

    QString ncTestFileName() const override { return mNcTestFileName; }
    void setNcTestFileName(const QString& name) override { mNcTestFileName = name; }

    NcFileEncoding fileEncoding() const override { return mFileEncoding; }
    void setFileEncoding(NcFileEncoding encoding) override { mFileEncoding = encoding; }

    const QStringList& lines() const { return mLines; }
    // The lines themselves, for a range operation that rewrites them where they are
    // instead of through lineText and replaceLine.
    QStringList& editableLines() { return mLines; }

private:
    TextPoint clamped(TextPoint point) const;

    QStringList mLines;
    TextPoint mCaret;
    TextPoint mSelectionStart;
    TextPoint mSelectionEnd;
    QString mNcTestFileName;
    NcFileEncoding mFileEncoding = NcFileEncoding::Ansi;
};

} // namespace tw
