// The form file (.sfm): a form design as Delphi-style form text.
//
//   object Form1: TForm1
//     Caption = 'Offset'
//     ClientWidth = 320
//     Font.Style = [fsBold]
//     OnCreate = FormCreate
//     object ListBox1: TListBox
//       Items.Strings = (
//         'first'
//         'it'#39's')
//     end
//   end
//
// Values: whole numbers (123, -4, $FF), strings ('text', with '' or #39 for a quote,
// #nnn for any UTF-16 unit, pieces joined by juxtaposition or by + across lines),
// identifiers (True, alClient, Button1Click), sets ([fsBold, fsItalic]) and string
// lists (( 'a' 'b' )). Comments are not part of the format.
//
// Reading is strict and all or nothing: the text must be UTF-8 (a byte-order mark is
// allowed); every class, property, event and value must be one the catalog knows,
// with a value of the property's type; names are identifiers and unique in the form;
// components sit only where canContain allows. The first fault gives an error with
// the file and line, and no design.
//
// Writing is canonical: two spaces a level, properties and events in the order the
// design holds them, strings in quotes with characters below 32 or above 126 as #nnn
// (so the file is plain ASCII whatever the code page), long strings split into
// pieces joined by " +", lines ended by CR LF. Reading what was written gives the same
// design, and writing that again the same bytes.
#pragma once

#include "engine/engine.h"
#include "forms/formdesign.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace tw::forms {

struct SfmError {
    QString file;       // as the caller named it
    int line = 0;       // from 1; 0 when the fault is not on a line (an empty file)
    QString message;
    // "Form1.sfm, line 3: unknown property 'Captoin' of TButton"
    QString text() const;
};

struct SfmReadResult {
    std::optional<Component> form;  // set exactly when the file was read
    SfmError error;                 // set when it was not
};

// Reads form text; [fileName] only names the file in an error.
SfmReadResult readSfm(const QByteArray& bytes, const QString& fileName);
// Reads the file at [path]; an unreadable file is an error naming it.
SfmReadResult readSfmFile(const QString& path);
// The form text of [form].
QByteArray writeSfm(const Component& form);

// Parses one value written as form text ("'Offset'", "12", "[fsBold]", "('a' 'b')",
// "clRed"); on a fault returns nothing and sets [error] when given.
std::optional<PropertyValue> parseSfmValue(QStringView text, QString* error = nullptr);
// The form text of one value, on one line (PropertyValue::displayText).
QString sfmValueText(const PropertyValue& value);

// Attaches [design] to the form unit [unit]: its form text becomes the unit's
// resource, which the compiled program (and its .pcu file) carries to the run time,
// and the form and its components become the unit's host objects, so the unit's code
// reaches them by name. Needs no widgets: the runner and the IDE model call it.
void attachDesign(script::SourceUnit& unit, const Component& design);

// How deep components may nest. A real form rarely goes beyond five levels; the limit
// keeps a damaged or hostile file from exhausting the stack.
constexpr int kMaxSfmNesting = 64;

} // namespace tw::forms
