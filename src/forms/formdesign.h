// A form design: the tree of components of one script form, each with its class,
// its name, its property values in order and its event bindings. A plain value type
// (copy it to keep an undo state or a clipboard); the form file (sfmformat.h) reads
// and writes it, the designer edits it, the run time builds widgets from it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace tw::forms {

struct ClassInfo;
struct PropertyInfo;

// One property value as the form text holds it.
struct PropertyValue {
    enum class Kind { Integer, String, Ident, Set, Strings };
    Kind kind = Kind::Integer;
    qint64 integer = 0;     // Integer
    QString text;           // String; Ident (True, alClient, clRed, Button1)
    QStringList items;      // Set (element names); Strings (the lines)

    static PropertyValue fromInteger(qint64 v);
    static PropertyValue fromString(const QString& s);
    static PropertyValue fromIdent(const QString& s);
    static PropertyValue fromBool(bool b);                 // the idents True / False
    static PropertyValue fromSet(const QStringList& names);
    static PropertyValue fromStrings(const QStringList& lines);

    // True for the ident True (any case).
    bool toBool() const;
    // The number: an Integer as it is; an Ident looked up in [domain] (clRed, mrOk);
    // 0 for anything else.
    qint64 toInteger(QStringView domain = {}) const;
    // The value as form text on one line ("'Offset'", "[fsBold]", "('a' 'b')"), for
    // an inspector or a message.
    QString displayText() const;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

struct Property {
    QString name;           // as in the catalog ("Font.Style", "Items")
    PropertyValue value;
    friend bool operator==(const Property&, const Property&) = default;
};

struct EventBinding {
    QString event;          // "OnClick"
    QString handler;        // "Button1Click"
    friend bool operator==(const EventBinding&, const EventBinding&) = default;
};

struct Component {
    QString name;           // "Button1"; the form's own name for the root ("Form1")
    // The class as written: the catalog's class ("TButton"); for the root the form's
    // own type ("TForm1"), which is a TForm.
    QString className;
    QList<Property> properties;     // in order; names unique
    QList<EventBinding> events;     // in order; events unique
    std::vector<Component> children;    // in creation (and tab) order

    // The catalog class: TForm for a root, else the class named by className;
    // nullptr for an unknown class.
    const ClassInfo* classInfo(bool isRoot) const;

    // The stored value of [name] (case-insensitive), or nullptr when it is not set.
    const PropertyValue* findProperty(QStringView name) const;
    // The stored value, else the catalog's default, else nullptr for a name the class
    // does not have.
    const PropertyValue* value(QStringView name, bool isRoot = false) const;
    // Sets [name] to [value]. A new property goes before the first stored property that
    // comes after it in the catalog, so files list properties in the catalog's order.
    void setProperty(const QString& name, const PropertyValue& value, bool isRoot = false);
    // Removes [name]; false when it was not set.
    bool removeProperty(QStringView name);
    // The handler bound to [event], or an empty string.
    QString handler(QStringView event) const;
    // Binds [event] to [handler]; an empty handler removes the binding.
    void setHandler(const QString& event, const QString& handler, bool isRoot = false);

    // Convenience for the integer properties Left, Top, Width, Height, TabOrder.
    int intValue(QStringView name, bool isRoot = false) const;

    friend bool operator==(const Component&, const Component&) = default;
};

// The component named [name] (case-insensitive) in the tree below and including
// [root], or nullptr.
const Component* findComponent(const Component& root, QStringView name);
Component* findComponent(Component& root, QStringView name);
// The parent of the component named [name], or nullptr (also for the root itself).
Component* findParent(Component& root, QStringView name);
// Every component of the tree in depth-first order, the root first.
QList<const Component*> allComponents(const Component& root);
// A name of the form "<Base><n>" unused in the tree (case-insensitive), n counting
// from 1: "Button1", "Button2"... [className] without its leading "T" gives the base.
QString uniqueComponentName(const Component& root, const QString& className);

// Whether [name] is an identifier: a letter or '_', then letters, digits, '_' (ASCII).
bool isIdentifier(QStringView name);

} // namespace tw::forms
