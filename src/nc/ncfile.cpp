#include "nc/ncfile.h"

#include "nc/ansitext.h"
#include "nc/ncbuffer.h"
#include "nc/progress.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <algorithm>
#include <utility>
#include <vector>

namespace tw {

static qsizetype trimmedLength(const QString& line)
{
    qsizetype n = line.size();
    while (n > 0 && line.at(n - 1).unicode() <= 0x20)
        --n;
    return n;
}

namespace {

// The bytes of an NC file, line by line: the encoding's byte-order mark when it has
// one, then each line followed by CR LF.
class NcFileWriter {
public:
    explicit NcFileWriter(NcFileEncoding encoding)
        // Each line on its own: a lone surrogate at a line's end becomes the
        // substitute character there, not in front of the next line.
        : mEncoder(converterOf(encoding), QStringConverter::Flag::Stateless)
    {
        switch (encoding) {
        case NcFileEncoding::Utf8Bom: mBytes += "\xEF\xBB\xBF"; break;
        case NcFileEncoding::Utf16LeBom: mBytes += "\xFF\xFE"; break;
        case NcFileEncoding::Utf16BeBom: mBytes += "\xFE\xFF"; break;
        case NcFileEncoding::Ansi:
        case NcFileEncoding::Latin1: break;
        }
        mLineEnd = mEncoder.encode(u"\r\n");
    }
    void add(QStringView line)
    {
        const qsizetype at = mBytes.size();
        mBytes.resize(at + mEncoder.requiredSpace(line.size()) + mLineEnd.size());
        char* out = mEncoder.appendToBuffer(mBytes.data() + at, line);
        out = std::copy(mLineEnd.cbegin(), mLineEnd.cend(), out);
        mBytes.truncate(out - mBytes.constData());
    }
    QByteArray take() { return std::move(mBytes); }

private:
    static QStringConverter::Encoding converterOf(NcFileEncoding encoding)
    {
        switch (encoding) {
        case NcFileEncoding::Ansi: return QStringConverter::System;
        case NcFileEncoding::Latin1: return QStringConverter::Latin1;
        case NcFileEncoding::Utf8Bom: return QStringConverter::Utf8;
        case NcFileEncoding::Utf16LeBom: return QStringConverter::Utf16LE;
        case NcFileEncoding::Utf16BeBom: return QStringConverter::Utf16BE;
        }
        return QStringConverter::System;
    }

    QStringEncoder mEncoder;
    QByteArray mLineEnd;
    QByteArray mBytes;
};

} // namespace

QByteArray NcFileBytes(const QStringList& lines, NcFileEncoding encoding)
{
    NcFileWriter writer(encoding);
    for (const QString& line : lines)
        writer.add(line);
    return writer.take();
}

// Each line is trimmed and encoded at once: no list of all lines is held beside the
// buffer and the bytes. The lines that lose trailing blanks are written back at the
// end, so work stopped on the way leaves the buffer as it was.
QByteArray TrimmedNcFileBytes(NcBuffer& buffer)
{
    constexpr int kLinesPerReport = 4096;
    NcFileWriter writer(buffer.fileEncoding());
    std::vector<std::pair<int, qsizetype>> trimmed;  // line, its new length
    const int count = buffer.lineCount();
    for (int i = 0; i < count; ++i) {
        if (i % kLinesPerReport == 0 && buffer.progress() && !buffer.progress()->advance(i, count))
            throw Cancelled();
        QString line = buffer.lineText(i);
        const qsizetype n = trimmedLength(line);
        if (n != line.size()) {
            line.truncate(n);
            trimmed.emplace_back(i, n);
        }
        writer.add(line);
    }
    for (const auto& [i, n] : trimmed)
        buffer.replaceLine(i, buffer.lineText(i).left(n));
    return writer.take();
}

void SaveNcFile(NcBuffer& buffer, const QString& path)
{
    const ProgressTask task(buffer.progress(), QStringLiteral("Saving %1").arg(QFileInfo(path).fileName()));
    QByteArray bytes;
    {
        // Writing the bytes out is the smaller share.
        const ProgressPart encoding(buffer.progress(), 0, 0.9);
        bytes = TrimmedNcFileBytes(buffer);
    }
    SaveFileBytes(path, bytes);
}

} // namespace tw
