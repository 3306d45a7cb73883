// The engine instance: compiles a set of units, runs the main one, calls routines by
// name, reads and sets globals, and talks to its host for text output and the
// interactive routines. One engine runs scripts on the thread that created it.
#pragma once

#include "ast.h"
#include "bytecode.h"
#include "library.h"
#include "value.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tw::script {

// What the engine needs from the program around it. The workbench shows dialogs and
// an output pane; HeadlessHost below writes to the standard streams.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    // Write / WriteLn text (WriteLn passes the line with "\n" at its end).
    virtual void WriteText(const QString& text) = 0;
    virtual void ShowMessage(const QString& message) = 0;
    virtual QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) = 0;
    // Returns false when the user cancels; [value] holds the default on entry.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
    // [buttons] as VBScript's MsgBox (0 = OK only); returns the button (1 = OK).
    virtual int MsgBox(const QString& prompt, int buttons, const QString& title) = 0;
};

// Text output to standard output; messages to standard error; every question is
// answered with its default (OK, the default text).
class HeadlessHost : public ScriptHost {
public:
    void WriteText(const QString& text) override;
    void ShowMessage(const QString& message) override;
    QString InputBox(const QString& caption, const QString& prompt, const QString& defaultText) override;
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override;
    int MsgBox(const QString& prompt, int buttons, const QString& title) override;
};

// An object of the host that a unit's code reaches by name (a form, its components).
struct HostObject {
    QString name;
    QString className;
};

struct SourceUnit {
    QString name;                         // unit name (file base name), used in messages
    QString text;
    std::optional<Language> language;     // unset: the engine's DefaultLanguage
    // What the unit carries for the object host (a form unit's design), kept in the
    // compiled program and its .pcu file; the engine does not read it.
    QByteArray resource{};
    // Globals of the unit that the object host fills when a run starts.
    std::vector<HostObject> objects{};
};

// A compile or run-time error as the host reports it.
struct ScriptFailure {
    QString unitName;
    int line = 0;
    int column = 0;          // 0 for run-time errors
    QString message;
    QString className;       // run-time errors: the exception class (EConvertError...)
    bool compileTime = false;
};

class VM;
class Debugger;
class Engine;

// The objects a run owns beyond its values: script forms and their windows. The
// engine calls the host at the edges of every run; the host calls back into the
// script (event handlers) through Engine::callRoutine while the run lasts.
class ObjectHost {
public:
    virtual ~ObjectHost() = default;
    // A run starts: globals are reset, no unit's main code has run yet. The host
    // makes its objects and fills the units' host-object globals (setUnitGlobal).
    // May throw ScriptError.
    virtual void runStarting(Engine& engine) = 0;
    // The main unit's code has ended without an error. The host may keep the run
    // going (a modeless form is open) and returns when it is done; it may throw
    // what a handler left pending.
    virtual void mainEnded(Engine& engine) = 0;
    // The run ends, however it ends: the host closes what it opened. Must not throw.
    virtual void runEnded(Engine& engine) noexcept = 0;
    // Engine::requestHalt was called during a run: wait loops must end now.
    virtual void haltRequested(Engine& engine) = 0;
    // A program is about to be compiled, or a compiled one loaded: [resources] holds
    // each unit's resource (a form unit's design), by unit, named by [unitNames]. The
    // host defines the classes they declare (a form's own class, TForm2), so the
    // code can name them before any run.
    virtual void programLoading(Engine& engine, const QStringList& unitNames, const std::vector<QByteArray>& resources)
    {
        (void)engine, (void)unitNames, (void)resources;
    }
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Language DefaultLanguage() const { return mDefaultLanguage; }
    void setDefaultLanguage(Language l) { mDefaultLanguage = l; }
    bool OptionExplicit() const { return mOptionExplicit; }
    void setOptionExplicit(bool on) { mOptionExplicit = on; }

    // The host is not owned; null restores the built-in HeadlessHost.
    void setHost(ScriptHost* host);
    ScriptHost& host() const { return *mHost; }

    // Where a file name that a script passes to a standard routine
    // (TStringList.LoadFromFile, SaveToFile) points. Without a resolver the
    // name is used as given; the operations library sets its own rule for
    // bare names, so scripts find their files where its file routines do.
    void setFileNameResolver(std::function<QString(const QString&)> resolver) { mFileNameResolver = std::move(resolver); }
    QString resolveFileName(const QString& name) const { return mFileNameResolver ? mFileNameResolver(name) : name; }

    // Compiles [units]; [mainIndex] names the one whose main code run() executes.
    // Returns false with compileErrors() filled on failure; a failed compile keeps
    // no program. Refused while a script runs (or is paused).
    bool compile(const std::vector<SourceUnit>& units, int mainIndex = 0);
    const std::vector<Diagnostic>& compileErrors() const { return mCompileErrors; }
    bool isCompiled() const { return mProgram != nullptr; }
    const Program* program() const { return mProgram.get(); }

    // Resets the globals, runs every unit's main code (other units first, the main
    // unit last). Returns false when a run-time error ended the run (lastError()).
    bool run();
    // Calls a routine of the compiled program by name. Throws ScriptError when the
    // routine does not exist or a run-time error escapes it (also in lastError()).
    Value callRoutine(const QString& name, const std::vector<Value>& args = {});
    bool hasRoutine(const QString& name) const;

    // The same, preferring a routine of unit [unit] (a form unit's event handler).
    Value callRoutine(const QString& name, const std::vector<Value>& args, int unit);
    bool hasRoutine(const QString& name, int unit) const;
    // The number of parameters of that routine; -1 when there is none.
    int routineParamCount(const QString& name, int unit) const;

    // {===== Objects of the host (script forms)
    // The host is not owned; null for none.
    void setObjectHost(ObjectHost* host) { mObjectHost = host; }
    ObjectHost* objectHost() const { return mObjectHost; }
    // Sets the host-object global [name] of unit [unit]; false when there is none.
    bool setUnitGlobal(int unit, const QString& name, const Value& value);
    // Ends the running script with [error] as its run-time error, placed where the
    // VM last raised one (an event handler's statement). No script code can catch
    // it: the run halts and run() returns false with lastError() set.
    void failRun(const ScriptError& error);

    // The last compile or run-time failure, if the last compile/run failed.
    const std::optional<ScriptFailure>& lastError() const { return mLastError; }

    // Globals of the compiled program, by (case-insensitive) name. The unqualified
    // name finds the main unit's global first.
    std::optional<Value> global(const QString& name) const;
    bool setGlobal(const QString& name, const Value& value);
    QStringList globalNames() const;

    // {===== Native classes and libraries
    // Creates (or returns the existing) class record [name] deriving from [parentName].
    ClassRecord& DefineClass(const QString& name, const QString& parentName = {});
    ClassRecord* findClass(const QString& name) const;
    // The object that stands for a class in class-method calls (TStringList.Create):
    // handlers read the class from CurrentObject()->classRecord().
    ScriptObject* classReference(const ClassRecord* cls);
    // Makes [object]'s methods and properties reachable by plain name. The engine
    // keeps a reference to [object].
    void addDefaultInstance(ScriptObject* object);
    // A global routine visible in both dialects (the library-name getter, and hosts'
    // own additions). Resolved after the script's names, before standard routines.
    MethodDef& DefineGlobalMethod(const QString& name, int argCount, ResultKind resultKind,
                                  NativeHandler handler, int defArgCount = 0,
                                  const QString& parameterHints = {});
    // The library instances this engine created (registration order).
    const std::vector<std::unique_ptr<ScriptLibrary>>& libraries() const { return mLibraries; }
    ScriptLibrary* library(const QString& libraryName) const;

    // Lookup used by the compiler: a global method or property reachable by plain
    // name from a unit of [lang], following the documented order.
    struct GlobalMember {
        const MethodDef* method = nullptr;
        const PropDef* prop = nullptr;
        ScriptObject* self = nullptr;
        QString owner;
    };
    std::optional<GlobalMember> findGlobalMember(const QString& name, Language lang) const;
    // The first global member named [name] that takes [argCount] arguments, in the
    // same order: a library method and a standard routine of one name are told
    // apart by their argument counts. The first of that name when none fits.
    std::optional<GlobalMember> findGlobalMember(const QString& name, Language lang, int argCount) const;
    // Every global method and property reachable by plain name from a unit of
    // [lang], in lookup order; a name that an earlier one hides is left out. For the
    // editor's completion list.
    std::vector<GlobalMember> globalMembers(Language lang) const;
    // Parameter hints of a global method by name, for the editor.
    std::vector<ParamHint> parameterHints(const QString& methodName, Language lang) const;

    // The VM (for the debugger and for native handlers that call back into scripts).
    VM& vm() const { return *mVm; }

    // {===== Run control, the execution hook and compiled code (debugger.cpp, pcu.cpp)
    // Ends the running script at its next instruction, from anywhere: a native
    // handler, the execution hook, the paused callback. Halting is not a run-time
    // error: run() returns true and wasHalted() says so. No try/except or On Error
    // sees it and no finally block runs. Without a running script it does nothing.
    void requestHalt();
    // True when the last run (or outermost routine call) ended by requestHalt().
    bool wasHalted() const;
    // True while script code runs (also while it is paused in the debugger).
    bool Running() const;
    // Called with true when a run starts and with false when it ends.
    void setOnRunningChanged(std::function<void(bool running)> callback);
    // While on, OnExecHook is called between statements, at most every
    // ExecHookInterval() milliseconds, so a tight loop keeps its speed.
    bool CallExecHookEvent() const;
    void setCallExecHookEvent(bool on);
    void setOnExecHook(std::function<void()> hook);
    int ExecHookInterval() const;
    void setExecHookInterval(int milliseconds);
    // The debugger of this engine: pause, steps, breakpoints, inspection, watches.
    Debugger& debugger() const { return *mDebugger; }
    // Writes the compiled program to [path] (a .pcu file). False with [error] set
    // when there is no program or the file cannot be written.
    bool SaveCodeToFile(const QString& path, QString* error = nullptr) const;
    // Replaces the program with the one in [path] after checking it completely.
    // False with [error] set ("not a compiled script", "made by an incompatible
    // version", "damaged: ...") and lastError() filled; the engine then has no program.
    bool LoadCodeFromFile(const QString& path, QString* error = nullptr);
    // The same for bytes in memory; [name] stands for the file in messages.
    // saveCode throws pcu::LoadError when there is no program to save.
    QByteArray saveCode() const;
    bool loadCode(const QByteArray& data, const QString& name, QString* error = nullptr);

    // The Basic Err object state.
    ScriptError& basicErr() { return mBasicErr; }

private:
    friend class VM;
    friend class Debugger;
    void loadLibraries();
    void setFailure(const ScriptError& e, const QString& unit, int line);
    // Forgets the program, its source, globals, errors and last failure (before a
    // compile or a load).
    void dropProgram();
    // Parses [units] (index = unit number) with their dialects' front ends.
    std::vector<std::unique_ptr<Unit>> parseUnits(const std::vector<SourceUnit>& units,
                                                  std::vector<Diagnostic>& errors) const;

    Language mDefaultLanguage = Language::Pascal;
    bool mOptionExplicit = false;
    HeadlessHost mHeadless;
    ScriptHost* mHost = &mHeadless;
    std::function<QString(const QString&)> mFileNameResolver;
    std::unique_ptr<Program> mProgram;
    // The source the program was compiled from (empty for a loaded compiled file):
    // the debugger compiles watches against it.
    std::vector<SourceUnit> mSources;
    int mSourceMain = 0;
    std::vector<Value> mGlobals;
    std::vector<Diagnostic> mCompileErrors;
    std::optional<ScriptFailure> mLastError;
    std::optional<ScriptFailure> mPendingFailure;   // failRun
    ObjectHost* mObjectHost = nullptr;
    std::vector<std::unique_ptr<ClassRecord>> mClasses;
    ClassRecord* mGlobalMethods = nullptr;       // DefineGlobalMethod
    std::vector<Value> mDefaultInstances;        // registered libraries' instances
    std::vector<Value> mExplicitInstances;       // explicit-load libraries, active when a unit uses them
    std::vector<Value> mActiveExplicit;
    std::vector<Value> mClassRefs;
    std::vector<Value> mPascalStd;               // standard routines per dialect
    std::vector<Value> mBasicStd;
    std::vector<std::unique_ptr<ScriptLibrary>> mLibraries;
    std::unique_ptr<VM> mVm;
    std::unique_ptr<Debugger> mDebugger;
    ScriptError mBasicErr;
};

} // namespace tw::script
