// Script unit files: the one reading rule of the workbench and the runner, as a table
// of bytes, the text and encoding they give, and the bytes written back.
#include "engine/unitfile.h"
#include "qstring_print.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tw::script;

namespace {

QByteArray utf16(const QString& text, bool littleEndian)
{
    QByteArray b = littleEndian ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xff), hi = char(c.unicode() >> 8);
        b.append(littleEndian ? lo : hi);
        b.append(littleEndian ? hi : lo);
    }
    return b;
}

TEST(UnitFile, BytesDecodeByMarkThenUtf8ThenWindows1252AndRoundTrip)
{
    const QString cafe = QStringLiteral("WriteLn('caf\u00e9');");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
        UnitEncoding encoding;
    };
    const Case cases[] = {
        {"ascii", "begin end.", QStringLiteral("begin end."), UnitEncoding::Utf8},
        {"empty", "", QString(), UnitEncoding::Utf8},
        {"utf8", cafe.toUtf8(), cafe, UnitEncoding::Utf8},
        {"utf8 with mark", "\xef\xbb\xbf" + cafe.toUtf8(), cafe, UnitEncoding::Utf8Bom},
        {"utf16 le", utf16(cafe, true), cafe, UnitEncoding::Utf16LeBom},
        {"utf16 be", utf16(cafe, false), cafe, UnitEncoding::Utf16BeBom},
        {"latin-1 letter", "WriteLn('caf\xe9');", cafe, UnitEncoding::Windows1252},
        {"windows-1252 euro, quotes, dash", "\x80 \x93x\x94 \x96",
         QStringLiteral("\u20ac \u201cx\u201d \u2013"), UnitEncoding::Windows1252},
        // The five bytes the code page leaves undefined stay the C1 characters of
        // their number, so they come back unchanged.
        {"windows-1252 undefined bytes", "\x81\x8d\x8f\x90\x9d",
         QStringLiteral("\u0081\u008d\u008f\u0090\u009d"), UnitEncoding::Windows1252},
        {"cut utf-8 sequence", "x\xc3", QStringLiteral("x\u00c3"), UnitEncoding::Windows1252},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitText unit;
        QString error;
        ASSERT_TRUE(decodeUnitBytes(c.bytes, unit, error)) << error.toStdString();
        EXPECT_EQ(unit.text, c.text);
        EXPECT_EQ(unit.encoding, c.encoding);
        UnitEncoding encoding = unit.encoding;
        EXPECT_EQ(encodeUnitText(unit.text, encoding), c.bytes);
        EXPECT_EQ(encoding, c.encoding);
    }
}

TEST(UnitFile, AWindows1252TextThatOutgrewTheCodePageIsWrittenAsUtf8)
{
    UnitEncoding encoding = UnitEncoding::Windows1252;
    EXPECT_EQ(encodeUnitText(QStringLiteral("\u00e9 \u2192"), encoding), QStringLiteral("\u00e9 \u2192").toUtf8());
    EXPECT_EQ(encoding, UnitEncoding::Utf8);
}

TEST(UnitFile, AMarkThatTheBytesBreakIsAnErrorNamingTheFile)
{
    QTemporaryDir tmp;
    struct Case { const char* name; QByteArray bytes; const char* says; };
    const Case cases[] = {
        {"utf-8 mark, latin-1 bytes", "\xef\xbb\xbf" "caf\xe9", "not valid UTF-8 text"},
        {"utf-16 mark, odd byte count", QByteArray("\xff\xfe\x41\x00\x42", 5), "not valid UTF-16 text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QStringLiteral("Bad.psc"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        UnitText unit;
        QString error;
        EXPECT_FALSE(readUnitFile(path, unit, error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.says))) << error.toStdString();
    }
    UnitText unit;
    QString error;
    EXPECT_FALSE(readUnitFile(tmp.filePath(QStringLiteral("None.psc")), unit, error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open file \"%1\"").arg(tmp.filePath(QStringLiteral("None.psc")))))
        << error.toStdString();
}

TEST(UnitFile, TheExtensionNamesTheLanguageInAnyCase)
{
    struct Case { const char* path; std::optional<Language> language; };
    const Case cases[] = {
        {"Main.psc", Language::Pascal}, {"MAIN.PSC", Language::Pascal}, {"lib/Tools.Psc", Language::Pascal},
        {"Unit1.bsc", Language::Basic}, {"UNIT1.BSC", Language::Basic},
        {"Main.pcu", std::nullopt}, {"notes.txt", std::nullopt}, {"psc", std::nullopt}, {"Main.psc.bak", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(languageForUnitFile(QString::fromLatin1(c.path)), c.language);
    }
}

} // namespace
