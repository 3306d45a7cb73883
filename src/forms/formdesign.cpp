/*
 * The form's model in memory: values of properties, one component's own properties and event
 * bindings, and searches over the tree of components. A Component stores only the properties set
 * on it; value() returns a stored one or else its class's catalog default, and setProperty adds
 * new ones in the catalog's order and spelling. The isRoot flag makes the root use TForm's catalog
 * entry whatever its className. Names are compared case-insensitively, and tree searches go parent
 * first, then children in order.
 */
#include "forms/formdesign.h"

#include "forms/componentcatalog.h"
#include "forms/sfmformat.h"

namespace tw::forms {

namespace {
// A value of [kind] with the one field that kind uses.
PropertyValue made(PropertyValue::Kind kind, qint64 integer, const QString& text, const QStringList& items)
{
    PropertyValue p;
    p.kind = kind;
    p.integer = integer;
    p.text = text;
    p.items = items;
    return p;
}
} // namespace

using K = PropertyValue::Kind;

PropertyValue PropertyValue::fromInteger(qint64 v) { return made(K::Integer, v, {}, {}); }
PropertyValue PropertyValue::fromString(const QString& s) { return made(K::String, 0, s, {}); }
PropertyValue PropertyValue::fromIdent(const QString& s) { return made(K::Ident, 0, s, {}); }
// Booleans are stored as the identifiers True and False, so toBool accepts True in any case and
// gives false for every other kind.
PropertyValue PropertyValue::fromBool(bool b) { return fromIdent(b ? QStringLiteral("True") : QStringLiteral("False")); }
PropertyValue PropertyValue::fromSet(const QStringList& names) { return made(K::Set, 0, {}, names); }
PropertyValue PropertyValue::fromStrings(const QStringList& lines) { return made(K::Strings, 0, {}, lines); }

bool PropertyValue::toBool() const
{
    return kind == Kind::Ident && text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
}

qint64 PropertyValue::toInteger(QStringView domain) const
{
    if (kind == Kind::Integer) return integer;
    // An identifier such as a ModalResult name turns into its domain value; an unknown name, an
    // empty domain, a String or a Set gives 0.
    if (kind == Kind::Ident && !domain.isEmpty()) return domainValue(domain, text).value_or(0);
    return 0;
}

QString PropertyValue::displayText() const
{
    return sfmValueText(*this);
}

// {===== Component

const ClassInfo* Component::classInfo(bool isRoot) const
{
    return isRoot ? findComponentClass(u"TForm") : findComponentClass(className);
}

const PropertyValue* Component::findProperty(QStringView n) const
{
    for (const Property& p : properties)
        if (n.compare(p.name, Qt::CaseInsensitive) == 0) return &p.value;
    return nullptr;
}

const PropertyValue* Component::value(QStringView n, bool isRoot) const
{
    // A stored value wins; otherwise the catalog default, or null when the class or the property
    // is unknown to the catalog.
    if (const PropertyValue* v = findProperty(n)) return v;
    const ClassInfo* c = classInfo(isRoot);
    const PropertyInfo* p = c ? c->findProperty(n) : nullptr;
    return p ? &p->defaultValue() : nullptr;
}

void Component::setProperty(const QString& n, const PropertyValue& v, bool isRoot)
{
    // An existing property is overwritten where it stands, keeping its stored spelling.
    for (Property& p : properties)
        if (n.compare(p.name, Qt::CaseInsensitive) == 0) {
            p.value = v;
            return;
        }
    // Keep the catalog's order: insert before the first stored property that the
    // catalog lists after this one.
    const ClassInfo* c = classInfo(isRoot);
    QString name = n;
    qsizetype at = properties.size();
    if (c) {
        qsizetype index = -1;
        for (qsizetype i = 0; i < c->properties.size(); ++i)
            if (n.compare(c->properties[i].name, Qt::CaseInsensitive) == 0) {
                index = i;
                // The new entry takes the catalog's spelling of the name, not the caller's.
                name = c->properties[i].name;
            }
        // Example: the catalog lists Caption, Left, Top and the stored properties are [Caption,
        // Top]; setting Left gives index 1, Caption's position 0 is passed, Top's 2 is greater, so
        // Left goes in at 1. A name the catalog lacks, or an unknown class, is appended at the
        // end.
        if (index >= 0) {
            for (qsizetype j = 0; j < properties.size(); ++j) {
                qsizetype other = -1;
                for (qsizetype i = 0; i < c->properties.size(); ++i)
                    if (properties[j].name.compare(c->properties[i].name, Qt::CaseInsensitive) == 0) other = i;
                if (other > index) {
                    at = j;
                    break;
                }
            }
        }
    }
    properties.insert(at, Property{name, v});
}

bool Component::removeProperty(QStringView n)
{
    for (qsizetype i = 0; i < properties.size(); ++i)
        if (n.compare(properties[i].name, Qt::CaseInsensitive) == 0) {
            properties.removeAt(i);
            return true;
        }
    return false;
}

QString Component::handler(QStringView e) const
{
    for (const EventBinding& b : events)
        if (e.compare(b.event, Qt::CaseInsensitive) == 0) return b.handler;
    return {};
}

void Component::setHandler(const QString& e, const QString& h, bool isRoot)
{
    for (qsizetype i = 0; i < events.size(); ++i)
        if (e.compare(events[i].event, Qt::CaseInsensitive) == 0) {
            // An empty handler name clears the binding instead of storing an empty one.
            if (h.isEmpty())
                events.removeAt(i);
            else
                events[i].handler = h;
            return;
        }
    if (h.isEmpty()) return;
    const ClassInfo* c = classInfo(isRoot);
    const EventInfo* info = c ? c->findEvent(e) : nullptr;
    // The event name takes the catalog's spelling when the class lists it.
    events.append(EventBinding{info ? info->name : e, h});
}

int Component::intValue(QStringView n, bool isRoot) const
{
    const PropertyValue* v = value(n, isRoot);
    // No domain is passed, so a value stored as an identifier reads as 0.
    return v ? int(v->toInteger()) : 0;
}

// {===== The tree

const Component* findComponent(const Component& root, QStringView name)
{
    // The root itself is tested first; the first match in the walk is returned.
    if (name.compare(root.name, Qt::CaseInsensitive) == 0) return &root;
    for (const Component& c : root.children)
        if (const Component* f = findComponent(c, name)) return f;
    return nullptr;
}

Component* findComponent(Component& root, QStringView name)
{
    return const_cast<Component*>(findComponent(std::as_const(root), name));
}

Component* findParent(Component& root, QStringView name)
{
    for (Component& c : root.children) {
        // The root is nobody's child, so looking up its own name returns null.
        if (name.compare(c.name, Qt::CaseInsensitive) == 0) return &root;
        if (Component* p = findParent(c, name)) return p;
    }
    return nullptr;
}

namespace {
void collect(const Component& c, QList<const Component*>& out)
{
    out.append(&c);
    for (const Component& child : c.children) collect(child, out);
}
} // namespace

QList<const Component*> allComponents(const Component& root)
{
    QList<const Component*> out;
    collect(root, out);
    return out;
}

QString uniqueComponentName(const Component& root, const QString& className)
{
    QString base = className;
    // "TButton" gives "Button1", or "Button2" if that is taken; a one-character class name is kept
    // whole.
    if (base.size() > 1 && (base[0] == u'T' || base[0] == u't')) base = base.mid(1);
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (!findComponent(root, name)) return name;
    }
}

// ASCII letters and underscore anywhere, digits only after the first character.
bool isIdentifier(QStringView name)
{
    if (name.isEmpty()) return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (digit && i > 0))) return false;
    }
    return true;
}

} // namespace tw::forms
