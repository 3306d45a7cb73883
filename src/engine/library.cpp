// Class records, parameter hints and the global library registry.
#include "library.h"
#include "engine.h"

namespace tw::script {

std::vector<ParamHint> parseParameterHints(const QString& hints)
{
    std::vector<ParamHint> out;
    const QStringList parts = hints.split(u';', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        QString entry = part.trimmed();
        if (entry.isEmpty()) continue;
        ParamHint h;
        if (entry.startsWith(QLatin1String("var "), Qt::CaseInsensitive)) {
            h.byRef = true;
            entry = entry.mid(4).trimmed();
        } else if (entry.startsWith(QLatin1String("const "), Qt::CaseInsensitive)) {
            entry = entry.mid(6).trimmed();
        }
        int colon = entry.indexOf(u':');
        h.name = (colon < 0 ? entry : entry.left(colon)).trimmed();
        h.typeName = colon < 0 ? QString() : entry.mid(colon + 1).trimmed();
        out.push_back(h);
    }
    return out;
}

MethodDef& ClassRecord::DefineMethod(const QString& name, int argCount, ResultKind resultKind,
                                     const QString& resultClass, NativeHandler handler, bool isClassMethod,
                                     int defArgCount, const QString& parameterHints)
{
    auto m = std::make_unique<MethodDef>();
    m->name = name;
    m->argCount = argCount;
    m->resultKind = resultKind;
    m->resultClass = resultClass;
    m->handler = std::move(handler);
    m->isClassMethod = isClassMethod;
    m->defArgCount = defArgCount < 0 ? 0 : defArgCount > argCount ? argCount : defArgCount;
    m->parameterHints = parameterHints;
    m->hints = parseParameterHints(parameterHints);
    m->varArgs = argCount < 0;
    if (m->varArgs) m->argCount = 0;
    mMethodIndex.insert(name.toLower(), m.get());
    mMethods.push_back(std::move(m));
    return *mMethods.back();
}

PropDef& ClassRecord::DefineProp(const QString& name, ResultKind kind, NativeHandler getter, NativeHandler setter,
                                 const QString& propertyClass, bool isClassProp, int indexCount, bool isDefault)
{
    auto p = std::make_unique<PropDef>();
    p->name = name;
    p->kind = kind;
    p->getter = std::move(getter);
    p->setter = std::move(setter);
    p->propertyClass = propertyClass;
    p->isClassProp = isClassProp;
    p->indexCount = indexCount;
    p->isDefault = isDefault;
    mPropIndex.insert(name.toLower(), p.get());
    mProps.push_back(std::move(p));
    return *mProps.back();
}

EventDef& ClassRecord::DefineEvent(const QString& name, const QString& parameterHints)
{
    mEvents.push_back(EventDef{name, parameterHints});
    return mEvents.back();
}

const MethodDef* ClassRecord::findMethod(const QString& name) const
{
    for (const ClassRecord* c = this; c; c = c->mParent) {
        auto it = c->mMethodIndex.constFind(name.toLower());
        if (it != c->mMethodIndex.constEnd()) return *it;
    }
    return nullptr;
}

const PropDef* ClassRecord::findProp(const QString& name) const
{
    for (const ClassRecord* c = this; c; c = c->mParent) {
        auto it = c->mPropIndex.constFind(name.toLower());
        if (it != c->mPropIndex.constEnd()) return *it;
    }
    return nullptr;
}

const PropDef* ClassRecord::defaultProp() const
{
    for (const ClassRecord* c = this; c; c = c->mParent)
        for (const auto& p : c->mProps)
            if (p->isDefault) return p.get();
    return nullptr;
}

bool ClassRecord::inheritsFrom(const ClassRecord* other) const
{
    for (const ClassRecord* c = this; c; c = c->mParent)
        if (c == other) return true;
    return false;
}

ClassRecord& ScriptLibrary::DefineClass(const QString& className)
{
    if (!mClass) mClass = &mScripter.DefineClass(className.isEmpty() ? LibraryName() : className);
    return *mClass;
}

static std::vector<LibraryRegistry::Entry>& registry()
{
    static std::vector<LibraryRegistry::Entry> entries;
    return entries;
}

void LibraryRegistry::RegisterLibrary(LibraryFactory factory, bool explicitLoad)
{
    registry().push_back(Entry{std::move(factory), explicitLoad});
}

void LibraryRegistry::UnregisterAll() { registry().clear(); }

const std::vector<LibraryRegistry::Entry>& LibraryRegistry::entries() { return registry(); }

} // namespace tw::script
