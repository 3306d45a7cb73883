// The component classes a script form may hold, as scripts and form files name them:
// each class's published properties (name, type, default), its events (name and the
// handler's parameters), whether it holds other components and whether it is seen.
// One table (componentcatalog.cpp) that the form-file reader, the designer's palette
// and inspector, and the run-time binding all read. No widgets here.
//
// Property names are those of the form text. A component's Name is not among them: it
// is the name on its object line. A sub-object's properties are dotted
// ("Font.Style"); a string list is named by its property ("Items") and written in the
// form text as "Items.Strings". Left, Top, Width and Height are in pixels; a form's
// design size is its client area (ClientWidth, ClientHeight).
#pragma once

#include "engine/ast.h"   // tw::script::Language

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tw::forms {

struct PropertyValue;

enum class PropertyType {
    Integer,        // a whole number; may also accept the names of its domain (ModalResult)
    String,         // text
    Char,           // text of exactly one character; #0 for none (PasswordChar)
    Boolean,        // True or False
    Enum,           // one name of its domain (Align = alClient)
    Set,            // a subset of its domain's names (Font.Style = [fsBold, fsItalic])
    Strings,        // a list of lines (Items, Lines)
    Color,          // a color name of the color domain (clRed) or a number ($00BBGGRR)
    Component,      // the name of another component of the form (ActivePage = TabSheet1)
};

// A named value of an enumeration, a set or a constant accepted by an Integer or
// Color property. For an enumeration the value is its ordinal.
struct DomainName {
    QString name;
    qint64 value = 0;
};

struct PropertyInfo {
    QString name;               // "Caption", "Font.Style"
    PropertyType type = PropertyType::Integer;
    QString domain;             // "TAlign", "TFontStyles", "TColor", "TModalResult"; or empty
    QString defaultText;        // the default as form text ("True", "alNone", "[]", "''")
    // The default as a value (parsed from defaultText when the catalog is built).
    const PropertyValue& defaultValue() const;
    // The names of the domain, in order (empty for a type without one).
    const QList<DomainName>& domainNames() const;
};

// One parameter of an event handler, after Sender.
struct EventParam {
    QString name;       // "Key"
    QString type;       // the Pascal type: "Char", "Word", "TShiftState", "Boolean", "TCloseAction"
    bool byRef = false; // `var` in Pascal; Basic passes it by reference too
};

struct EventInfo {
    QString name;               // "OnClick"
    QList<EventParam> params;   // after Sender: TObject
};

struct ClassInfo {
    QString name;               // "TButton"
    bool visual = true;         // false: a component without a window (TTimer, TOpenDialog)
    bool container = false;     // may hold visual components
    // The only class it holds (TPageControl holds TTabSheet), or empty for any visual
    // class; a class with a required parent (TTabSheet) lists it in parentClass.
    QString childClass;
    QString parentClass;
    int defaultWidth = 0;       // the size a new component gets when dropped
    int defaultHeight = 0;
    QString summary;            // a line for the palette's tool tip
    QList<PropertyInfo> properties;
    QList<EventInfo> events;

    const PropertyInfo* findProperty(QStringView name) const;   // case-insensitive
    const EventInfo* findEvent(QStringView name) const;         // case-insensitive
};

// Every class, the form's own class TForm first, in palette order after it.
const QList<ClassInfo>& componentClasses();
// The class named [name] (case-insensitive), or nullptr.
const ClassInfo* findComponentClass(QStringView name);
// The names of a domain ("TAlign"), in order; empty for an unknown domain.
const QList<DomainName>& domainNames(QStringView domain);
// The value of [name] in [domain] (case-insensitive), or nothing.
std::optional<qint64> domainValue(QStringView domain, QStringView name);
// The catalog's spelling of [name] in [domain], or an empty string.
QString domainSpelling(QStringView domain, QStringView name);

// Whether a component of class [child] may be placed directly in one of class
// [parent]. Components without a window sit on the form itself; visual ones in a
// container; a tab sheet only in a page control, which holds nothing else.
bool canContain(const ClassInfo& parent, const ClassInfo& child);

// Checks [value] against [info]'s type and brings it to the catalog's form: names of
// a domain take the catalog's spelling, True/False theirs. Returns an empty string,
// or what is wrong ("expects one of alNone, alTop, ..."); [value] may then be changed.
QString conformValue(const PropertyInfo& info, PropertyValue& value);

// The handler routine a designer writes for [event] under the name [handler]: its
// header, an empty body and its end, in [language] (lines end in '\n').
//   procedure Button1Click(Sender: TObject);      Sub Button1Click(Sender)
//   begin                                         End Sub
//   end;
QString handlerSkeleton(const EventInfo& event, const QString& handler, tw::script::Language language);
// The handler name a designer proposes: the component name and the event name
// without its "On" ("Button1" + "OnClick" gives "Button1Click").
QString defaultHandlerName(const QString& componentName, const QString& eventName);

} // namespace tw::forms
