// The engine instance: libraries, compile, run, globals and the headless host.
#include "engine.h"
#include "compiler.h"
#include "debugger.h"
#include "frontend.h"
#include "rt/memorybudget.h"
#include "stdlib.h"
#include "vm.h"

#include <QFileInfo>
#include <QSet>
#include <cstdio>

namespace tw::script {

// {===== Headless host

void HeadlessHost::WriteText(const QString& text)
{
    // Writes the UTF-8 bytes to stdout exactly as given, with no newline added, so script output
    // keeps its own line breaks.
    QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
}

void HeadlessHost::ShowMessage(const QString& message)
{
    // Messages go to stderr, one per line, which keeps them apart from the script's output on
    // stdout.
    std::fprintf(stderr, "%s\n", message.toUtf8().constData());
}

QString HeadlessHost::InputBox(const QString& caption, const QString& prompt, const QString& defaultText)
{
    // Nothing is read from the console: the caption, prompt and default are printed to stderr, and
    // the default comes back unchanged as the answer.
    std::fprintf(stderr, "%s: %s [%s]\n", caption.toUtf8().constData(), prompt.toUtf8().constData(),
                 defaultText.toUtf8().constData());
    return defaultText;
}

bool HeadlessHost::InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    // As with InputBox, [value] keeps what the caller passed in, and the result is true, as if the
    // user had accepted it.
    std::fprintf(stderr, "%s: %s [%s]\n", caption.toUtf8().constData(), prompt.toUtf8().constData(),
                 value.toUtf8().constData());
    return true;
}

int HeadlessHost::MsgBox(const QString& prompt, int buttons, const QString& title)
{
    (void)buttons;
    // The buttons are ignored and the title is printed only when there is one. The result is 1
    // whatever the buttons were.
    if (title.isEmpty()) std::fprintf(stderr, "%s\n", prompt.toUtf8().constData());
    else std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), prompt.toUtf8().constData());
    return 1;
}

// {===== Library instances as script objects

namespace {
// A script object for a library instance. [library] does not own the library: loadLibraries moves
// the owning pointer into mLibraries, which keeps the raw pointer valid for as long as the engine
// keeps it.
class LibraryObject final : public ScriptObject {
public:
    LibraryObject(const ClassRecord* cls, ScriptLibrary* lib) : ScriptObject(cls), library(lib) {}
    ScriptLibrary* library;
};
} // namespace

Engine::Engine()
{
    // The VM and the debugger come first, because the class definitions and libraries that follow
    // register against this engine. __Globals must exist before loadLibraries, which adds one
    // method per library to it.
    mVm = std::make_unique<VM>(*this);
    mDebugger = std::make_unique<Debugger>(*this);
    mGlobalMethods = &DefineClass(QStringLiteral("__Globals"));
    registerStandardClasses(*this);
    {
        ClassRecord& cls = DefineClass(QStringLiteral("__PascalStd"));
        registerPascalStd(*this, cls);
        // The only element of mPascalStd. findGlobalMember searches it only for Pascal code, and
        // mBasicStd only for Basic code.
        mPascalStd.push_back(Value(static_cast<ScriptObject*>(new ScriptObject(&cls))));
    }
    {
        ClassRecord& cls = DefineClass(QStringLiteral("__BasicStd"));
        registerBasicStd(*this, cls);
        mBasicStd.push_back(Value(static_cast<ScriptObject*>(new ScriptObject(&cls))));
    }
    loadLibraries();
}

Engine::~Engine()
{
    // Drop script values (which may reference library objects) before the libraries.
    mDebugger.reset();
    // The VM is dropped before the program and globals it was handed by setProgram, so it never
    // points at freed ones.
    mVm.reset();
    mGlobals.clear();
    mProgram.reset();
    mDefaultInstances.clear();
}

// A null host falls back to the built-in headless host, so mHost is never null after this call.
void Engine::setHost(ScriptHost* host) { mHost = host ? host : &mHeadless; }

void Engine::loadLibraries()
{
    // A factory may return null, and that library is then skipped. Each library is initialised
    // before its class is defined, and it gets a global method of the same name that returns its
    // single instance.
    for (const auto& entry : LibraryRegistry::entries()) {
        std::unique_ptr<ScriptLibrary> lib = entry.factory(*this);
        if (!lib) continue;
        QString name = lib->LibraryName();
        lib->Init();
        ClassRecord& cls = lib->DefineClass();
        auto* obj = new LibraryObject(&cls, lib.get());
        Value instance(static_cast<ScriptObject*>(obj));
        // The library's name is a global method returning its instance.
        mGlobalMethods->DefineMethod(name, 0, ResultKind::Variant, QString(),
                                     [instance](VirtualMachine& vm) { vm.ReturnOutputArg(instance); })
            .watchSafe = true;   // only names the instance
        // Default instances are searched for every program. Explicit ones are searched only once a
        // uses clause in the compiled program names their class (see compile).
        if (!entry.explicitLoad) mDefaultInstances.push_back(instance);
        else mExplicitInstances.push_back(instance);
        mLibraries.push_back(std::move(lib));
    }
}

// Case-insensitive linear search. The first library with a matching name wins.
ScriptLibrary* Engine::library(const QString& libraryName) const
{
    for (const auto& l : mLibraries)
        if (l->LibraryName().compare(libraryName, Qt::CaseInsensitive) == 0) return l.get();
    return nullptr;
}

ClassRecord& Engine::DefineClass(const QString& name, const QString& parentName)
{
    // Defining an existing name (case-insensitive) returns that record unchanged and ignores
    // [parentName]. An unknown parent name gives a class with no parent. Records are held by
    // unique_ptr, so returned references stay valid as more classes are added.
    if (ClassRecord* c = findClass(name)) return *c;
    const ClassRecord* parent = parentName.isEmpty() ? nullptr : findClass(parentName);
    mClasses.push_back(std::make_unique<ClassRecord>(name, parent));
    return *mClasses.back();
}

ClassRecord* Engine::findClass(const QString& name) const
{
    for (const auto& c : mClasses)
        if (c->name().compare(name, Qt::CaseInsensitive) == 0) return c.get();
    return nullptr;
}

// One class-reference object per class record, made on first request and cached in mClassRefs;
// later calls return the same object.
ScriptObject* Engine::classReference(const ClassRecord* cls)
{
    for (const Value& v : mClassRefs)
        if (v.rawObject()->classRecord() == cls) return v.rawObject();
    mClassRefs.push_back(Value(static_cast<ScriptObject*>(new ScriptObject(cls))));
    return mClassRefs.back().rawObject();
}

void Engine::addDefaultInstance(ScriptObject* object)
{
    // A null object is ignored. Otherwise one extra reference is taken before the object is
    // stored.
    if (!object) return;
    object->refs++;
    mDefaultInstances.push_back(Value(object));
}

MethodDef& Engine::DefineGlobalMethod(const QString& name, int argCount, ResultKind resultKind, NativeHandler handler,
                                      int defArgCount, const QString& parameterHints)
{
    // Global methods all live in the __Globals class, which both findGlobalMember overloads search
    // before any instance.
    return mGlobalMethods->DefineMethod(name, argCount, resultKind, QString(), std::move(handler), false, defArgCount,
                                        parameterHints);
}

std::optional<Engine::GlobalMember> Engine::findGlobalMember(const QString& name, Language lang) const
{
    // Lookup order: __Globals methods, then default instances, then explicit instances enabled by
    // uses, then the standard routines of [lang]. Within one instance a method hides a property of
    // the same name, and a __Globals hit has no self and no owner.
    GlobalMember m;
    if ((m.method = mGlobalMethods->findMethod(name))) return m;
    auto search = [&](const std::vector<Value>& list) -> bool {
        for (const Value& v : list) {
            ScriptObject* obj = v.rawObject();
            const ClassRecord* cls = obj->classRecord();
            m.method = cls->findMethod(name);
            m.prop = m.method ? nullptr : cls->findProp(name);
            if (m.method || m.prop) {
                m.self = obj;
                m.owner = cls->name();
                return true;
            }
        }
        return false;
    };
    if (search(mDefaultInstances)) return m;
    if (search(mActiveExplicit)) return m;
    if (search(lang == Language::Basic ? mBasicStd : mPascalStd)) {
        m.owner.clear();   // standard routines have no owner to qualify
        return m;
    }
    return std::nullopt;
}

std::optional<Engine::GlobalMember> Engine::findGlobalMember(const QString& name, Language lang, int argCount) const
{
    // Same order as the other overload, but it keeps searching for a member whose arity fits
    // [argCount]. If none fits, it returns the first member found by name, so the caller can still
    // report the mismatch.
    std::optional<GlobalMember> first;
    auto fits = [&](const GlobalMember& m) {
        if (m.prop) return argCount == m.prop->indexCount;
        // A property fits only with exactly its index count. A method with argCount 3 and
        // defArgCount 1 accepts 2 or 3 arguments, and varArgs accepts any number.
        return m.method->varArgs || (argCount >= m.method->argCount - m.method->defArgCount && argCount <= m.method->argCount);
    };
    auto consider = [&](GlobalMember m) {
        if (!first) first = m;
        return fits(m) ? std::optional<GlobalMember>(m) : std::nullopt;
    };
    if (const MethodDef* g = mGlobalMethods->findMethod(name)) {
        GlobalMember m;
        m.method = g;
        if (auto r = consider(m)) return r;
    }
    auto search = [&](const std::vector<Value>& list, bool withOwner) -> std::optional<GlobalMember> {
        for (const Value& v : list) {
            ScriptObject* obj = v.rawObject();
            const ClassRecord* cls = obj->classRecord();
            GlobalMember m;
            m.method = cls->findMethod(name);
            m.prop = m.method ? nullptr : cls->findProp(name);
            if (!m.method && !m.prop) continue;
            m.self = obj;
            if (withOwner) m.owner = cls->name();
            if (auto r = consider(m)) return r;
        }
        return std::nullopt;
    };
    if (auto r = search(mDefaultInstances, true)) return r;
    if (auto r = search(mActiveExplicit, true)) return r;
    if (auto r = search(lang == Language::Basic ? mBasicStd : mPascalStd, false)) return r;
    return first;
}

std::vector<Engine::GlobalMember> Engine::globalMembers(Language lang) const
{
    // Each name (compared lowercased) is taken once, in the same order findGlobalMember searches.
    // An earlier source therefore hides later members of the same name; for example, a __Globals
    // method hides a library method called the same.
    std::vector<GlobalMember> result;
    QSet<QString> seen;
    auto take = [&](const QString& name, const MethodDef* method, const PropDef* prop, ScriptObject* self,
                    const QString& owner) {
        if (seen.contains(name.toLower())) return;
        seen.insert(name.toLower());
        result.push_back(GlobalMember{method, prop, self, owner});
    };
    for (const auto& m : mGlobalMethods->methods()) take(m->name, m.get(), nullptr, nullptr, QString());
    auto search = [&](const std::vector<Value>& list, bool withOwner) {
        for (const Value& v : list) {
            ScriptObject* obj = v.rawObject();
            // Methods before properties, a class's own before its ancestors', as
            // findGlobalMember looks them up.
            const QString owner = withOwner ? obj->classRecord()->name() : QString();
            for (const ClassRecord* cls = obj->classRecord(); cls; cls = cls->parent())
                for (const auto& m : cls->methods()) take(m->name, m.get(), nullptr, obj, owner);
            for (const ClassRecord* cls = obj->classRecord(); cls; cls = cls->parent())
                for (const auto& p : cls->props()) take(p->name, nullptr, p.get(), obj, owner);
        }
    };
    search(mDefaultInstances, true);
    search(mActiveExplicit, true);
    search(lang == Language::Basic ? mBasicStd : mPascalStd, false);
    return result;
}

std::vector<ParamHint> Engine::parameterHints(const QString& methodName, Language lang) const
{
    // Hints come from the member that findGlobalMember resolves for [methodName]. A property or an
    // unknown name gives an empty list.
    if (auto m = findGlobalMember(methodName, lang); m && m->method) return m->method->hints;
    return {};
}

// {===== Compile and run

bool Engine::compile(const std::vector<SourceUnit>& units, int mainIndex)
{
    if (Running()) {
        // The running (or paused) script's code and globals must stay where they are.
        mCompileErrors.assign(1, Diagnostic{QString(), 0, 0, QStringLiteral("Cannot compile while a script is running")});
        // The loaded program is left untouched here: only this one error replaces the diagnostics.
        mLastError = ScriptFailure{QString(), 0, 0, mCompileErrors.back().message, QString(), true};
        return false;
    }
    // From here on, every failure leaves the engine with no program at all, because the old one is
    // dropped before the new one is known to compile.
    dropProgram();
    // The limit of 0xffff units follows from parseUnits storing each unit's index as uint16_t.
    if (units.empty() || mainIndex < 0 || size_t(mainIndex) >= units.size() || units.size() > 0xffff) {
        mCompileErrors.push_back(Diagnostic{QString(), 0, 0, QStringLiteral("No main unit to compile")});
        mLastError = ScriptFailure{QString(), 0, 0, mCompileErrors.back().message, QString(), true};
        return false;
    }
    // Parsing goes through all units and collects the errors of each of them. mLastError reports
    // the first.
    std::vector<std::unique_ptr<Unit>> trees = parseUnits(units, mCompileErrors);
    if (!mCompileErrors.empty()) {
        const Diagnostic& d = mCompileErrors.front();
        mLastError = ScriptFailure{d.unitName, d.line, d.column, d.message, QString(), true};
        return false;
    }
    // Libraries loaded explicitly by a uses clause become default instances.
    mActiveExplicit.clear();
    // mActiveExplicit is rebuilt for each compile: every uses entry adds the explicit instance
    // whose class name matches it, case-insensitively.
    for (auto& t : trees)
        for (auto& u : t->uses)
            for (const Value& v : mExplicitInstances)
                if (v.rawObject()->classRecord()->name().compare(u.name, Qt::CaseInsensitive) == 0)
                    mActiveExplicit.push_back(v);
    // The object host learns the unit names and resources, in unit order, after parsing succeeds
    // and before code is generated.
    if (mObjectHost) {
        QStringList names;
        std::vector<QByteArray> resources;
        for (const SourceUnit& su : units) {
            names << su.name;
            resources.push_back(su.resource);
        }
        mObjectHost->programLoading(*this, names, resources);
    }
    // The code is generated into a fresh Program, which is installed only on success.
    auto prog = std::make_unique<Program>();
    if (!compileProgram(*this, trees, mainIndex, mOptionExplicit, *prog, mCompileErrors)) {
        const Diagnostic& d = mCompileErrors.front();
        mLastError = ScriptFailure{d.unitName, d.line, d.column, d.message, QString(), true};
        return false;
    }
    prog->unitResources.clear();
    // Resources are stored by unit index, in the same order as [units].
    for (const SourceUnit& su : units) prog->unitResources.push_back(su.resource);
    mProgram = std::move(prog);
    mSources = units;
    mSourceMain = mainIndex;
    // The globals start as default Values. run() resets them again, so every run starts fresh.
    mGlobals.assign(mProgram->globals.size(), Value());
    mVm->setProgram(mProgram.get(), &mGlobals);
    return true;
}

void Engine::dropProgram()
{
    mCompileErrors.clear();
    mLastError.reset();
    mProgram.reset();
    mSources.clear();
    mGlobals.clear();
    mVm->setProgram(nullptr, nullptr);
}

std::vector<std::unique_ptr<Unit>> Engine::parseUnits(const std::vector<SourceUnit>& units,
                                                      std::vector<Diagnostic>& errors) const
{
    std::vector<std::unique_ptr<Unit>> trees;
    for (size_t i = 0; i < units.size(); ++i) {
        const SourceUnit& su = units[i];
        // A unit's own language overrides the engine default. The unit index is its position in
        // [units], and a unit that fails to parse is skipped after adding its errors.
        Language lang = su.language.value_or(mDefaultLanguage);
        std::unique_ptr<Unit> tree = lang == Language::Basic ? parseBasic(su.text, su.name, uint16_t(i), errors)
                                                             : parsePascal(su.text, su.name, uint16_t(i), errors);
        if (!tree) continue;
        tree->name = su.name;
        tree->language = lang;
        for (const HostObject& o : su.objects) {
            // Each host object of the unit is declared to the parser as an Object-typed name of
            // its class.
            HostObjectDecl d;
            d.name = o.name;
            d.type.kind = TypeRef::Kind::Object;
            d.type.name = o.className;
            tree->hostObjects.push_back(std::move(d));
        }
        trees.push_back(std::move(tree));
    }
    return trees;
}

void Engine::setFailure(const ScriptError& e, const QString& unit, int line)
{
    // The column is always 0. The final false matches every run-time failure here, while compile
    // failures pass true.
    mLastError = ScriptFailure{unit, line, 0, e.message, e.className, false};
}

bool Engine::run()
{
    // Earlier results are cleared and the memory reserve is restored before each run, so a failure
    // left over from a previous run cannot leak into this one.
    mLastError.reset();
    mPendingFailure.reset();
    rt::memory::restoreReserve();
    if (!mProgram) {
        mLastError = ScriptFailure{QString(), 0, 0, QStringLiteral("No program compiled"), QString(), false};
        return false;
    }
    mGlobals.assign(mProgram->globals.size(), Value());
    mBasicErr = ScriptError{QString(), QString(), 0};
    // Other units' main code first (their initialisation), the main unit last.
    std::vector<int> order;
    // Units other than the main one run in index order, and the main unit runs last. For example,
    // with units 0, 1 and 2 and main unit 1, the order is 0, 2, 1. A unit whose unitMain is
    // negative has no main code and is skipped.
    for (size_t u = 0; u < mProgram->unitMain.size(); ++u)
        if (int(u) != mProgram->mainUnit) order.push_back(int(u));
    order.push_back(mProgram->mainUnit);
    // Only the outermost scope starts and ends the run. A run started from a native handler during
    // another run is nested.
    RunScope scope(*mDebugger);
    // The host closes its objects on every way out, while the run still counts as running.
    struct HostEnd {
        Engine& e;
        bool on;
        ~HostEnd()
        {
            if (on && e.mObjectHost) e.mObjectHost->runEnded(e);
        }
    } hostEnd{*this, scope.outermost()};
    // A failure recorded by failRun takes precedence over whatever actually ended the run, whether
    // a halt or a script error. It moves into mLastError and the run reports false.
    auto pendingFailure = [this] {
        mLastError = mPendingFailure;
        mPendingFailure.reset();
        return false;
    };
    try {
        if (mObjectHost && scope.outermost()) mObjectHost->runStarting(*this);
        for (int u : order) {
            int f = mProgram->unitMain[size_t(u)];
            if (f >= 0) mVm->call(f, {});
        }
        if (mObjectHost && scope.outermost()) mObjectHost->mainEnded(*this);
        if (mPendingFailure) return pendingFailure();
    } catch (const HaltSignal&) {
        // A nested run passes the halt on, so the enclosing run ends too.
        if (!scope.outermost()) throw;
        if (mPendingFailure) return pendingFailure();
        return true;   // a halted run is a clean end, see wasHalted()
    } catch (const ScriptError& e) {
        if (mPendingFailure) return pendingFailure();
        // The VM reports where the error arose. An out-of-range unit index gives an empty unit
        // name.
        int unit = mVm->errorUnit();
        setFailure(e, unit >= 0 && unit < mProgram->unitNames.size() ? mProgram->unitNames[unit] : QString(),
                   mVm->errorLine());
        return false;
    }
    return true;
}

void Engine::failRun(const ScriptError& error)
{
    // Only the first failure of a running script is kept. The halt then unwinds through the
    // script's own error handlers, and run() reports this failure instead of a clean halt.
    if (!Running() || mPendingFailure) return;
    int unit = mVm->errorUnit();
    mPendingFailure = ScriptFailure{mProgram && unit >= 0 && unit < mProgram->unitNames.size() ? mProgram->unitNames[unit] : QString(),
                                    mVm->errorLine(), 0, error.message, error.className, false};
    requestHalt();
}

bool Engine::setUnitGlobal(int unit, const QString& name, const Value& value)
{
    if (!mProgram) return false;
    // The index is bounded by both lists, so a global with no slot yet is not found. The value is
    // converted to the global's declared type.
    for (size_t i = 0; i < mProgram->globals.size() && i < mGlobals.size(); ++i) {
        const GlobalInfo& g = mProgram->globals[i];
        if (g.unit == unit && g.name.compare(name, Qt::CaseInsensitive) == 0) {
            mGlobals[i] = convertTo(value, g.type);
            return true;
        }
    }
    return false;
}

static int findRoutine(const Program& p, const QString& name, int preferUnit = -1)
{
    // Unit-level routines only; the preferred unit's (by default the main unit's) own first.
    // "Unit1.Button1Click" (a routine reference) names the unit it must be in.
    QStringView routine = name;
    int onlyUnit = -1;
    if (const qsizetype dot = name.lastIndexOf(u'.'); dot >= 0) {
        for (qsizetype u = 0; u < p.unitNames.size() && onlyUnit < 0; ++u)
            if (p.unitNames[u].compare(name.left(dot), Qt::CaseInsensitive) == 0) onlyUnit = int(u);
        if (onlyUnit < 0) return -1;
        routine = routine.mid(dot + 1);
    }
    if (preferUnit < 0) preferUnit = p.mainUnit;
    int found = -1;
    for (size_t i = 0; i < p.functions.size(); ++i) {
        const Function& f = p.functions[i];
        // Only top-level routines count. Nested routines (depth above 0) and each unit's main code
        // are excluded.
        if (f.depth != 0 || f.name.compare(routine, Qt::CaseInsensitive) != 0) continue;
        if (onlyUnit >= 0 && f.unit != onlyUnit) continue;
        bool isMain = false;
        for (int m : p.unitMain) isMain = isMain || m == int(i);
        if (isMain) continue;
        // A match in the preferred unit returns at once. Otherwise the first match in function
        // order is remembered and returned at the end.
        if (f.unit == preferUnit) return int(i);
        if (found < 0) found = int(i);
    }
    return found;
}

bool Engine::hasRoutine(const QString& name) const { return mProgram && findRoutine(*mProgram, name) >= 0; }

bool Engine::hasRoutine(const QString& name, int unit) const { return mProgram && findRoutine(*mProgram, name, unit) >= 0; }

int Engine::routineParamCount(const QString& name, int unit) const
{
    const int f = mProgram ? findRoutine(*mProgram, name, unit) : -1;
    // Gives -1 when no routine matches; otherwise the declared parameter count.
    return f < 0 ? -1 : mProgram->functions[size_t(f)].numParams;
}

// Unit -1 makes findRoutine prefer the main unit.
Value Engine::callRoutine(const QString& name, const std::vector<Value>& args) { return callRoutine(name, args, -1); }

Value Engine::callRoutine(const QString& name, const std::vector<Value>& args, int unit)
{
    if (!mProgram) throw ScriptError{QStringLiteral("No program compiled"), QStringLiteral("Exception"), 0};
    int f = findRoutine(*mProgram, name, unit);
    if (f < 0) throw ScriptError{QStringLiteral("Routine not found: '%1'").arg(name), QStringLiteral("Exception"), 0};
    // Fewer arguments than parameters pass this check, but more are refused before anything runs.
    if (int(args.size()) > mProgram->functions[size_t(f)].numParams)
        throw ScriptError{QStringLiteral("Too many actual parameters"), QStringLiteral("Exception"), 0};
    // This is read before the call: only a call made when no script frame is active records the
    // failure, and a nested one just rethrows to its calling script.
    bool outermost = mVm->frames().empty();
    RunScope scope(*mDebugger);
    try {
        return mVm->call(f, args);
    } catch (const HaltSignal&) {
        if (!scope.outermost()) throw;
        // A halted call returns an empty Value and records no error.
        return Value();   // halted: no result, no error (wasHalted())
    } catch (const ScriptError& e) {
        if (outermost) {
            int unit = mVm->errorUnit();
            setFailure(e, unit >= 0 && unit < mProgram->unitNames.size() ? mProgram->unitNames[unit] : QString(),
                       mVm->errorLine());
        }
        throw;
    }
}

static int findGlobal(const Program& p, const QString& name)
{
    // The main unit's global wins. Otherwise the first global with that name, in index order, is
    // used.
    int found = -1;
    for (size_t i = 0; i < p.globals.size(); ++i) {
        if (p.globals[i].name.compare(name, Qt::CaseInsensitive) != 0) continue;
        if (p.globals[i].unit == p.mainUnit) return int(i);
        if (found < 0) found = int(i);
    }
    return found;
}

std::optional<Value> Engine::global(const QString& name) const
{
    if (!mProgram) return std::nullopt;
    int g = findGlobal(*mProgram, name);
    // Also empty when the name is unknown or the global has no slot in mGlobals.
    if (g < 0 || size_t(g) >= mGlobals.size()) return std::nullopt;
    return mGlobals[size_t(g)];
}

bool Engine::setGlobal(const QString& name, const Value& value)
{
    if (!mProgram) return false;
    int g = findGlobal(*mProgram, name);
    if (g < 0 || size_t(g) >= mGlobals.size()) return false;
    // The value is stored converted to the global's declared type.
    mGlobals[size_t(g)] = convertTo(value, mProgram->globals[size_t(g)].type);
    return true;
}

QStringList Engine::globalNames() const
{
    // Names come in declaration order across all units. Globals of the same name from different
    // units each appear once.
    QStringList out;
    if (mProgram)
        for (const auto& g : mProgram->globals) out << g.name;
    return out;
}

} // namespace tw::script
