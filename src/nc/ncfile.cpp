#include "nc/ncfile.h"

#include "nc/ansitext.h"
#include "nc/ncbuffer.h"

#include <QStringEncoder>

namespace tw {

static qsizetype trimmedLength(const QString& line)
{
    qsizetype n = line.size();
    while (n > 0 && line.at(n - 1).unicode() <= 0x20)
        --n;
    return n;
}

static QStringList trimBufferLines(NcBuffer& buffer)
{
    QStringList lines;
    const int count = buffer.lineCount();
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        QString line = buffer.lineText(i);
        const qsizetype n = trimmedLength(line);
        if (n != line.size()) {
            line.truncate(n);
            buffer.replaceLine(i, line);
        }
        lines.append(std::move(line));
    }
    return lines;
}

QByteArray NcFileBytes(const QStringList& lines, NcFileEncoding encoding)
{
    QStringConverter::Encoding converter = QStringConverter::Utf8;
    QByteArrayView mark;
    switch (encoding) {
    case NcFileEncoding::Ansi:
        return ToAnsiLines(lines);
    case NcFileEncoding::Latin1:
        converter = QStringConverter::Latin1;
        break;
    case NcFileEncoding::Utf8Bom:
        converter = QStringConverter::Utf8;
        mark = "\xEF\xBB\xBF";
        break;
    case NcFileEncoding::Utf16LeBom:
        converter = QStringConverter::Utf16LE;
        mark = "\xFF\xFE";
        break;
    case NcFileEncoding::Utf16BeBom:
        converter = QStringConverter::Utf16BE;
        mark = "\xFE\xFF";
        break;
    }
    QStringEncoder encoder(converter);
    const QByteArray lineEnd = encoder.encode(u"\r\n");
    qsizetype units = 0;
    for (const QString& line : lines)
        units += line.size() + 2;
    QByteArray bytes;
    // A line end's size over two is the bytes per UTF-16 unit: exact for Latin-1 and
    // UTF-16, and for the ASCII text of most programs in UTF-8.
    bytes.reserve(mark.size() + units * (lineEnd.size() / 2));
    bytes += mark;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += lineEnd;
    }
    return bytes;
}

QByteArray TrimmedNcFileBytes(NcBuffer& buffer)
{
    return NcFileBytes(trimBufferLines(buffer), buffer.fileEncoding());
}

void SaveNcFile(NcBuffer& buffer, const QString& path)
{
    SaveFileBytes(path, TrimmedNcFileBytes(buffer));
}

} // namespace tw
