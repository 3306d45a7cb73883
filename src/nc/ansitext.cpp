#include "nc/ansitext.h"

#include <QSaveFile>
#include <QStringEncoder>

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
    auto fail = [&](const QString& reason) {
        throw OpError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, reason));
    };
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    if (!file.commit())
        fail(file.errorString());
}

} // namespace tw
