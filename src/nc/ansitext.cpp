#include "nc/ansitext.h"

#include <QStringEncoder>

#include "fileio/safefile.h"
#include "words/operror.h"

namespace tw {

QByteArray ToAnsi(const QString& text)
{
    QStringEncoder encoder(QStringConverter::System);
    return encoder.encode(text);
}

QByteArray ToAnsiLines(const QStringList& lines)
{
    QStringEncoder encoder(QStringConverter::System);
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    return bytes;
}

void SaveAnsiLines(const QString& path, const QStringList& lines)
{
    SaveFileBytes(path, ToAnsiLines(lines));
}

void SaveFileBytes(const QString& path, const QByteArray& bytes)
{
    QString reason;
    if (!fileio::WriteFileSafely(path, bytes, &reason))
        throw OpError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
}

} // namespace tw
