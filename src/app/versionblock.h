// The version block: the product's name, maker and version, built into every program
// file that links the application services, and read back from a program file's bytes.
//
// Layout (all integers little-endian):
//   16 bytes  marker            "\x7fTW-VERSIONBLK\x01\x00"
//    4 bytes  payload length    n, the number of bytes that follow
//    n bytes  payload           a list of string tables, then one empty string
// A string table is its identifier (language and code page as eight hexadecimal
// digits, e.g. "040904E4"), then name/value pairs, then one empty string. Every string
// is UTF-8 ending in a zero byte; a name is never empty. A candidate whose length or
// strings do not fit this layout is skipped and the search goes on after its marker,
// so a stray copy of the marker bytes elsewhere in a file does no harm.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace tw::app {

// One string table of a version block.
struct VersionStringTable {
    QString id;                              // language + code page, "040904E4"
    QList<QPair<QString, QString>> entries;  // name, value; in file order
};

// The marker that opens a version block. Built at run time so that the code that
// searches for blocks never holds the marker's bytes itself.
QByteArray VersionBlockMarker();

// The bytes of a version block holding [tables], as the build embeds it.
QByteArray BuildVersionBlock(const QList<VersionStringTable>& tables);

// The first well-formed version block in [bytes], or nothing.
std::optional<QList<VersionStringTable>> FindVersionBlock(QByteArrayView bytes);

} // namespace tw::app
