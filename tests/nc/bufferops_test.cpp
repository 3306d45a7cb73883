// The NC program buffer operations on a LineStore: numbering, the caret and the
// selection, the storage rules, loading files, and the index and file errors.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "words/operror.h"

#include "qstring_print.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace tw {

// gtest finds this PrintTo in the enum's namespace and uses it to print NcFileEncoding values in
// failure messages. The five names are indexed by the enumerator's integer value, so their order
// must follow the values 0 to 4, and a new enumerator needs a name added here.
void PrintTo(NcFileEncoding encoding, std::ostream* os)
{
    static const char* const names[] = {"Ansi", "Latin1", "Utf8Bom", "Utf16LeBom", "Utf16BeBom"};
    *os << names[static_cast<int>(encoding)];
}

namespace {

// A buffer of [count] lines "L1" .. "Ln".
LineStore Numbered(int count)
{
    // Numbering starts at 1, so Numbered(3) holds "L1", "L2", "L3", and a count of 0 passes an
    // empty list to the LineStore.
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("L%1").arg(i);
    return LineStore(lines);
}

// The message [action] throws, or "no error".
QString ErrorOf(const std::function<void()>& action)
{
    // Only OpError is caught, so any other exception leaves the test and fails it. The "no error"
    // text lets a call that throws nothing be compared with an expected message like any other
    // result.
    try {
        action();
    } catch (const OpError& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// The tests pass the 1-based line number minus one, so GetLine(b, 13) on twelve lines expects
// "(12)".
QString IndexError(int index)
{
    return QStringLiteral("List index out of bounds (%1)").arg(index);
}

TEST(BufferOps, IndexErrorsNameTheZeroBasedIndex)
{
    LineStore b = Numbered(12);
    LineStore empty;
    const struct {
        const char* what;
        std::function<void()> action;
        int index;
    } cases[] = {
        {"GetLine(0)", [&] { GetLine(b, 0); }, -1},
        {"GetLine(13)", [&] { GetLine(b, 13); }, 12},
        {"GetLine(-5)", [&] { GetLine(b, -5); }, -6},
        {"SetLine(0)", [&] { SetLine(b, 0, "X"); }, -1},
        {"SetLine(13)", [&] { SetLine(b, 13, "X"); }, 12},
        {"GotoLine(0)", [&] { GotoLine(b, 0); }, -1},
        {"SelectLines(0, 2)", [&] { SelectLines(b, 0, 2); }, -1},
        {"SelectLines(2, 0)", [&] { SelectLines(b, 2, 0); }, -1},
        {"SelectLines(2, 13)", [&] { SelectLines(b, 2, 13); }, 12},
        {"empty GetLine(1)", [&] { GetLine(empty, 1); }, 0},
        {"empty SetCurrentLine", [&] { SetCurrentLine(empty, "X"); }, 0},
        {"empty SetIOLine", [&] { SetIOLine(empty, "X"); }, 0},
        {"empty SelectLines(1, 1)", [&] { SelectLines(empty, 1, 1); }, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ErrorOf(c.action), IndexError(c.index)) << c.what;
    // None of the failing calls may have changed a line.
    EXPECT_EQ(b.lines(), Numbered(12).lines());
}

// Writing a line turns each tab into four spaces ("G01\tX1" becomes "G01    X1"), but a CR LF
// inside the text stays inside that one line, so the count stays at 12.
TEST(BufferOps, GetAndSetLine)
{
    LineStore b = Numbered(12);
    EXPECT_EQ(LineCount(b), 12);
    EXPECT_EQ(GetLine(b, 1), "L1");
    EXPECT_EQ(GetLine(b, 12), "L12");
    SetLine(b, 2, QStringLiteral("G01\tX1"));
    EXPECT_EQ(GetLine(b, 2), "G01    X1");
    SetLine(b, 3, QStringLiteral("A\r\nB"));
    EXPECT_EQ(GetLine(b, 3), "A\r\nB");  // one line that holds the break
    EXPECT_EQ(LineCount(b), 12);
}

// The current-line readers and writers work on the caret's line, with the same tab expansion as
// SetLine, and none of them moves the caret. GetComment gives the parenthesised part of the
// caret's line, "(CUT)" here, and empty text on an empty buffer.
TEST(BufferOps, CurrentLine)
{
    LineStore b = Numbered(5);
    GotoLine(b, 4);
    EXPECT_EQ(CurrentLineNum(b), 4);
    EXPECT_EQ(CurrentLine(b), "L4");
    EXPECT_EQ(GetIOLine(b), "L4");
    SetCurrentLine(b, QStringLiteral("\tA"));
    EXPECT_EQ(GetLine(b, 4), "    A");
    SetIOLine(b, QStringLiteral("B\t"));
    EXPECT_EQ(GetLine(b, 4), "B    ");
    EXPECT_EQ(CurrentLineNum(b), 4);
    SetLine(b, 4, QStringLiteral("G01 X1 (CUT) Y2"));
    EXPECT_EQ(GetComment(b), "(CUT)");
    EXPECT_EQ(GetComment(LineStore()), "");
}

TEST(BufferOps, EmptyBuffer)
{
    LineStore b;
    EXPECT_EQ(LineCount(b), 0);
    EXPECT_EQ(CurrentLine(b), "");
    EXPECT_EQ(GetIOLine(b), "");
    EXPECT_EQ(CurrentLineNum(b), 1);
    EXPECT_TRUE(IsFirstLine(b));
    EXPECT_FALSE(IsLastLine(b));
    GotoLine(b, 1);  // nothing happens
    EXPECT_EQ(LineCount(b), 0);
    SelectAll(b);
    EXPECT_EQ(SelectStart(b), 1);
    EXPECT_EQ(SelectEnd(b), 1);
    InsertLine(b, QStringLiteral("N10"));
    EXPECT_EQ(b.lines(), QStringList{"N10"});
}

TEST(BufferOps, GotoLine)
{
    const struct { int target; int current; } cases[] = {
        {1, 1}, {7, 7}, {12, 12}, {17, 12}, {2147483647, 12},
    };
    for (const auto& c : cases) {
        LineStore b = Numbered(12);
        SelectLines(b, 2, 9);
        GotoLine(b, c.target);
        EXPECT_EQ(CurrentLineNum(b), c.current) << c.target;
        EXPECT_EQ(SelectStart(b), c.current) << c.target;
        EXPECT_EQ(SelectEnd(b), c.current) << c.target;
        EXPECT_EQ(b.selectionStart(), (TextPoint{c.current - 1, 0}));
        EXPECT_EQ(b.selectionEnd(), (TextPoint{c.current - 1, 0}));
    }
}

// A one-line buffer is both the first and the last line at once.
TEST(BufferOps, FirstAndLastLine)
{
    const struct { int lines; int current; bool first; bool last; } cases[] = {
        {1, 1, true, true}, {5, 1, true, false}, {5, 3, false, false}, {5, 5, false, true},
    };
    for (const auto& c : cases) {
        LineStore b = Numbered(c.lines);
        GotoLine(b, c.current);
        EXPECT_EQ(IsFirstLine(b), c.first) << c.lines << "/" << c.current;
        EXPECT_EQ(IsLastLine(b), c.last) << c.lines << "/" << c.current;
    }
}

TEST(BufferOps, InsertLineAtTheCaret)
{
    LineStore b = Numbered(5);
    GotoLine(b, 3);
    SelectLines(b, 1, 5);
    InsertLine(b, QStringLiteral("N10"));
    EXPECT_EQ(b.lines(), (QStringList{"L1", "L2", "N10", "L3", "L4", "L5"}));
    EXPECT_EQ(CurrentLineNum(b), 3);
    EXPECT_EQ(SelectStart(b), 3);  // collapsed at the caret
    EXPECT_EQ(SelectEnd(b), 3);
}

// The two operations split text differently. InsertLine splits only at CR LF pairs, while AddLine
// first drops every LF and then splits at each CR. So "A\nB" stays one line for InsertLine but
// becomes "AB" for AddLine, and "A\n\rB" stays one line for InsertLine but gives "A", "B" for
// AddLine. A trailing CR LF leaves a last empty piece, and tabs expand in both.
TEST(BufferOps, LineSplittingOfInsertAndAdd)
{
    const struct {
        const char* text;
        QStringList inserted;  // InsertLine: pieces between CR LF pairs
        QStringList added;     // AddLine: LFs dropped, pieces between CRs
    } cases[] = {
        {"A\r\nB", {"A", "B"}, {"A", "B"}},
        {"A\nB", {"A\nB"}, {"AB"}},
        {"A\rB", {"A\rB"}, {"A", "B"}},
        {"A\r\n", {"A", ""}, {"A", ""}},
        {"", {""}, {""}},
        {"X\t1\r\nY\t2", {"X    1", "Y    2"}, {"X    1", "Y    2"}},
        {"A\n\rB", {"A\n\rB"}, {"A", "B"}},
    };
    for (const auto& c : cases) {
        LineStore inserted = Numbered(2);
        GotoLine(inserted, 2);
        InsertLine(inserted, QString::fromLatin1(c.text));
        EXPECT_EQ(inserted.lines(), QStringList{"L1"} + c.inserted + QStringList{"L2"}) << c.text;
        EXPECT_EQ(CurrentLineNum(inserted), 2);

        LineStore added = Numbered(2);
        GotoLine(added, 1);
        SelectLines(added, 1, 2);
        // AddLine appends after the last line and moves neither the caret nor the 1..2 selection.
        AddLine(added, QString::fromLatin1(c.text));
        EXPECT_EQ(added.lines(), QStringList({"L1", "L2"}) + c.added) << c.text;
        EXPECT_EQ(CurrentLineNum(added), 1);  // caret and selection stay
        EXPECT_EQ(SelectStart(added), 1);
        EXPECT_EQ(SelectEnd(added), 2);
    }
}

TEST(BufferOps, SelectLinesKeepsTheOrderGivenAndTheCaret)
{
    LineStore b = Numbered(12);
    GotoLine(b, 6);
    SetLine(b, 4, QStringLiteral("G01 X1"));
    SelectLines(b, 2, 4);
    EXPECT_EQ(SelectStart(b), 2);
    EXPECT_EQ(SelectEnd(b), 4);
    EXPECT_EQ(b.selectionStart(), (TextPoint{1, 0}));
    EXPECT_EQ(b.selectionEnd(), (TextPoint{3, 6}));  // the end of line 4's text
    EXPECT_EQ(CurrentLineNum(b), 6);

    SelectLines(b, 4, 2);
    EXPECT_EQ(SelectStart(b), 4);
    EXPECT_EQ(SelectEnd(b), 2);
    EXPECT_EQ(CurrentLineNum(b), 6);

    SelectLines(b, 20, 3);  // a start beyond the last line lands at the end of the text
    EXPECT_EQ(b.selectionStart(), (TextPoint{11, 3}));
    EXPECT_EQ(SelectEnd(b), 3);

    // A failing call leaves the selection as it was.
    SelectLines(b, 2, 4);
    // The end of 13 is out of range, and the check fails before anything changes, so the 2..4
    // selection remains.
    EXPECT_NE(ErrorOf([&] { SelectLines(b, 3, 13); }), "no error");
    EXPECT_EQ(SelectStart(b), 2);
    EXPECT_EQ(SelectEnd(b), 4);
}

TEST(BufferOps, SelectAll)
{
    LineStore b = Numbered(12);
    GotoLine(b, 5);
    SelectAll(b);
    EXPECT_EQ(SelectStart(b), 1);
    EXPECT_EQ(SelectEnd(b), 12);
    EXPECT_EQ(b.selectionEnd(), (TextPoint{11, 3}));
    EXPECT_EQ(CurrentLineNum(b), 5);
}

// Loading files ------------------------------------------------------------

class LoadFileTest : public tw::test::TempFilesTest {};

// Each case loads into a three-line buffer, and the file's lines replace all three. CR LF, a lone
// CR and a lone LF each end a line, and a break at the very end adds no empty line. LF followed by
// CR counts as two breaks, unlike CR LF. An empty file still yields one empty line. A byte-order
// mark chooses UTF-8 or UTF-16 decoding and is not kept in the text.
TEST_F(LoadFileTest, LineEndsEncodingsAndTabs)
{
    const QString umlaut = QString(QChar(0xC4));  // Ä
    // Byte arrays that contain zero bytes are built with an explicit length, because a C string
    // would end at its first zero.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"empty file", "", {""}},
        {"CR LF", "A\r\nB\r\n", {"A", "B"}},
        {"CR only", "A\rB\rC", {"A", "B", "C"}},
        {"LF only", "A\nB\n\n", {"A", "B", ""}},
        {"mixed", "A\r\n\rB\nC\r", {"A", "", "B", "C"}},
        {"one line break", "\n", {""}},
        {"no final break", "G01 X1", {"G01 X1"}},
        {"LF CR is two breaks", "A\n\rB", {"A", "", "B"}},
        {"tabs", "G01\tX1\t\tY2", {"G01    X1        Y2"}},
        {"UTF-8 BOM", QByteArray("\xEF\xBB\xBF") + umlaut.toUtf8() + "1\r\nB", {umlaut + "1", "B"}},
        {"UTF-8 BOM only", "\xEF\xBB\xBF", {""}},
        {"UTF-16LE BOM", QByteArray("\xFF\xFE", 2) + QByteArray("A\0\r\0\n\0\xC4\0", 8), {"A", umlaut}},
        {"UTF-16BE BOM", QByteArray("\xFE\xFF", 2) + QByteArray("\0A\0\r\0\xC4", 6), {"A", umlaut}},
    };
    for (const auto& c : cases) {
        LineStore b = Numbered(3);
        // The path that write returns is what LoadFile reads.
        LoadFile(b, write(QStringLiteral("part.nc"), c.bytes));
        EXPECT_EQ(b.lines(), c.lines) << c.what;
        EXPECT_EQ(LineCount(b), c.lines.size()) << c.what;
    }
}

// Plain ASCII and valid UTF-8 without a mark both record Ansi. Bytes that are not valid UTF-8,
// including a sequence cut off at the end ("X\xC3"), fall back to Latin1, one character per byte.
// A UTF-8 mark followed by invalid text is read the same way, keeping the mark's three bytes as
// characters.
TEST_F(LoadFileTest, EncodingFoundIsRecordedWithTheLines)
{
    // The tests run with the C locale, whose code page is UTF-8 here. Bytes that are
    // not valid there (a Windows-1252 degree sign and umlaut) are taken one character
    // a byte rather than replaced, and the buffer records that.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList lines;
        NcFileEncoding encoding;
    } cases[] = {
        {"empty", "", {""}, NcFileEncoding::Ansi},
        {"ASCII", "G01 X1\r\n", {"G01 X1"}, NcFileEncoding::Ansi},
        {"UTF-8", "X\xC3\xA4\r\n", {QString::fromUtf8("X\xC3\xA4")}, NcFileEncoding::Ansi},
        {"Windows-1252", "(45\xB0 \xC4)\r\nY\xE4Z\r\n",
         {QString::fromUtf16(u"(45\u00B0 \u00C4)"), QString::fromUtf16(u"Y\u00E4Z")}, NcFileEncoding::Latin1},
        {"UTF-8 cut short", "X\xC3", {QString::fromUtf16(u"X\u00C3")}, NcFileEncoding::Latin1},
        {"UTF-8 BOM", "\xEF\xBB\xBFX\r\n", {"X"}, NcFileEncoding::Utf8Bom},
        {"UTF-16LE BOM", QByteArray("\xFF\xFEX\0", 4), {"X"}, NcFileEncoding::Utf16LeBom},
        {"UTF-16BE BOM", QByteArray("\xFE\xFF\0X", 4), {"X"}, NcFileEncoding::Utf16BeBom},
        // A mark whose text does not follow: read byte for byte, the mark included.
        {"UTF-8 BOM, then not UTF-8", "\xEF\xBB\xBFX\xB0\r\n", {QString::fromUtf16(u"\u00EF\u00BB\u00BFX\u00B0")},
         NcFileEncoding::Latin1},
    };
    for (const auto& c : cases) {
        LineStore b;
        // The buffer starts out as Utf16BeBom, so each case shows that the load sets the encoding
        // rather than leaving the previous one.
        b.setFileEncoding(NcFileEncoding::Utf16BeBom);
        LoadFile(b, write(QStringLiteral("part.nc"), c.bytes));
        EXPECT_EQ(b.lines(), c.lines) << c.what;
        EXPECT_EQ(b.fileEncoding(), c.encoding) << c.what;
    }
}

TEST_F(LoadFileTest, CaretSelectionAndFileName)
{
    LineStore b = Numbered(12);
    GotoLine(b, 7);
    SelectLines(b, 2, 9);
    const QString path = write(QStringLiteral("part.nc"), "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\n");
    LoadFile(b, path);
    EXPECT_EQ(CurrentLineNum(b), 1);
    EXPECT_EQ(SelectStart(b), 7);  // collapsed where the caret was before the load
    EXPECT_EQ(SelectEnd(b), 7);
    EXPECT_EQ(b.ncTestFileName(), path);

    // The name is kept exactly as passed, relative names too.
    const QString before = QDir::currentPath();
    // The ASSERT stops the test if the folder cannot be changed, so a relative load never reads
    // from the wrong folder. The old folder is restored right after the load, before the checks
    // run.
    ASSERT_TRUE(QDir::setCurrent(mDir.path()));
    LoadFile(b, QStringLiteral("part.nc"));
    QDir::setCurrent(before);
    EXPECT_EQ(b.ncTestFileName(), "part.nc");
    EXPECT_EQ(LineCount(b), 8);
}

// A failed load throws a message that names the file as given and states the reason. Lines, file
// name and encoding all stay as they were. A UTF-16 mark followed by an odd number of bytes is
// refused instead of read.
TEST_F(LoadFileTest, UnreadableFileChangesNeitherLinesNorNameNorEncoding)
{
    const QString missing = mDir.filePath(QStringLiteral("missing.nc"));
    // UTF-16 cut short by one byte: no reading gives its bytes back.
    const QString cutLe = write(QStringLiteral("cut-le.nc"), QByteArray("\xFF\xFEG\0" "1\0\r\0\n\0X", 11));
    const QString cutBe = write(QStringLiteral("cut-be.nc"), QByteArray("\xFE\xFF\0G\0", 5));
    const auto cutMessage = [](const QString& path, int size) {
        return QStringLiteral("Cannot open file \"%1\". It begins with a UTF-16 byte-order mark but has an odd "
                              "number of bytes (%2): it is cut short or not UTF-16").arg(path).arg(size);
    };
    const struct {
        QString name;
        QString message;
    } cases[] = {
        {missing, QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(missing)},
        {mDir.path(), QStringLiteral("Cannot open file \"%1\". file to open is a directory").arg(mDir.path())},
        {QString(), QStringLiteral("Cannot open file \"\". No file name specified")},
        {cutLe, cutMessage(cutLe, 11)},
        {cutBe, cutMessage(cutBe, 5)},
    };
    for (const auto& c : cases) {
        LineStore b = Numbered(4);
        b.setNcTestFileName(QStringLiteral("before.nc"));
        b.setFileEncoding(NcFileEncoding::Utf16LeBom);
        GotoLine(b, 3);
        EXPECT_EQ(ErrorOf([&] { LoadFile(b, c.name); }), c.message);
        EXPECT_EQ(b.lines(), Numbered(4).lines());
        EXPECT_EQ(b.ncTestFileName(), "before.nc");
        EXPECT_EQ(b.fileEncoding(), NcFileEncoding::Utf16LeBom);
        EXPECT_EQ(CurrentLineNum(b), 1);  // the caret had already gone to line 1
    }
}

// Each of the 100000 lines ends in CR LF, yet the result has no empty line after the last break,
// and the first and last lines come back whole.
TEST(SplitFileText, LargeTextKeepsEveryLine)
{
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral("N%1 G01 X%1\r\n").arg(i);
    const QStringList lines = SplitFileText(text);
    ASSERT_EQ(lines.size(), 100000);
    EXPECT_EQ(lines.first(), "N0 G01 X0");
    EXPECT_EQ(lines.last(), "N99999 G01 X99999");
}

} // namespace
} // namespace tw
