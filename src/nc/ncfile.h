// Writing the NC program buffer to a file: what Save NC As and the headless runner's
// --out do.
#pragma once

#include "nc/ncbuffer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tw {

// [lines] as the bytes of an NC file in [encoding]: the encoding's byte-order mark
// when it has one, then each line followed by CR LF. Characters that the encoding
// cannot hold (above U+00FF in Latin1, say) become the encoder's substitute character.
QByteArray NcFileBytes(const QStringList& lines, NcFileEncoding encoding);

// Removes trailing spaces, tabs and other control characters from every line of
// [buffer] itself (only lines that change are rewritten), then returns the lines as
// NcFileBytes in the encoding of the file last read into the buffer: a file read and
// written back unchanged keeps its encoding and byte-order mark. Reports to the
// buffer's Progress; stopped by the user (Cancelled) it leaves the buffer as it was.
QByteArray TrimmedNcFileBytes(NcBuffer& buffer);

// TrimmedNcFileBytes written to [path] with fileio::WriteFileSafely: the target is
// replaced only when the new file is complete (a device or FIFO is written through).
// Throws OpError "Cannot create file "PATH". REASON" with the system's reason, and
// Cancelled, with nothing written, when the user stops it.
void SaveNcFile(NcBuffer& buffer, const QString& path);

} // namespace tw
