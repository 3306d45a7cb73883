// The text of a Windows initialisation file: reading a value and writing one the way
// the Windows profile writer does, leaving every other line of the file as it was.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tw::app {

// The value of [key] in [section] of the file text [text], or nothing when either is
// missing. Section and key names are compared without regard to case; blanks around
// names and values are dropped, and one pair of matching quotes around a value too.
// Lines starting with ";" are comments.
std::optional<QString> IniReadString(const QByteArray& text, const QString& section,
                                     const QString& key);

// An integer value as the settings reader takes it: decimal, or hexadecimal with "$"
// or "0x"; [fallback] when the key is missing or its text is no integer.
int IniReadInteger(const QByteArray& text, const QString& section, const QString& key,
                   int fallback);

// [text] with [key]=[value] set in [section]:
//  - an existing key line has its value replaced in place;
//  - a missing key goes after the last non-blank line of its section;
//  - a missing section is appended at the end, after a blank line when the file is
//    not empty.
// New lines end with CR LF; every other line is kept byte for byte.
QByteArray IniWriteString(const QByteArray& text, const QString& section, const QString& key,
                          const QString& value);

// [text] without the lines of [key] in [section] (every line of that key in the
// section, so that none of them reads back); every other line is kept byte for byte.
// A missing section or key leaves the text as it is.
QByteArray IniDeleteKey(const QByteArray& text, const QString& section, const QString& key);

} // namespace tw::app
