#include "nc/ncfile.h"

#include "nc/ansitext.h"
#include "nc/ncbuffer.h"

#include <QStringList>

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

QByteArray TrimmedNcFileBytes(NcBuffer& buffer)
{
    return ToAnsiLines(trimBufferLines(buffer));
}

void SaveNcFile(NcBuffer& buffer, const QString& path)
{
    SaveAnsiLines(path, trimBufferLines(buffer));
}

} // namespace tw
