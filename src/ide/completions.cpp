/*
 * Turns an engine's global members into editor completion entries. callTipFor builds a method's
 * call tip from its parameter hints, a property gets only its name, and the list is sorted by name
 * ignoring case.
 */
#include "ide/completions.h"

#include "engine/engine.h"
#include "engine/library.h"

#include <algorithm>

namespace tw::ide {

using namespace tw::script;

QString callTipFor(const MethodDef& method)
{
    QStringList params;
    for (const ParamHint& h : method.hints) {
        QString p = h.byRef ? QStringLiteral("var ") + h.name : h.name;
        if (!h.typeName.isEmpty()) p += QStringLiteral(": ") + h.typeName;
        params << p;
    }
    // Without hints the tip only shows whether the method takes arguments: argCount 0 gives
    // "Name", otherwise "Name()". With hints (S by reference of type string, N untyped) it gives
    // "Find(var S: string; N)".
    if (params.isEmpty() && !method.varArgs) return method.argCount == 0 ? method.name : method.name + QStringLiteral("()");
    if (method.varArgs && params.isEmpty()) params << QStringLiteral("...");
    return QStringLiteral("%1(%2)").arg(method.name, params.join(QStringLiteral("; ")));
}

QList<CompletionEntry> completionsFromEngine(const Engine& engine, Language language)
{
    QList<CompletionEntry> result;
    // Members that are neither a method nor a property add no entry.
    for (const Engine::GlobalMember& m : engine.globalMembers(language)) {
        if (m.method)
            result.append({m.method->name, callTipFor(*m.method)});
        else if (m.prop)
            result.append({m.prop->name, QString()});
    }
    // std::sort is not stable, so names that differ only in case come out in no fixed order.
    std::sort(result.begin(), result.end(), [](const CompletionEntry& a, const CompletionEntry& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return result;
}

} // namespace tw::ide
