// The standard routines and classes every engine carries: the Pascal System and
// SysUtils set, the VBScript function library, the exception classes and
// TStringList. They are thin bindings of the routines in rt/.
#pragma once

namespace tw::script {

class Engine;
class ClassRecord;

void registerStandardClasses(Engine& engine);
void registerPascalStd(Engine& engine, ClassRecord& routines);
void registerBasicStd(Engine& engine, ClassRecord& routines);

} // namespace tw::script
