#include "unitfile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace tw::script {

namespace {

// Windows-1252 in 0x80..0x9F. The five bytes the code page leaves undefined stand for
// the C1 control characters of the same number, as Latin-1 has them, so that every
// byte has a character and the file's bytes come back unchanged.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const auto b = uint8_t(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t(b));
    }
    return text;
}

// The byte of [c] in Windows-1252, or nothing when the code page lacks it.
std::optional<char> toWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    for (size_t i = 0; i < kWindows1252High.size(); ++i)
        if (kWindows1252High[i] == u)
            return char(0x80 + i);
    return std::nullopt;
}

struct Mark {
    QByteArrayView bytes;
    QStringConverter::Encoding converter;
    UnitEncoding encoding;
    const char* name;
};

constexpr Mark kMarks[] = {
    {"\xEF\xBB\xBF", QStringConverter::Utf8, UnitEncoding::Utf8Bom, "UTF-8"},
    {"\xFF\xFE", QStringConverter::Utf16LE, UnitEncoding::Utf16LeBom, "UTF-16"},
    {"\xFE\xFF", QStringConverter::Utf16BE, UnitEncoding::Utf16BeBom, "UTF-16"},
};

} // namespace

std::optional<Language> languageForUnitFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.compare(u"psc", Qt::CaseInsensitive) == 0)
        return Language::Pascal;
    if (suffix.compare(u"bsc", Qt::CaseInsensitive) == 0)
        return Language::Basic;
    return std::nullopt;
}

bool decodeUnitBytes(QByteArrayView bytes, UnitText& unit, QString& error)
{
    for (const Mark& m : kMarks) {
        if (!bytes.startsWith(m.bytes))
            continue;
        const QByteArrayView body = bytes.sliced(m.bytes.size());
        QStringDecoder decoder(m.converter, QStringConverter::Flag::Stateless);
        QString text = decoder.decode(body);
        // The UTF-16 decoder drops a last odd byte without a word: count it here.
        const bool cut = m.converter != QStringConverter::Utf8 && body.size() % 2 != 0;
        if (decoder.hasError() || cut) {
            error = QStringLiteral("not valid %1 text").arg(QLatin1String(m.name));
            return false;
        }
        unit = UnitText{std::move(text), m.encoding};
        return true;
    }
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        unit = UnitText{std::move(text), UnitEncoding::Utf8};
    else
        unit = UnitText{fromWindows1252(bytes), UnitEncoding::Windows1252};
    return true;
}

QByteArray encodeUnitText(const QString& text, UnitEncoding& encoding)
{
    switch (encoding) {
    case UnitEncoding::Utf8:
        return text.toUtf8();
    case UnitEncoding::Utf8Bom:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case UnitEncoding::Utf16LeBom:
    case UnitEncoding::Utf16BeBom: {
        const bool le = encoding == UnitEncoding::Utf16LeBom;
        QStringEncoder encoder(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        return QByteArray(le ? "\xFF\xFE" : "\xFE\xFF", 2) + QByteArray(encoder.encode(text));
    }
    case UnitEncoding::Windows1252: {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (const QChar c : text) {
            const auto b = toWindows1252(c);
            if (!b) {
                encoding = UnitEncoding::Utf8;
                return text.toUtf8();
            }
            bytes.append(*b);
        }
        return bytes;
    }
    }
    return text.toUtf8();
}

bool readUnitFile(const QString& path, UnitText& unit, QString& error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        error = QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString());
        return false;
    }
    QString why;
    if (!decodeUnitBytes(bytes, unit, why)) {
        error = QStringLiteral("File \"%1\" is %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace tw::script
