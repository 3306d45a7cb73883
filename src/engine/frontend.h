// The two front ends. Each turns one unit's source text into a tree (ast.h) and
// reports what it could not parse; neither throws, and any input, however
// malformed, gives either a tree or diagnostics. After an error a front end may
// keep parsing to report more, but the compiler only runs on an error-free tree.
#pragma once

#include "ast.h"

#include <memory>
#include <vector>

namespace tw::script {

// [unitIndex] goes into every SourcePos; [unitName] names the unit in diagnostics
// (and is the unit's name unless the source declares `program X` / `unit X`).
// A built-in Pascal type's name (Integer, Byte, Char, string ...), any case.
bool pascalBuiltinType(const QString& name, TypeRef::Kind& kind);
std::unique_ptr<Unit> parsePascal(const QString& source, const QString& unitName,
                                  uint16_t unitIndex, std::vector<Diagnostic>& errors);

// The Basic (VBScript-like) front end, in basic/. Top-level statements become
// Unit::main; `Dim` at top level becomes Unit::vars, inside a routine Routine::vars
// (a `Dim a(10)` keeps its bounds in VarDecl::dims and the compiler sizes the array
// when the routine starts). `Option Explicit` sets Unit::optionExplicit.
std::unique_ptr<Unit> parseBasic(const QString& source, const QString& unitName,
                                 uint16_t unitIndex, std::vector<Diagnostic>& errors);

} // namespace tw::script
