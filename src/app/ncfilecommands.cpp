/*
 * Loads NC program files into the editor, saves the editor to a file, reloads the current file and
 * shows a bundled sample program, reporting failure through optional error and cancelled outputs
 * instead of exceptions. Loading reads the whole file first; only then does showFreshLines replace
 * the text and reset the caret, selection, undo history and modified flag, and only after that are
 * the file name and encoding set. Saving runs SaveNcFile inside one undo action.
 * binaryContentReason judges a file's first bytes, as fileHead returns them, before a load.
 */
#include "app/ncfilecommands.h"

#include "app/nceditor.h"
#include "nc/bufferops.h"
#include "nc/ncfile.h"
#include "nc/progress.h"
#include "words/operror.h"

#include <QFile>
#include <QFileInfo>

namespace tw::app {

namespace {

// Puts [lines] into the editor as a freshly opened text: caret and an empty selection
// on line 1, no undo history, not modified.
void showFreshLines(NcEditor& editor, tw::NcLines lines)
{
    editor.setLines(std::move(lines));
    editor.setSelection(tw::TextPoint{}, tw::TextPoint{});
    editor.setCaret(tw::TextPoint{});
    editor.clearUndo();
    editor.setModified(false);
}

} // namespace

bool loadNcFile(NcEditor& editor, const QString& path, QString* error, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    tw::Progress* const progress = editor.progress();
    const tw::ProgressTask task(progress, QStringLiteral("Loading %1").arg(QFileInfo(path).fileName()), true);
    try {
        // The file is read completely before the editor changes, so a file that
        // cannot be read leaves everything as it was; the editor keeps its old text
        // until the new one is in.
        tw::NcFileText file;
        {
            // Reading reports progress from 0 up to kReadShareOfLoad; handing the lines to the
            // editor fills the rest up to 1.
            const tw::ProgressPart reading(progress, 0, tw::kReadShareOfLoad);
            file = tw::ReadNcFileLines(path, progress);
        }
        {
            const tw::ProgressPart taking(progress, tw::kReadShareOfLoad, 1);
            showFreshLines(editor, std::move(file.lines));
        }
        editor.setNcTestFileName(path);
        editor.setFileEncoding(file.encoding);
        return true;
    } catch (const tw::Cancelled&) {
        // A cancel gets its own message and sets the cancelled flag; other OpErrors pass their
        // message through.
        if (cancelled)
            *cancelled = true;
        if (error)
            *error = QStringLiteral("Loading \"%1\" was cancelled; the NC program is as it was").arg(path);
        return false;
    } catch (const tw::OpError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

QString binaryContentReason(const QByteArray& head)
{
    // A UTF-16 byte order mark counts as text, although UTF-16 text is full of NUL bytes.
    if (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"))
        return {};
    qsizetype controls = 0;
    for (qsizetype i = 0; i < head.size(); ++i) {
        const auto c = static_cast<unsigned char>(head[i]);
        if (c == 0)
            return QStringLiteral("it holds NUL bytes (byte %1)").arg(i + 1);
        // Tab, LF, CR, form feed and 0x1A are normal in text files and are not counted.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1A)
            ++controls;
    }
    // More than 1% control bytes means binary: in a 65536-byte head, 655 are allowed and 656 are
    // not. An empty head is text.
    if (controls * 100 > head.size())
        return QStringLiteral("%1 of its first %2 bytes are control characters").arg(controls).arg(head.size());
    return {};
}

QByteArray fileHead(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty head, which binaryContentReason treats as text.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

bool reloadNcFile(NcEditor& editor, QString* error, bool* cancelled)
{
    return loadNcFile(editor, editor.ncTestFileName(), error, cancelled);
}

bool saveNcFileAs(NcEditor& editor, const QString& path, QString* error, bool* cancelled)
{
    if (cancelled)
        *cancelled = false;
    const tw::ProgressTask task(editor.progress(), QStringLiteral("Saving %1").arg(QFileInfo(path).fileName()), true);
    // The trimming of the lines is one undo step of its own.
    editor.beginUndoAction();
    try {
        tw::SaveNcFile(editor, path);
    } catch (const tw::OpError& e) {
        // Collected lines are written before the undo action closes, so the trimming done by
        // SaveNcFile stays inside that one undo step.
        editor.commitPendingLines();
        editor.endUndoAction();
        // Cancelled is told apart from other OpErrors by its dynamic type.
        const bool stopped = dynamic_cast<const tw::Cancelled*>(&e) != nullptr;
        if (cancelled)
            *cancelled = stopped;
        if (error)
            *error = stopped ? QStringLiteral("Saving \"%1\" was cancelled; the file was not written").arg(path)
                             : e.message();
        return false;
    }
    editor.commitPendingLines();
    editor.endUndoAction();
    editor.setNcTestFileName(path);
    editor.setModified(false);
    return true;
}

QStringList sampleNcProgramLines()
{
    QFile file(QStringLiteral(":/tapewright/sample.nc"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return tw::DecodeNcFileBytes(file.readAll()).lines.toStringList();
}

QString sampleNcProgram()
{
    return sampleNcProgramLines().join(u'\n');
}

void showSampleNcProgram(NcEditor& editor)
{
    showFreshLines(editor, tw::NcLines(sampleNcProgramLines()));
    editor.setNcTestFileName(QString());
    editor.setFileEncoding(tw::NcFileEncoding::Ansi);
}

} // namespace tw::app
