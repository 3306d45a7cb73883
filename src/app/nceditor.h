// The NC editor of the main window (Memo1): the NC program buffer that scripts work on,
// shown and edited as text. Every NcBuffer call goes straight to the editor's own
// document through Scintilla messages, so a script walking a program of a million
// lines never copies the whole text.
//
// Positions: NcBuffer columns count UTF-16 code units, the document counts UTF-8 bytes;
// the editor converts between the two on every call that takes or gives a point.
//
// Lines replaced one after another in ascending order (what a range operation does to
// every selected line) are collected and written to the document together, a few
// large replacements instead of one per line: the document's cost per replacement
// would otherwise dominate a script over a long program, and the undo of it. The
// collected lines reach the document before any other NcBuffer call, before the
// widget handles any event (painting included) and when control returns to the
// event loop, so neither the user nor a script ever sees the difference. Code that
// reads the document through QsciScintilla's own calls in the same call chain as a
// script operation calls commitPendingLines() first.
//
// The caret and the selection are three points to scripts: SelectLines keeps the
// caret where it was, LoadFile moves the caret but leaves the empty selection at the
// old place. The editor's own caret is always one end of its selection, so when a
// script sets them apart the editor shows the selection (or, for an empty one, the
// caret) and keeps the other point itself, as a line and column that do not follow
// later edits, just as the in-memory buffer keeps its points. The first key press or
// mouse click of the user ends this: the editor's caret and selection are the
// buffer's again.
//
// During a script run (beginScriptRun to endScriptRun) the editor holds the three
// points itself and shows them in the widget when control returns to the event loop
// and when the run ends, not at every GotoLine: a script walking every line with the
// caret would otherwise pay for moving the widget's selection at each step.
//
// A script run is one undo step that costs little: while it runs the document records
// no undo of its own; at the end the run's change is reduced to the one range of
// bytes that differs (the text before and after it is the same), and the range's old
// bytes are kept as one compressed block of their differences from the new ones, line
// by line, behind a single undo action of the document. Undoing the run puts the old
// bytes back and keeps the new ones the same way for redo.
//
// The widget's textChanged and linesChanged signals are not emitted: the notification
// behind them costs, for each change, time in the length of the text before it (see
// the constructor). modificationChanged, selectionChanged and cursorPositionChanged
// work as usual.
#pragma once

#include "nc/ncbuffer.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>

#include <memory>
#include <utility>
#include <vector>

class QTimer;

namespace tw::app {

class GCodeLexer;

class NcEditor : public QsciScintilla, public tw::NcBuffer {
    Q_OBJECT

public:
    explicit NcEditor(QWidget* parent = nullptr);
    ~NcEditor() override;

    // NcBuffer.
    int lineCount() const override;
    QString lineText(int index) const override;
    // A text holding line breaks becomes several lines: the document cannot hold a
    // line break inside a line.
    void replaceLine(int index, QString text) override;
    void insertLines(int index, const QStringList& lines) override;
    void appendLines(const QStringList& lines) override;
    // Replaces the whole text in one step that is not recorded for undo (the earlier
    // history refers to text that is gone, so it is cleared as well). Reports to
    // progress(); stopped by the user there it throws tw::Cancelled and leaves the
    // text, the points and the undo history as they were. Old and new text are held
    // together until the new text is in.
    void setLines(tw::NcLines lines) override;

    tw::TextPoint caret() const override;
    void setCaret(tw::TextPoint point) override;
    tw::TextPoint selectionStart() const override;
    tw::TextPoint selectionEnd() const override;
    void setSelection(tw::TextPoint start, tw::TextPoint end) override;

    void clearUndo() override;

    QString ncTestFileName() const override { return mNcTestFileName; }
    void setNcTestFileName(const QString& name) override { mNcTestFileName = name; }
    tw::NcFileEncoding fileEncoding() const override { return mFileEncoding; }
    void setFileEncoding(tw::NcFileEncoding encoding) override { mFileEncoding = encoding; }

    // Everything a script run changes is undone in one step: call beginScriptRun()
    // before the run and endScriptRun() after it (also when it failed). Calls may
    // nest; the step ends with the outermost endScriptRun().
    void beginScriptRun();
    void endScriptRun();
    bool inScriptRun() const { return mScriptRunDepth > 0; }

    // All lines, for tests and small programs.
    QStringList lines() const;

    // Writes lines that replaceLine has collected to the document (see the top).
    void commitPendingLines() const;

    void undo() override;
    void redo() override;

    GCodeLexer* gcodeLexer() const { return mLexer; }

    // The bytes the undo history of script runs holds (compressed, or not yet).
    qsizetype runUndoBytes() const;

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Document positions (bytes) and buffer points (UTF-16 columns).
    long lineStartPos(int line) const;
    long lineEndPos(int line) const;
    // Both ends of line [index], from the last answer while nothing has changed.
    void lineSpan(int index, long& start, long& end) const;
    long posOf(tw::TextPoint point) const;
    tw::TextPoint pointOf(long pos) const;
    tw::TextPoint clampedPoint(tw::TextPoint point) const;
    long anchorPos() const;
    long caretPos() const;
    void setDocSelection(long anchor, long caret) const;
    // Replaces document bytes [from, to) with [bytes] (only the part that differs
    // when [minimal]).
    void replaceRange(long from, long to, const QByteArray& bytes) const;
    void replaceRange(long from, long to, const char* bytes, qsizetype length) const;
    // The same without noting the change for a script run's undo.
    void replaceRaw(long from, long to, const char* bytes, qsizetype length) const;
    void insertText(long pos, const QByteArray& bytes) const;
    // The document's bytes [from, to), valid until the next change.
    const char* bytesAt(long from, long length) const;
    // Writes the collected lines of mPending[first..last] and the other lines of the
    // document from [firstLine] to [lastLine].
    void writePendingSegment(size_t first, size_t last, int firstLine, int lastLine) const;
    // Shows the three points: see the comment at the top.
    void showPoints(tw::TextPoint caret, tw::TextPoint start, tw::TextPoint end);
    // Starts holding the points during a script run (see the top).
    void holdPoints();
    // Shows held points that changed since they were last shown.
    void showHeldPoints();
    // Writes collected lines and shows held points: what the widget shows is the
    // buffer's state again.
    void syncWidget();
    void scheduleSync();
    // The user took over: the widget's caret and selection are the buffer's.
    void releaseCaret()
    {
        mHeld = false;
        mHeldChanged = false;
        mApart = Apart::None;
    }
    void updateMarginWidth();

    // A script run's undo (see the top).
    struct RunUndo;
    // Undo collection on or off, with Scintilla's own undo group closed around it.
    void setUndoCollection(bool on);
    void forgetRunUndo();
    void finishRunUndo();
    // The document's answer to undo or redo of a run's action, carried out once the
    // document allows changes again.
    void onModified(int position, int type, const char* text, int length, int added, int line,
                    int foldNow, int foldPrev, int token, int annotationLines);
    void applyRunUndo();

    struct PendingLine {
        int index;
        qsizetype offset; // of its UTF-8 bytes in mPendingBytes
        qsizetype length;
    };
    // Lines replaced but not yet written to the document, by ascending index, their
    // bytes one after another in one array (not an allocation per line). The text the
    // buffer reports does not change when they are written, so const calls may write
    // them.
    mutable std::vector<PendingLine> mPending;
    mutable QByteArray mPendingBytes;
    QTimer* mCommitTimer = nullptr;

    GCodeLexer* mLexer = nullptr;
    QString mNcTestFileName;
    tw::NcFileEncoding mFileEncoding = tw::NcFileEncoding::Ansi;
    // Set by setLines with no lines: an empty document then counts as no lines
    // rather than one empty line, until lines are added again.
    bool mNoLines = false;
    // Which point the editor keeps apart from its own caret and selection (see the
    // comment at the top), and where it is.
    enum class Apart { None, Caret, Selection };
    Apart mApart = Apart::None;
    tw::TextPoint mApartPoint;
    int mScriptRunDepth = 0;
    bool mHeld = false;
    bool mHeldChanged = false;
    tw::TextPoint mHeldCaret;
    tw::TextPoint mHeldStart;
    tw::TextPoint mHeldEnd;
    int mMarginDigits = 0;

    // During a script run, the line count and the ends of the line last asked for
    // are remembered while the document is unchanged: a range operation asks for
    // them several times a line. mVersion counts every change the editor makes and
    // every event (through which the user changes the text).
    mutable quint64 mVersion = 0;
    mutable quint64 mCountVersion = ~quint64(0);
    mutable int mCachedCount = 0;
    mutable quint64 mSpanVersion = ~quint64(0);
    mutable int mSpanLine = -1;
    mutable long mSpanStart = 0;
    mutable long mSpanEnd = 0;

    // The document's bytes at the first change of the current run; the runs that
    // can be undone or redone by their token; tokens whose undo or redo is due.
    mutable QByteArray mRunBefore;
    mutable bool mRunChanged = false;
    std::vector<std::unique_ptr<RunUndo>> mRunUndos;
    int mNextRunToken = 1;
    std::vector<std::pair<int, bool>> mRunUndoDue; // token, redo
};

} // namespace tw::app
