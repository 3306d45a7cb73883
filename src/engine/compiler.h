// The compiler: syntax trees of all units of a project to one Program.
#pragma once

#include "ast.h"
#include "bytecode.h"

#include <memory>
#include <vector>

namespace tw::script {

class Engine;

// Compiles [units] (index = SourcePos::unit) into [out]. Returns false with
// [errors] filled when the program has errors; [explicitDefault] is the engine's
// Option Explicit setting.
bool compileProgram(Engine& engine, std::vector<std::unique_ptr<Unit>>& units, int mainIndex,
                    bool explicitDefault, Program& out, std::vector<Diagnostic>& errors);

} // namespace tw::script
