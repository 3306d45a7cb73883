// Script unit files: how their bytes become text and back, and which language a file
// name's extension names. The workbench and the headless runner both read units
// through here, so a unit means the same to both.
//
// The encoding rule. A byte-order mark (UTF-8, UTF-16 LE or BE) names the encoding.
// Without one, bytes that are valid UTF-8 are UTF-8, and any other bytes are
// Windows-1252, the 8-bit code page of the DNC stations that wrote older units:
// Latin-1 plus the euro sign and the typographic quotes and dashes in 0x80..0x9F.
// Every byte of such a file maps to one character and back, so a unit read and
// written unchanged keeps its bytes.
//
// A unit is written back in the encoding it was read in; a new unit is UTF-8 without
// a mark. A Windows-1252 unit that has since gained a character the code page lacks
// is written as UTF-8 instead, so that no character is lost.
#pragma once

#include "ast.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace tw::script {

enum class UnitEncoding { Utf8, Utf8Bom, Utf16LeBom, Utf16BeBom, Windows1252 };

struct UnitText {
    QString text;
    UnitEncoding encoding = UnitEncoding::Utf8;
};

// The language of a unit file: ".psc" Pascal, ".bsc" Basic, in any case; nothing for
// any other name.
std::optional<Language> languageForUnitFile(const QString& path);

// [bytes] decoded by the rule above, the mark removed. Fails, with [error] saying why,
// only when a byte-order mark names an encoding that the bytes then break.
bool decodeUnitBytes(QByteArrayView bytes, UnitText& unit, QString& error);

// [text] as the bytes of a unit file in [encoding], with the encoding's mark. When
// [encoding] is Windows-1252 and the text holds a character that code page lacks,
// the text is encoded as UTF-8 and [encoding] is set to UnitEncoding::Utf8.
QByteArray encodeUnitText(const QString& text, UnitEncoding& encoding);

// Reads and decodes the unit file [path]. On failure [error] names the file:
// `Cannot open file "PATH". REASON` or `File "PATH" is not valid ENCODING text`.
bool readUnitFile(const QString& path, UnitText& unit, QString& error);

} // namespace tw::script
