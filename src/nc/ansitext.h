// Text files written for scripts: the system ANSI code page (the process's locale
// encoding), every line followed by CR LF, no byte-order mark.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tw {

// [text] in the system ANSI code page. Characters the code page cannot hold are
// replaced by the encoder's substitute character.
QByteArray ToAnsi(const QString& text);

// Every line of [lines] in the system ANSI code page, each followed by CR LF.
QByteArray ToAnsiLines(const QStringList& lines);

// Writes [lines] as ToAnsiLines to [path] with fileio::WriteFileSafely: a failure
// never leaves a half-written file, and a device or FIFO is written through.
// Throws OpError "Cannot create file "PATH". REASON" when the file cannot be written.
void SaveAnsiLines(const QString& path, const QStringList& lines);

// Writes [bytes] to [path] as SaveAnsiLines does, with the same error.
void SaveFileBytes(const QString& path, const QByteArray& bytes);

} // namespace tw
