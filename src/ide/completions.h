// The names the script editor completes: every global method and property an engine
// resolves by plain name (the operations library's default instance, the host's
// global routines, the standard routines of one dialect), with call tips built from
// their parameter hints.
#pragma once

#include "engine/ast.h"
#include "ide/scripteditor.h"

namespace tw::script {
class Engine;
struct MethodDef;
}

namespace tw::ide {

// "Name(Hint1: type; var Hint2: type)"; a method without hints gives "Name".
QString callTipFor(const tw::script::MethodDef& method);

// The completion list for units of [language], sorted case-insensitively, one entry
// per name.
QList<CompletionEntry> completionsFromEngine(const tw::script::Engine& engine, tw::script::Language language);

} // namespace tw::ide
