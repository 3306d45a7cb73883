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
//
// With [watch], the same program is compiled with one more function: the watch
// expression as a routine nested in function [watch->inFunction], so it names
// exactly what that routine names (locals, parameters, enclosing routines'
// variables, the unit's globals, constants and types). Every other function, global
// and register keeps the number it has without the watch, so the watch can run
// against the frames and globals of a paused run of the program compiled without
// it. An undeclared name is an error even with Option Explicit off: a watch
// declares nothing.
struct WatchRequest {
    int inFunction = -1;
    Expr* expr = nullptr;
    int func = -1;          // out: the watch's function, the program's last
};

bool compileProgram(Engine& engine, std::vector<std::unique_ptr<Unit>>& units, int mainIndex,
                    bool explicitDefault, Program& out, std::vector<Diagnostic>& errors,
                    WatchRequest* watch = nullptr);

} // namespace tw::script
