// The NC program buffer held in memory: its lines, kept compactly (nclines.h), with a
// caret and two selection points. Stores what it is told; the rules live in
// bufferops.h.
#pragma once

#include "nc/ncbuffer.h"

namespace tw {

class LineStore : public NcBuffer {
public:
    LineStore() = default;
    explicit LineStore(const QStringList& lines) : mLines(lines) {}

    int lineCount() const override { return mLines.size(); }
    QString lineText(int index) const override { return mLines.text(index); }
    void replaceLine(int index, QString text) override { mLines.replace(index, text); }
    void insertLines(int index, const QStringList& lines) override { mLines.insert(index, lines); }
    void appendLines(const QStringList& lines) override { mLines.append(lines); }
    void setLines(NcLines lines) override;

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

    // All lines as strings, for tests and small programs.
    QStringList lines() const { return mLines.toStringList(); }
    const NcLines& ncLines() const { return mLines; }

private:
    TextPoint clamped(TextPoint point) const;

    NcLines mLines;
    TextPoint mCaret;
    TextPoint mSelectionStart;
    TextPoint mSelectionEnd;
    QString mNcTestFileName;
    NcFileEncoding mFileEncoding = NcFileEncoding::Ansi;
};

} // namespace tw
