// Writing the NC program buffer to a file: what Save NC As and the headless runner's
// --out do.
#pragma once

#include <QByteArray>
#include <QString>

namespace tw {

class NcBuffer;

// Removes trailing spaces, tabs and other control characters from every line of
// [buffer] itself (only lines that change are rewritten), then returns the lines as
// file bytes: each line followed by CR LF, in the system ANSI code page.
QByteArray TrimmedNcFileBytes(NcBuffer& buffer);

// TrimmedNcFileBytes written to [path] through a temporary file that replaces the
// target only when complete. Throws OpError "Cannot create file "PATH". REASON".
void SaveNcFile(NcBuffer& buffer, const QString& path);

} // namespace tw
