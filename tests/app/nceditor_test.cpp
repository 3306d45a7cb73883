// The NC editor as the NC program buffer: the buffer operations give the same lines,
// caret and selection on the editor as on the in-memory LineStore, columns counted in
// UTF-16 units whatever the characters; a script run undoes as one step; the NC file
// commands read and write with the encoding rules and keep the editor on failure; the
// G-code highlighting styles only what is asked.
#include "app/gcodelexer.h"
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/ncfile.h"
#include "nc/rangeops.h"
#include "nc/wordops.h"
#include "words/operror.h"

#include "qstring_print.h"

#include <QFile>
#include <QStringEncoder>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tw {

void PrintTo(const TextPoint& p, std::ostream* os)
{
    *os << "(" << p.line << "," << p.column << ")";
}

void PrintTo(NcFileEncoding encoding, std::ostream* os)
{
    static const char* const names[] = {"Ansi", "Latin1", "Utf8Bom", "Utf16LeBom", "Utf16BeBom"};
    *os << names[static_cast<int>(encoding)];
}

} // namespace tw

namespace tw::app {
namespace {

using Sci = QsciScintillaBase;

// U+1F600 takes two UTF-16 units and four UTF-8 bytes.
const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");

QStringList MixedProgram()
{
    return {QStringLiteral("%"),
            QStringLiteral("N10 G01 X1.5 Y2"),
            QString::fromUtf8("(MAß ä€) X2 ") + kGrin + QStringLiteral(" Y3"),
            QStringLiteral("N20 G00 X-4.65 (DRILL)   "),
            QString(),
            kGrin + kGrin + QStringLiteral("Z1"),
            QStringLiteral("M30")};
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// What [action] throws, or "no error".
QString ErrorOf(NcBuffer& buffer, const std::function<void(NcBuffer&)>& action)
{
    try {
        action(buffer);
    } catch (const OpError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// A point as an editor can hold it: within the lines.
TextPoint Clamped(const LineStore& store, TextPoint p)
{
    if (store.lineCount() == 0)
        return {};
    p.line = std::clamp(p.line, 0, store.lineCount() - 1);
    p.column = std::clamp(p.column, 0, int(store.lineText(p.line).size()));
    return p;
}

TEST(NcEditorBuffer, OperationsGiveTheSameStateAsTheLineStore)
{
    QTemporaryDir dir;
    const QString tabbed = dir.filePath(QStringLiteral("tabbed.nc"));
    WriteBytes(tabbed, "G01\tX1\r\n\tM30\r\n");
    const QString missing = dir.filePath(QStringLiteral("missing.nc"));

    const struct {
        const char* what;
        QStringList lines;
        std::function<void(NcBuffer&)> action;
    } cases[] = {
        {"GotoLine then SetCurrentLine with wide characters", MixedProgram(),
         [](NcBuffer& b) { GotoLine(b, 3); SetCurrentLine(b, QString::fromUtf8("ä€") + kGrin + " Y2"); }},
        {"GotoLine past the end", MixedProgram(), [](NcBuffer& b) { GotoLine(b, 99); }},
        {"GotoLine(0) fails", MixedProgram(), [](NcBuffer& b) { GotoLine(b, 4); GotoLine(b, 0); }},
        {"SelectLines upwards keeps the caret", MixedProgram(),
         [](NcBuffer& b) { GotoLine(b, 5); SelectLines(b, 6, 2); }},
        {"SelectLines down keeps the caret", MixedProgram(),
         [](NcBuffer& b) { GotoLine(b, 7); SelectLines(b, 2, 3); }},
        {"SelectLines start past the end", MixedProgram(), [](NcBuffer& b) { SelectLines(b, 50, 3); }},
        {"SelectLines end outside fails", MixedProgram(), [](NcBuffer& b) { SelectLines(b, 2, 8); }},
        {"SelectAll", MixedProgram(), [](NcBuffer& b) { GotoLine(b, 4); SelectAll(b); }},
        {"InsertLine with CR LF", MixedProgram(),
         [](NcBuffer& b) { GotoLine(b, 3); InsertLine(b, "N5\r\nN6\tX1"); }},
        {"InsertLine after a selection", MixedProgram(),
         [](NcBuffer& b) { GotoLine(b, 2); SelectLines(b, 3, 6); InsertLine(b, "N1"); }},
        {"AddLine splits at CR, drops LF", MixedProgram(),
         [](NcBuffer& b) { SelectAll(b); AddLine(b, "A\r\nB\rC\nD"); }},
        {"SetLine expands tabs", MixedProgram(), [](NcBuffer& b) { SetLine(b, 2, "G01\tX1"); }},
        {"SetLine of the selected last line keeps the selection", MixedProgram(),
         [](NcBuffer& b) { SelectAll(b); SetLine(b, 7, "M30 (END OF PROGRAM)"); SetLine(b, 6, "Z"); }},
        {"SetLine outside fails", MixedProgram(), [](NcBuffer& b) { SetLine(b, 8, "X"); }},
        {"SetLine in any order, read back at once", MixedProgram(),
         [](NcBuffer& b) {
             SelectLines(b, 2, 7);
             SetLine(b, 3, "A");
             SetLine(b, 6, QString::fromUtf8("€ B"));
             if (GetLine(b, 3) != "A" || GetLine(b, 6) != QString::fromUtf8("€ B"))
                 throw OpError("a replaced line reads back differently");
             SetLine(b, 6, "C");
             SetLine(b, 2, "D");
             SetLine(b, 7, "E");
             SetLine(b, 1, "G");
             AddLine(b, "H");
             SetLine(b, 4, "I");
         }},
        {"range operations over the selection", MixedProgram(),
         [](NcBuffer& b) {
             param_rec rec;
             SelectLines(b, 2, 6);
             AddSpaces(b, rec);
             Scale(b, rec, "X", 2.0);
             StripComment(b, rec);
         }},
        {"LoadFile expands tabs, caret to line 1", MixedProgram(),
         [&](NcBuffer& b) { GotoLine(b, 5); LoadFile(b, tabbed); }},
        {"LoadFile of a missing file keeps the lines", MixedProgram(),
         [&](NcBuffer& b) { GotoLine(b, 5); LoadFile(b, missing); }},
        {"no lines, then AddLine", {},
         [](NcBuffer& b) {
             b.replaceAllLines({});
             if (!CurrentLine(b).isEmpty() || IsLastLine(b) || !IsFirstLine(b) || LineCount(b) != 0)
                 throw OpError("empty buffer misreported");
             AddLine(b, "X1");
             AddLine(b, "X2");
         }},
        {"no lines, then InsertLine", {}, [](NcBuffer& b) { b.replaceAllLines({}); InsertLine(b, "A\r\nB"); }},
        {"one empty line, then AddLine", {QString()}, [](NcBuffer& b) { AddLine(b, "X1"); }},
        {"points inside wide characters", MixedProgram(),
         [](NcBuffer& b) {
             b.setCaret({5, 4});
             b.setSelection({2, 15}, {5, 2});
         }},
    };
    // Outside a script run the editor's widget holds the points; inside one the
    // editor holds them itself until the run ends.
    for (const bool inRun : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (inRun ? " (in a script run)" : ""));
            LineStore store(c.lines);
            NcEditor editor;
            editor.replaceAllLines(c.lines);
            const QString storeError = ErrorOf(store, c.action);
            if (inRun)
                editor.beginScriptRun();
            const QString editorError = ErrorOf(editor, c.action);
            EXPECT_EQ(editorError, storeError);
            if (inRun) {
                EXPECT_EQ(editor.caret(), store.caret());
                EXPECT_EQ(editor.selectionStart(), store.selectionStart());
                EXPECT_EQ(editor.selectionEnd(), store.selectionEnd());
                editor.endScriptRun();
            }
            EXPECT_EQ(editor.lineCount(), store.lineCount());
            EXPECT_EQ(editor.lines(), store.lines());
            EXPECT_EQ(editor.caret(), Clamped(store, store.caret()));
            EXPECT_EQ(editor.selectionStart(), Clamped(store, store.selectionStart()));
            EXPECT_EQ(editor.selectionEnd(), Clamped(store, store.selectionEnd()));
            EXPECT_EQ(editor.ncTestFileName(), store.ncTestFileName());
            EXPECT_EQ(editor.fileEncoding(), store.fileEncoding());
        }
    }
}

TEST(NcEditorBuffer, ColumnsCountUtf16Units)
{
    NcEditor editor;
    // "ä€" then the two units of the emoji, then "X".
    editor.replaceAllLines({QString::fromUtf8("ä€") + kGrin + "X", "abc"});
    const struct {
        int column;   // asked for
        int expected; // held
    } cases[] = {{0, 0}, {1, 1}, {2, 2}, {4, 4}, {5, 5}, {9, 5}, {10, 5}, {40, 5}};
    for (const auto& c : cases) {
        editor.setSelection({0, c.column}, {0, c.column});
        editor.setCaret({0, c.column});
        EXPECT_EQ(editor.caret(), (TextPoint{0, c.expected})) << c.column;
        EXPECT_EQ(editor.selectionStart(), (TextPoint{0, c.expected})) << c.column;
    }
    // The document counts bytes: "ä" 2, "€" 3, the emoji 4.
    editor.setCaret({0, 4});
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCURRENTPOS), 9);
    // A column between the two units of the emoji cannot be held; it lands on one
    // side of the character.
    editor.setCaret({0, 3});
    const int column = editor.caret().column;
    EXPECT_TRUE(column == 2 || column == 4) << column;
    // A caret held apart from the selection is clamped to the line's length in
    // UTF-16 units too, not to its length in bytes.
    editor.setSelection({1, 0}, {1, 2});
    editor.setCaret({0, 40});
    EXPECT_EQ(editor.caret(), (TextPoint{0, 5}));
    editor.setCaret({0, 40});
    editor.setSelection({0, 40}, {1, 2});
    EXPECT_EQ(editor.selectionStart(), (TextPoint{0, 5}));
}

TEST(NcEditorBuffer, TheUsersKeyMakesTheEditorsCaretCurrentAgain)
{
    NcEditor editor;
    showSampleNcProgram(editor);
    GotoLine(editor, 20);
    SelectLines(editor, 3, 5);
    EXPECT_EQ(CurrentLineNum(editor), 20);
    EXPECT_EQ(SelectStart(editor), 3);
    EXPECT_EQ(SelectEnd(editor), 5);
    // The editor's own caret is at the selection's end; a key moves it from there.
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_EQ(CurrentLineNum(editor), 6);
    EXPECT_EQ(SelectStart(editor), 6);
    EXPECT_EQ(SelectEnd(editor), 6);
}

TEST(NcEditorBuffer, LineBreakInsideSetLineBecomesTwoLinesThatSaveAlike)
{
    // The document cannot hold a line break inside a line: the editor shows two lines
    // where the in-memory buffer holds one, and both write the same file.
    QTemporaryDir dir;
    LineStore store({"A", "B", "C"});
    NcEditor editor;
    editor.replaceAllLines({"A", "B", "C"});
    SetLine(store, 2, "B1\r\nB2");
    SetLine(editor, 2, "B1\r\nB2");
    EXPECT_EQ(editor.lines(), (QStringList{"A", "B1", "B2", "C"}));
    QString error;
    ASSERT_TRUE(saveNcFileAs(editor, dir.filePath("editor.nc"), &error)) << error.toStdString();
    SaveNcFile(store, dir.filePath("store.nc"));
    EXPECT_EQ(ReadBytes(dir.filePath("editor.nc")), ReadBytes(dir.filePath("store.nc")));
}

TEST(NcEditorBuffer, ReplacedLinesReachTheDocumentWhenEventsAreProcessed)
{
    NcEditor editor;
    editor.replaceAllLines({"N1", "N2", "N3", "N4"});
    QSignalSpy modified(&editor, &QsciScintilla::modificationChanged);
    SelectAll(editor);
    SetLine(editor, 2, "X2");
    SetLine(editor, 4, "X4  ");
    // What the widget shows and what its own calls read.
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.text(), "N1\nX2\nN3\nX4  ");
    EXPECT_EQ(editor.selectionEnd(), (TextPoint{3, 2}));
    EXPECT_TRUE(editor.isModified());
    ASSERT_EQ(modified.size(), 1);
    EXPECT_TRUE(modified.first().first().toBool());

    // In a script run the selection reaches the widget when events are processed,
    // and a key of the user takes over from the script's points.
    editor.beginScriptRun();
    GotoLine(editor, 4);
    SelectLines(editor, 1, 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETANCHOR), 0);
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETCURRENTPOS), 5); // end of "X2"
    EXPECT_EQ(CurrentLineNum(editor), 4);
    QTest::keyClick(&editor, Qt::Key_Down);
    EXPECT_EQ(CurrentLineNum(editor), 3);
    EXPECT_EQ(SelectStart(editor), 3);
    editor.endScriptRun();
    EXPECT_EQ(CurrentLineNum(editor), 3);
}

TEST(NcEditorBuffer, TrailingSpacesAreKept)
{
    NcEditor editor;
    editor.replaceAllLines({"G01 X1   ", "  "});
    editor.replaceLine(1, "M30\t \t");
    editor.appendLines({"N10  "});
    EXPECT_EQ(editor.lines(), (QStringList{"G01 X1   ", "M30\t \t", "N10  "}));
}

// A run that changes most of the program is written back as one new text; the
// engineer's view must stay on the lines and the column they were looking at, and a
// run that changes a few lines writes only those.
TEST(NcEditorBuffer, ARunRewritingMostLinesKeepsTheViewWhereItWas)
{
    for (const bool most : {true, false}) {
        SCOPED_TRACE(most ? "most lines changed" : "a few lines changed");
        NcEditor editor;
        editor.resize(400, 200);
        editor.show();
        QStringList lines;
        for (int i = 0; i < 3000; ++i)
            lines << QStringLiteral("N%1 G01 X%2 Y%3 (a comment long enough to scroll sideways)").arg(i).arg(i * 0.5).arg(i);
        editor.replaceAllLines(lines);
        QCoreApplication::processEvents();
        editor.SendScintilla(Sci::SCI_SETFIRSTVISIBLELINE, 1200UL);
        editor.SendScintilla(Sci::SCI_SETXOFFSET, 40UL);
        QCoreApplication::processEvents();
        const long top = editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE);
        const long x = editor.SendScintilla(Sci::SCI_GETXOFFSET);
        ASSERT_EQ(top, 1200);
        ASSERT_EQ(x, 40);

        editor.beginScriptRun();
        for (int i = most ? 0 : 1500; i < (most ? lines.size() : 1510); i += most ? 1 : 9)
            editor.replaceLine(i, QStringLiteral("N%1 G00 Z5").arg(i));
        editor.endScriptRun();
        QCoreApplication::processEvents();

        EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE), top);
        EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETXOFFSET), x);
        EXPECT_EQ(editor.lineText(1500), QStringLiteral("N1500 G00 Z5"));
        EXPECT_EQ(editor.lineText(1501), most ? QStringLiteral("N1501 G00 Z5") : lines[1501]);
        EXPECT_EQ(editor.lineCount(), lines.size());
        // Undo brings back every line in one step.
        editor.undo();
        EXPECT_EQ(editor.lines(), lines);
    }
}

TEST(NcEditorBuffer, ScriptRunUndoesAsOneStep)
{
    NcEditor editor;
    showSampleNcProgram(editor);
    const QStringList before = editor.lines();

    editor.beginScriptRun();
    param_rec rec;
    SelectAll(editor);
    AddSpaces(editor, rec);
    Scale(editor, rec, "X", 2.0);
    GotoLine(editor, 10);
    InsertLine(editor, "N1\r\nN2");
    AddLine(editor, "M02");
    editor.beginScriptRun(); // a nested run belongs to the outer step
    SetLine(editor, 1, "%%");
    editor.endScriptRun();
    editor.endScriptRun();
    const QStringList after = editor.lines();
    ASSERT_NE(after, before);
    EXPECT_TRUE(after.contains("G81 X-9.3 Y0 Z-.1 R.05 F1.2"));

    editor.undo();
    EXPECT_EQ(editor.lines(), before);
    EXPECT_FALSE(editor.isUndoAvailable());
    editor.redo();
    EXPECT_EQ(editor.lines(), after);
}

// Runs and the user's own edits on one undo history: each run one step, in order
// with the typed text, undone and redone exactly, a run that changes nothing no step
// at all, and a new run after an undo ending the redo.
TEST(NcEditorBuffer, RunsAndTypingUndoAndRedoInTurn)
{
    NcEditor editor;
    editor.replaceAllLines(MixedProgram());
    editor.clearUndo();
    editor.setModified(false);
    std::vector<QStringList> states{editor.lines()};

    const auto run = [&](const std::function<void()>& script) {
        editor.beginScriptRun();
        script();
        editor.endScriptRun();
    };
    param_rec rec;
    run([&] {
        SelectAll(editor);
        Scale(editor, rec, "X", 2.0);
    });
    states.push_back(editor.lines());
    // The user types at the start of line 2.
    editor.setCursorPosition(1, 0);
    QTest::keyClicks(&editor, "AB");
    states.push_back(editor.lines());
    ASSERT_TRUE(states.back()[1].startsWith("ABN10 G01 X")) << states.back()[1].toStdString();
    run([&] {
        SetLine(editor, 3, QString::fromUtf8("(\xC3\xA4) ") + kGrin);
        GotoLine(editor, 7);
        InsertLine(editor, "N1\r\nN2");
        AddLine(editor, "M02");
    });
    states.push_back(editor.lines());
    run([&] { GetLine(editor, 1); }); // reads only: nothing to undo
    ASSERT_EQ(editor.lines(), states.back());

    for (int i = int(states.size()) - 2; i >= 0; --i) {
        editor.undo();
        ASSERT_EQ(editor.lines(), states[i]) << "undo to state " << i;
    }
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_FALSE(editor.isModified());
    for (size_t i = 1; i < states.size(); ++i) {
        editor.redo();
        ASSERT_EQ(editor.lines(), states[i]) << "redo to state " << i;
    }
    EXPECT_TRUE(editor.isModified());

    editor.undo();
    editor.undo(); // the typing
    run([&] { SetLine(editor, 1, "NEW"); });
    EXPECT_FALSE(editor.isRedoAvailable());
    editor.undo();
    EXPECT_EQ(editor.lines(), states[1]);
}

// A run over a long program is held as one compressed block: its history takes a
// fraction of the text, not a copy per line, and undoes in one step.
TEST(NcEditorBuffer, LongRunIsUndoneFromOneSmallBlock)
{
    QStringList program;
    for (int i = 0; i < 50000; ++i)
        program.append(QStringLiteral("N%1 G01 X%2 Y%3 F250.").arg(i * 10).arg(i % 997 / 7.0).arg(i % 991 / 3.0));
    const qsizetype textBytes = program.join(u'\n').size();
    NcEditor editor;
    editor.replaceAllLines(program);
    editor.beginScriptRun();
    param_rec rec;
    SelectAll(editor);
    Scale(editor, rec, "X", 2.0);
    editor.endScriptRun();
    const QStringList scaled = editor.lines();
    ASSERT_NE(scaled, program);
    EXPECT_LT(editor.runUndoBytes(), textBytes / 2);
    editor.undo();
    EXPECT_EQ(editor.lines(), program);
    EXPECT_FALSE(editor.isUndoAvailable());
    editor.redo();
    EXPECT_EQ(editor.lines(), scaled);
}

TEST(NcEditorBuffer, LoadingClearsUndoAndIsNotUndoable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.nc");
    WriteBytes(path, "N1\r\nN2\r\n");
    NcEditor editor;
    showSampleNcProgram(editor);
    SetLine(editor, 1, "changed");
    QString error;
    ASSERT_TRUE(loadNcFile(editor, path, &error));
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_FALSE(editor.isModified());
    LoadFile(editor, path); // the script operation
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_EQ(editor.lines(), (QStringList{"N1", "N2"}));
}

TEST(NcFileCommands, EncodingsRoundTrip)
{
    const QString text = QString::fromUtf8("(MAß ä€ ") + kGrin + QStringLiteral(")");
    const auto utf16 = [&](QStringConverter::Encoding e, QByteArray mark) {
        QStringEncoder enc(e);
        return mark + QByteArray(enc.encode(text + "\r\nG01\tX1\r\n"));
    };
    const struct {
        const char* what;
        QByteArray bytes;
        NcFileEncoding encoding;
        QStringList lines;
        QByteArray saved; // the bytes written back
    } cases[] = {
        {"UTF-8 with mark", "\xEF\xBB\xBF" + (text + "\r\nG01\tX1\r\n").toUtf8(), NcFileEncoding::Utf8Bom,
         {text, "G01    X1"}, "\xEF\xBB\xBF" + (text + "\r\nG01    X1\r\n").toUtf8()},
        {"UTF-16 LE with mark", utf16(QStringConverter::Utf16LE, "\xFF\xFE"), NcFileEncoding::Utf16LeBom,
         {text, "G01    X1"}, QByteArray()},
        {"UTF-16 BE with mark", utf16(QStringConverter::Utf16BE, "\xFE\xFF"), NcFileEncoding::Utf16BeBom,
         {text, "G01    X1"}, QByteArray()},
        {"Latin-1 bytes", "N10 (30\xB0 \xE4)\r\nM30\r\n", NcFileEncoding::Latin1,
         {QString::fromLatin1("N10 (30\xB0 \xE4)"), "M30"}, "N10 (30\xB0 \xE4)\r\nM30\r\n"},
        {"ASCII, mixed line ends", "%\nN1\rN2\r\n%", NcFileEncoding::Ansi, {"%", "N1", "N2", "%"},
         "%\r\nN1\r\nN2\r\n%\r\n"},
        {"empty file", "", NcFileEncoding::Ansi, {""}, "\r\n"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString in = dir.filePath("in.nc");
        const QString out = dir.filePath("out.nc");
        WriteBytes(in, c.bytes);
        NcEditor editor;
        QString error;
        ASSERT_TRUE(loadNcFile(editor, in, &error)) << error.toStdString();
        EXPECT_EQ(editor.lines(), c.lines);
        EXPECT_EQ(editor.fileEncoding(), c.encoding);
        EXPECT_EQ(editor.ncTestFileName(), in);
        EXPECT_EQ(editor.caret(), (TextPoint{0, 0}));
        ASSERT_TRUE(saveNcFileAs(editor, out, &error)) << error.toStdString();
        EXPECT_EQ(editor.ncTestFileName(), out);
        if (c.saved.isEmpty()) {
            // UTF-16: read back, the same lines and encoding.
            NcEditor again;
            ASSERT_TRUE(loadNcFile(again, out, &error));
            EXPECT_EQ(again.lines(), c.lines);
            EXPECT_EQ(again.fileEncoding(), c.encoding);
            EXPECT_TRUE(ReadBytes(out).startsWith(c.bytes.left(2)));
        } else {
            EXPECT_EQ(ReadBytes(out), c.saved);
        }
    }
}

TEST(NcFileCommands, SaveRemovesTrailingBlanksFromTheEditor)
{
    QTemporaryDir dir;
    NcEditor editor;
    editor.replaceAllLines({"G01 X1   ", "M30\t", "  ", QString::fromUtf8("(ä) \x01")});
    editor.setModified(true);
    QString error;
    const QString path = dir.filePath("trim.nc");
    ASSERT_TRUE(saveNcFileAs(editor, path, &error)) << error.toStdString();
    EXPECT_EQ(ReadBytes(path), QByteArray("G01 X1\r\nM30\r\n\r\n") + QString::fromUtf8("(ä)").toLocal8Bit() + "\r\n");
    EXPECT_EQ(editor.lines(), (QStringList{"G01 X1", "M30", "", QString::fromUtf8("(ä)")}));
    EXPECT_FALSE(editor.isModified());
    // The trimming is one step to undo.
    editor.undo();
    EXPECT_EQ(editor.lines(), (QStringList{"G01 X1   ", "M30\t", "  ", QString::fromUtf8("(ä) \x01")}));
}

TEST(NcFileCommands, FailuresKeepTheEditorAsItWas)
{
    QTemporaryDir dir;
    NcEditor editor;
    showSampleNcProgram(editor);
    const QStringList sample = editor.lines();
    QString error;

    // Reload before any load or save.
    EXPECT_FALSE(reloadNcFile(editor, &error));
    EXPECT_TRUE(error.startsWith("Cannot open file \"\"")) << error.toStdString();

    const QString missing = dir.filePath("nothing/here.nc");
    EXPECT_FALSE(loadNcFile(editor, missing, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(missing))) << error.toStdString();
    EXPECT_FALSE(saveNcFileAs(editor, missing, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot create file \"%1\". ").arg(missing))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_EQ(editor.lines(), sample);
    EXPECT_EQ(editor.ncTestFileName(), QString());
    EXPECT_EQ(editor.fileEncoding(), NcFileEncoding::Ansi);

    // Save then reload reads the saved copy.
    const QString copy = dir.filePath("copy.nc");
    ASSERT_TRUE(saveNcFileAs(editor, copy, &error));
    SetLine(editor, 1, "changed");
    ASSERT_TRUE(reloadNcFile(editor, &error)) << error.toStdString();
    EXPECT_EQ(editor.lines(), sample);
    EXPECT_EQ(editor.ncTestFileName(), copy);
}

TEST(NcFileCommands, SampleProgramIsTheExamplesFile)
{
    LineStore expected;
    LoadFile(expected, QStringLiteral(TW_SAMPLE_NC));
    EXPECT_EQ(sampleNcProgramLines(), expected.lines());
    EXPECT_EQ(sampleNcProgram(), expected.lines().join(u'\n'));
    NcEditor editor;
    showSampleNcProgram(editor);
    EXPECT_EQ(editor.lineCount(), 135);
    EXPECT_EQ(editor.lines(), expected.lines());
    EXPECT_EQ(editor.ncTestFileName(), QString());
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_EQ(editor.caret(), (TextPoint{0, 0}));
}

TEST(GCodeLexer, StylesAddressesValuesCommentsAndTapeMarks)
{
    // One letter per byte: D default, A address, V value, C comment, P tape mark.
    const auto letters = [](const QByteArray& styles) {
        QByteArray out;
        for (char s : styles)
            out += "DAVCP"[int(s)];
        return out;
    };
    const struct {
        QByteArray text;
        QByteArray styles;
    } cases[] = {
        {"G01X-4.65", "AVVAVVVVV"},
        {"N10 (DRILL) M3", "AVVDCCCCCCCDAV"},
        {"(OPEN X1", "CCCCCCCC"},
        {"% (x)", "PPPPP"},
        {"  %", "DDP"},
        {"x1 y+2.", "AVDAVVV"},
        {"G1\nX2\r\n(A)", "AVDAVDDCCC"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(letters(GCodeLexer::styles(c.text)), c.styles) << c.text.constData();
}

TEST(GCodeLexer, StylesOnlyWhatIsShown)
{
    QStringList lines;
    for (int i = 0; i < 200000; ++i)
        lines << QStringLiteral("N%1 G01 X%2 Y-1.5 (C)").arg(i).arg(i % 97);
    NcEditor editor;
    editor.resize(400, 300);
    editor.replaceAllLines(lines);
    editor.show();
    editor.grab(); // paints the first lines
    const long length = editor.SendScintilla(Sci::SCI_GETLENGTH);
    const long styled = editor.SendScintilla(Sci::SCI_GETENDSTYLED);
    EXPECT_GT(styled, 0);
    EXPECT_LT(styled, length / 100);
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, 0UL), long(GCodeLexer::Address));
    EXPECT_EQ(editor.SendScintilla(Sci::SCI_GETSTYLEAT, 1UL), long(GCodeLexer::Value));
}

} // namespace
} // namespace tw::app
