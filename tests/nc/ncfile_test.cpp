// Writing the NC program buffer back to a file: the encoding of the file last read
// (byte-order mark included), CR LF after every line, trailing blanks removed.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/ncfile.h"

#include "qstring_print.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tw {

void PrintTo(NcFileEncoding encoding, std::ostream* os)
{
    static const char* const names[] = {"Ansi", "Latin1", "Utf8Bom", "Utf16LeBom", "Utf16BeBom"};
    *os << names[static_cast<int>(encoding)];
}

namespace {

// The bytes of [text] (a string literal that may hold NUL bytes).
template <std::size_t N>
QByteArray Bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

class NcFileTest : public ::testing::Test {
protected:
    QString write(const QByteArray& bytes)
    {
        const QString path = mDir.filePath(QStringLiteral("part.nc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QByteArray read(const QString& path)
    {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir mDir;
};

TEST_F(NcFileTest, ProgramReadAndWrittenBackKeepsItsBytes)
{
    // Written back, every line ends in CR LF whatever ended it in the file; apart
    // from that the bytes come back as they were read, byte-order mark and all.
    const struct {
        const char* what;
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"ASCII, CR LF", "%\r\nO0245\r\nG01 X1\r\n%\r\n", "%\r\nO0245\r\nG01 X1\r\n%\r\n"},
        {"ASCII, LF", "G01 X1\nG02\n", "G01 X1\r\nG02\r\n"},
        {"ASCII, CR", "G01 X1\rG02\r", "G01 X1\r\nG02\r\n"},
        {"ASCII, no final break", "G01 X1\r\nG02", "G01 X1\r\nG02\r\n"},
        {"UTF-8 without mark", "(45\xC2\xB0 \xC3\x84)\r\nG01\r\n", "(45\xC2\xB0 \xC3\x84)\r\nG01\r\n"},
        {"UTF-8 without mark, LF", "(\xC3\x84)\nG01\n", "(\xC3\x84)\r\nG01\r\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF(\xC3\x84)\r\nG01\r\n", "\xEF\xBB\xBF(\xC3\x84)\r\nG01\r\n"},
        {"UTF-8 mark, CR", "\xEF\xBB\xBF" "A\rB", "\xEF\xBB\xBF" "A\r\nB\r\n"},
        {"UTF-16LE mark", Bytes("\xFF\xFE(\0\xC4\0)\0\r\0\n\0G\0\r\0\n\0"),
         Bytes("\xFF\xFE(\0\xC4\0)\0\r\0\n\0G\0\r\0\n\0")},
        {"UTF-16LE mark, LF", Bytes("\xFF\xFE" "A\0\n\0B\0"), Bytes("\xFF\xFE" "A\0\r\0\n\0B\0\r\0\n\0")},
        {"UTF-16LE mark, surrogate pair", Bytes("\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0"),
         Bytes("\xFF\xFE\x3D\xD8\x00\xDE\r\0\n\0")},
        {"UTF-16BE mark", Bytes("\xFE\xFF\0(\0\xC4\0)\0\r\0\n\0G\0\r\0\n"),
         Bytes("\xFE\xFF\0(\0\xC4\0)\0\r\0\n\0G\0\r\0\n")},
        {"UTF-16BE mark, CR", Bytes("\xFE\xFF\0A\0\r\0B"), Bytes("\xFE\xFF\0A\0\r\0\n\0B\0\r\0\n")},
        {"Windows-1252", "(45\xB0 \xC4NDERUNG)\r\nG01 X1\r\n", "(45\xB0 \xC4NDERUNG)\r\nG01 X1\r\n"},
        {"Windows-1252, LF", "(\xB0)\nG01\n", "(\xB0)\r\nG01\r\n"},
        {"Windows-1252, every high byte", "(\x80\x81\x8D\x9F\xA0\xFF)\r\n", "(\x80\x81\x8D\x9F\xA0\xFF)\r\n"},
        {"UTF-8 cut short at the end", "G01 (\xC3", "G01 (\xC3\r\n"},
        {"UTF-8 mark, then bytes that are not UTF-8", "\xEF\xBB\xBF(45\xB0 \xC4)\r\nG01\r\n",
         "\xEF\xBB\xBF(45\xB0 \xC4)\r\nG01\r\n"},
        {"UTF-8 mark, then a cut sequence", "\xEF\xBB\xBFG01 (\xE2\x82", "\xEF\xBB\xBFG01 (\xE2\x82\r\n"},
    };
    for (const auto& c : cases) {
        LineStore b;
        LoadFile(b, write(c.in));
        EXPECT_EQ(TrimmedNcFileBytes(b), c.out) << c.what;
        const QString saved = mDir.filePath(QStringLiteral("saved.nc"));
        SaveNcFile(b, saved);
        EXPECT_EQ(read(saved), c.out) << c.what;
    }
}

TEST_F(NcFileTest, EditedLinesAreWrittenInTheFileEncoding)
{
    // A line that a script stored after the load, with characters beyond ASCII; "€"
    // has no place in Latin-1 and becomes the encoder's substitute there.
    const QString line = QString::fromUtf16(u"(\u00D8 12\u00B0 \u20AC)");
    const struct {
        QByteArray file;
        NcFileEncoding encoding;
        QByteArray out;
    } cases[] = {
        {"A\r\n", NcFileEncoding::Ansi, "(\xC3\x98 12\xC2\xB0 \xE2\x82\xAC)\r\n"},
        {"\xB0\r\n", NcFileEncoding::Latin1, "(\xD8 12\xB0 ?)\r\n"},
        {"\xEF\xBB\xBF" "A\r\n", NcFileEncoding::Utf8Bom, "\xEF\xBB\xBF(\xC3\x98 12\xC2\xB0 \xE2\x82\xAC)\r\n"},
        {Bytes("\xFF\xFE" "A\0"), NcFileEncoding::Utf16LeBom,
         Bytes("\xFF\xFE(\0\xD8\0 \0" "1\0" "2\0\xB0\0 \0\xAC\x20)\0\r\0\n\0")},
        {Bytes("\xFE\xFF\0A"), NcFileEncoding::Utf16BeBom,
         Bytes("\xFE\xFF\0(\0\xD8\0 \0" "1\0" "2\0\xB0\0 \x20\xAC\0)\0\r\0\n")},
    };
    for (const auto& c : cases) {
        LineStore b;
        LoadFile(b, write(c.file));
        ASSERT_EQ(b.fileEncoding(), c.encoding);
        SetLine(b, 1, line);
        EXPECT_EQ(TrimmedNcFileBytes(b), c.out) << ::testing::PrintToString(c.encoding);
    }
}

TEST_F(NcFileTest, TrailingBlanksAreRemovedFromTheBufferInEveryEncoding)
{
    LineStore b;
    LoadFile(b, write(Bytes("\xFF\xFEG\0" "0\0" "1\0 \0\t\0\r\0\n\0")));
    EXPECT_EQ(TrimmedNcFileBytes(b), Bytes("\xFF\xFEG\0" "0\0" "1\0\r\0\n\0"));
    EXPECT_EQ(b.lines(), QStringList{"G01"});
}

TEST(NcFileBytes, BufferNeverLoadedIsWrittenInTheSystemCodePage)
{
    // The tests run with the C locale; the system code page is UTF-8 here.
    LineStore b(QStringList{QString::fromUtf16(u"(\u00C4)"), "M30"});
    EXPECT_EQ(b.fileEncoding(), NcFileEncoding::Ansi);
    EXPECT_EQ(TrimmedNcFileBytes(b), QByteArray("(\xC3\x84)\r\nM30\r\n"));
}

} // namespace
} // namespace tw
