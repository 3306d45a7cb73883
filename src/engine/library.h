// Native libraries and classes: how C++ code makes methods, properties and events
// visible to scripts.
//
// A library is a class derived from ScriptLibrary with a LibraryName() and an Init()
// that defines methods and properties on a class record (DefineClass). Library
// classes are registered once, globally, with an explicit-load flag. Every new
// Engine creates one instance of each library registered with explicit load off,
// defines a global method named after the library that returns the instance, runs
// Init(), and enters the instance as an unnamed default instance: its methods and
// properties are then reachable without qualification, so `LineCount` and
// `TapewrightOps.LineCount` are the same call. A library with explicit load on is
// instantiated when a unit names it in `uses`.
//
// Name lookup order, from first to last: the script's own declarations (locals,
// globals, routines of the project's units), then the registered libraries' default
// instances (in registration order), then the engine's standard routines (the
// Pascal System/SysUtils set, the VBScript function library). So a registered native
// library method wins over a standard routine of the same name (FormatNumber).
//
// Handlers receive a VirtualMachine: the arguments of the call by position (0-based,
// in the order of the parameter hints) and the slot for the result. A handler may
// throw any std::exception: the call then raises a script run-time error with
// what() (read as UTF-8) as its message, which scripts can catch like any other.
#pragma once

#include "value.h"

#include <QString>
#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tw::script {

class Engine;
class ClassRecord;

// The result or data kind of a method or property.
enum class ResultKind : uint8_t { None, Integer, Variant };

// The call in progress, as a native handler sees it.
class VirtualMachine {
public:
    virtual ~VirtualMachine() = default;
    // The number of arguments the script passed (optional ones may be missing).
    virtual int InputArgCount() const = 0;
    // Argument [index], 0-based in hint order; Empty when the script left it out.
    virtual const Value& GetInputArg(int index) const = 0;
    // Write back a `var` parameter (hint "var S: string"): the script's variable
    // receives [value] when the call returns.
    virtual void SetInputArg(int index, const Value& value) = 0;
    // The call's result; a handler of a method of kind None never sets it.
    virtual void ReturnOutputArg(const Value& value) = 0;
    // The object the method was called on (the library instance for library methods,
    // the TStringList for its methods); null for plain global routines.
    virtual ScriptObject* CurrentObject() const = 0;
    virtual Engine& engine() const = 0;
};

using NativeHandler = std::function<void(VirtualMachine&)>;

// One entry of a parameter hints text "Address: string; Value: Double".
struct ParamHint {
    QString name;
    QString typeName;
    bool byRef = false;   // written "var Name: type"
};

// Splits a hints text at ";" into name and type (before and after ":").
std::vector<ParamHint> parseParameterHints(const QString& hints);

struct MethodDef {
    QString name;
    int argCount = 0;
    ResultKind resultKind = ResultKind::None;
    QString resultClass;            // class name of an object result (may be empty)
    NativeHandler handler;
    bool isClassMethod = false;     // called on the class (TStringList.Create)
    int defArgCount = 0;            // how many trailing parameters may be left out
    QString parameterHints;         // kept verbatim for the editor
    std::vector<ParamHint> hints;   // parsed from parameterHints
    bool varArgs = false;           // any number of arguments (WriteLn, Format's array)
    // The call computes its result and changes nothing a script or its user can
    // see (no variable, file, dialog or random sequence): a debugger watch may make
    // it. Off unless the routine's table says so.
    bool watchSafe = false;
};

struct PropDef {
    QString name;
    ResultKind kind = ResultKind::Variant;
    NativeHandler getter;           // returns through ReturnOutputArg; index args first
    NativeHandler setter;           // the new value is the last input argument
    QString propertyClass;
    bool isClassProp = false;
    int indexCount = 0;             // Strings[i]: 1
    bool isDefault = false;         // the default indexed property (list[i])
};

// A script-visible event of a native class (forms later): a property holding a
// script routine's name that the native side calls.
struct EventDef {
    QString name;
    QString parameterHints;
};

// The engine's record of one native class: its methods, properties and events,
// looked up case-insensitively.
class ClassRecord {
public:
    ClassRecord(QString name, const ClassRecord* parent) : mName(std::move(name)), mParent(parent) {}

    MethodDef& DefineMethod(const QString& name, int argCount, ResultKind resultKind,
                            const QString& resultClass, NativeHandler handler,
                            bool isClassMethod = false, int defArgCount = 0,
                            const QString& parameterHints = {});
    PropDef& DefineProp(const QString& name, ResultKind kind, NativeHandler getter,
                        NativeHandler setter, const QString& propertyClass = {},
                        bool isClassProp = false, int indexCount = 0, bool isDefault = false);
    EventDef& DefineEvent(const QString& name, const QString& parameterHints);

    const QString& name() const { return mName; }
    const ClassRecord* parent() const { return mParent; }
    // Finds in this class, then in its ancestors; null when absent.
    const MethodDef* findMethod(const QString& name) const;
    const PropDef* findProp(const QString& name) const;
    const PropDef* defaultProp() const;
    const std::vector<std::unique_ptr<MethodDef>>& methods() const { return mMethods; }
    const std::vector<std::unique_ptr<PropDef>>& props() const { return mProps; }
    const std::vector<EventDef>& events() const { return mEvents; }
    bool inheritsFrom(const ClassRecord* other) const;

private:
    QString mName;
    const ClassRecord* mParent;
    // Pointers stay put as the lists grow: compiled code holds them.
    std::vector<std::unique_ptr<MethodDef>> mMethods;
    std::vector<std::unique_ptr<PropDef>> mProps;
    std::vector<EventDef> mEvents;
    QHash<QString, const MethodDef*> mMethodIndex;   // by lower-case name
    QHash<QString, const PropDef*> mPropIndex;
};

// Any object a script can hold a reference to. Native classes derive from it.
class ScriptObject : public HeapPart {
public:
    explicit ScriptObject(const ClassRecord* cls) : mClass(cls) {}
    const ClassRecord* classRecord() const { return mClass; }

protected:
    const ClassRecord* mClass;
};

// The base of native libraries.
class ScriptLibrary {
public:
    explicit ScriptLibrary(Engine& scripter) : mScripter(scripter) {}
    virtual ~ScriptLibrary() = default;
    virtual QString LibraryName() const = 0;
    // Defines the library's methods and properties, normally on DefineClass().
    virtual void Init() = 0;

    Engine& Scripter() const { return mScripter; }
    // The class record of this library's instance (created on first use).
    ClassRecord& DefineClass(const QString& className = {});
    ClassRecord* classRecord() const { return mClass; }

private:
    Engine& mScripter;
    ClassRecord* mClass = nullptr;
};

using LibraryFactory = std::function<std::unique_ptr<ScriptLibrary>(Engine&)>;

// The global list of library classes. Register before creating engines; an engine
// takes the libraries registered at its creation.
class LibraryRegistry {
public:
    struct Entry {
        LibraryFactory factory;
        bool explicitLoad = false;
    };
    static void RegisterLibrary(LibraryFactory factory, bool explicitLoad);
    template <class L>
    static void RegisterLibrary(bool explicitLoad)
    {
        RegisterLibrary([](Engine& e) { return std::unique_ptr<ScriptLibrary>(new L(e)); }, explicitLoad);
    }
    static void UnregisterAll();   // tests
    static const std::vector<Entry>& entries();
};

} // namespace tw::script
