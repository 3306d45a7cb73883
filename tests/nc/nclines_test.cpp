// The compact line store: files of mixed plain-ASCII, 8-bit and wide lines read into
// it and written back byte for byte, and long sequences of edits that move lines
// between one-byte and two-byte text and squeeze the block, checked against a plain
// list of strings.
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/nclines.h"
#include "nc/ncfile.h"

#include "qstring_print.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace tw {
namespace {

const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80"); // a surrogate pair in UTF-16

QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath(QStringLiteral("p.nc"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray Encoded(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

// Files whose lines take each way into the store: plain ASCII left in the file's
// bytes, lines with tabs or characters beyond ASCII decoded and added behind them, in
// every encoding the reader knows. Each is read from a file, its lines compared, and
// written back: the bytes are the file's own.
TEST(NcLinesFile, MixedLinesComeBackByteForByte)
{
    const QString mixed = QString::fromUtf8("%\r\nO0001 (RING \xC3\x98" "40)\r\nN10 G01 X1.5\r\n(MA\xC3\x9F \xE2\x82\xAC ")
        + kGrin + QStringLiteral(")\r\nN20 X2\r\n\r\nN30 M30\r\n");
    const QStringList mixedLines = {QStringLiteral("%"), QString::fromUtf8("O0001 (RING \xC3\x98" "40)"),
                                    QStringLiteral("N10 G01 X1.5"), QString::fromUtf8("(MA\xC3\x9F \xE2\x82\xAC ") + kGrin + ")",
                                    QStringLiteral("N20 X2"), QString(), QStringLiteral("N30 M30")};
    const struct {
        const char* what;
        QByteArray bytes;
        NcFileEncoding encoding;
        QStringList lines;
        QByteArray written = {}; // empty: the bytes read
    } cases[] = {
        {"UTF-8 without a mark", mixed.toUtf8(), NcFileEncoding::Ansi, mixedLines},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + mixed.toUtf8(), NcFileEncoding::Utf8Bom, mixedLines},
        {"UTF-16 LE", "\xFF\xFE" + Encoded(QStringConverter::Utf16LE, mixed), NcFileEncoding::Utf16LeBom, mixedLines},
        {"UTF-16 BE", "\xFE\xFF" + Encoded(QStringConverter::Utf16BE, mixed), NcFileEncoding::Utf16BeBom, mixedLines},
        // A degree sign from a Windows station: not UTF-8, so one character a byte,
        // though lines before it were decoded as UTF-8 already.
        {"Latin-1 after UTF-8 lines", QByteArray("(\xC3\xA4)\r\nN1 X1\r\nN2 (10\xB0)\r\nN3\r\n"), NcFileEncoding::Latin1,
         {QString::fromLatin1("(\xC3\xA4)"), "N1 X1", QString::fromLatin1("N2 (10\xB0)"), "N3"}},
        // A mark behind the mark is a character of the text, kept.
        {"two UTF-8 marks", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFN1\r\n"), NcFileEncoding::Utf8Bom,
         {QString(QChar(0xFEFF)) + "N1"}},
        {"NUL and control bytes", QByteArray("N1\0\x01X\r\n", 7), NcFileEncoding::Ansi, {QString::fromLatin1("N1\0\x01X", 5)}},
        {"no line end at the end", QByteArray("N1\r\nN2"), NcFileEncoding::Ansi, {"N1", "N2"}, "N1\r\nN2\r\n"},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LineStore store;
        LoadFile(store, WriteFile(dir, c.bytes));
        EXPECT_EQ(store.fileEncoding(), c.encoding);
        EXPECT_EQ(store.lines(), c.lines);
        EXPECT_EQ(TrimmedNcFileBytes(store), c.written.isEmpty() ? c.bytes : c.written);
    }
}

// Line ends of every kind and tabs: the lines are those of splitting the decoded text,
// the rule the store applies to the file's bytes directly.
TEST(NcLinesFile, LineEndsAndTabsAsTheTextRule)
{
    const QByteArray inputs[] = {
        "",
        "\r\n",
        "N1",
        "N1\rN2\nN3\r\n\r\rN4\n\n",
        "\tG01\tX1\t\r\n\xC3\xA4\t\r\n",
        "G01\t\xB0\r\n",
    };
    for (const QByteArray& bytes : inputs) {
        SCOPED_TRACE(bytes.toStdString());
        const NcFileText file = DecodeNcFileBytes(bytes);
        const QString text = file.encoding == NcFileEncoding::Latin1 ? QString::fromLatin1(bytes) : QString::fromUtf8(bytes);
        EXPECT_EQ(file.lines.toStringList(), SplitFileText(text));
    }
}

// Edits as scripts make them, at random, against a list of strings: lines change
// between one-byte and two-byte text, grow and shrink where they are, and enough text
// is replaced that the block is squeezed several times.
TEST(NcLinesEdits, RandomEditsMatchAListOfStrings)
{
    std::mt19937 random(20261213);
    const QString pieces[] = {QStringLiteral("N10 G01 X12.5 Y-3."), QString::fromUtf8("(\xC3\xA4\xC3\xB6)"),
                              QString::fromUtf8("(\xE2\x82\xAC)"), kGrin, QStringLiteral(" F250."), QString(),
                              QString::fromLatin1("\xFF"), QStringLiteral("M30")};
    const auto randomLine = [&] {
        QString line;
        const int n = int(random() % 6);
        for (int i = 0; i < n; ++i)
            line += pieces[random() % std::size(pieces)];
        return line;
    };
    QStringList model;
    for (int i = 0; i < 2000; ++i)
        model.append(randomLine());
    NcLines lines(model);
    qsizetype largest = 0;
    for (int step = 0; step < 300000; ++step) {
        const int kind = int(random() % 100);
        if (kind < 90 || model.size() > 4000) {
            const int i = int(random() % model.size());
            const QString text = randomLine();
            model[i] = text;
            lines.replace(i, text);
        } else if (kind < 95) {
            const int i = int(random() % (model.size() + 1));
            const QStringList added = {randomLine(), randomLine()};
            for (int k = 0; k < added.size(); ++k)
                model.insert(i + k, added[k]);
            lines.insert(i, added);
        } else {
            const QString text = randomLine();
            model.append(text);
            lines.append(text);
        }
        largest = std::max(largest, lines.memoryBytes());
        if (step % 50000 == 0) {
            ASSERT_EQ(lines.toStringList(), model) << "after step " << step;
        }
    }
    EXPECT_EQ(lines.toStringList(), model);
    for (int i = 0; i < model.size(); ++i)
        ASSERT_EQ(lines.view(i).toString(), model[i]) << "line " << i;
    // Squeezed as it goes: millions of characters replaced, a few hundred kilobytes held.
    EXPECT_LT(largest, 8 << 20);
}

TEST(NcLinesEdits, LineTakenFromTheStoreItselfIsCopiedFirst)
{
    NcLines lines(QStringList{QStringLiteral("N1"), QStringLiteral("(") + kGrin + ")"});
    for (int i = 0; i < 10000; ++i)
        lines.append(lines.utf16(1)); // may move the block while it is read
    lines.replace(0, lines.utf16(1));
    EXPECT_EQ(lines.text(0), QStringLiteral("(") + kGrin + ")");
    EXPECT_EQ(lines.text(10001), QStringLiteral("(") + kGrin + ")");
}

} // namespace
} // namespace tw
