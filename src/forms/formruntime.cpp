// Script forms at run time: the script classes over the component catalog, the
// values of properties, and the run's life with forms (the engine's object host).
#include "forms/formruntime.h"

#include "engine/debugger.h"
#include "engine/stringlistobject.h"
#include "engine/vm.h"
#include "forms/componentcatalog.h"
#include "forms/sfmformat.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>

namespace tw::forms {

using script::ClassRecord;
using script::ResultKind;
using script::ScriptError;
using script::Value;
using script::VirtualMachine;

namespace {

// The close actions a form's OnClose may set (Action).
enum CloseAction { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

// Builds the script error every handler here throws; the class defaults to EInvalidOperation and
// the third field is always 0.
ScriptError formError(const QString& message, const char* cls = "EInvalidOperation")
{
    return ScriptError{message, QString::fromLatin1(cls), 0};
}

// Increments the object's refs count before wrapping it, so the returned Value carries a counted
// reference; a null pointer is wrapped without touching any count.
Value ref(script::ScriptObject* o)
{
    if (o) o->refs++;
    return Value(o);
}

// The component a getter, setter or method runs on. It throws EInvalidOperation when the current
// object is not a RunComponent, and EAccessViolation once free has marked it freed, so each
// accessor that starts with self refuses a freed component.
RunComponent& self(VirtualMachine& vm)
{
    auto* c = dynamic_cast<RunComponent*>(vm.CurrentObject());
    if (!c) throw formError(QStringLiteral("Not a component"));
    if (c->freed) throw formError(QStringLiteral("The component '%1' has been freed").arg(c->name), "EAccessViolation");
    return *c;
}

// A set value as the engine holds it: the ascending list of its members' ordinals.
Value setValue(std::vector<int32_t> ordinals)
{
    // Sorting and then erasing duplicates gives a canonical list: ordinals {2, 0, 2} become the
    // array [0, 2], so two sets with the same members hold equal arrays.
    std::sort(ordinals.begin(), ordinals.end());
    ordinals.erase(std::unique(ordinals.begin(), ordinals.end()), ordinals.end());
    Value v = Value::newArray(int64_t(ordinals.size()));
    for (size_t i = 0; i < ordinals.size(); ++i) v.rawArray()->items[i] = Value(ordinals[i]);
    return v;
}

// A design value in the script's form.
Value fromDesign(const PropertyInfo& p, const PropertyValue& v)
{
    // Integer and Color take the number, or an ident looked up in the property's domain (clRed);
    // Enum looks up the ident's text and gives 0 when it is unknown. Set maps each element name
    // the same way and falls back to 0 for unknown names. Component keeps the target's name as a
    // string, which buildForm later swaps for the object. Strings gives an empty Value because
    // buildForm fills the lines into the component's list object instead.
    switch (p.type) {
    case PropertyType::Integer:
    case PropertyType::Color: return Value(int32_t(v.toInteger(p.domain)));
    case PropertyType::Enum: return Value(int32_t(domainValue(p.domain, v.text).value_or(0)));
    case PropertyType::Boolean: return Value(v.toBool());
    case PropertyType::String:
    case PropertyType::Char: return Value(v.text);
    case PropertyType::Set: {
        std::vector<int32_t> ords;
        for (const QString& n : v.items) ords.push_back(int32_t(domainValue(p.domain, n).value_or(0)));
        return setValue(std::move(ords));
    }
    case PropertyType::Component: return Value(v.text);   // resolved once the form is built
    case PropertyType::Strings: return Value();
    }
    return Value();
}

// A value a script assigns, brought to the property's type.
Value fromScript(const PropertyInfo& p, const Value& v)
{
    // A string written to a numeric property with a domain is tried first as a constant name, so
    // Color := 'clRed' works; any other value goes through toInt. Char keeps the first character
    // only, so 'abc' gives 'a'. Set takes an array of ordinals, or an empty Value for the empty
    // set; Component takes an object, or an empty Value as nil. Any other value for these two
    // raises EConvertError.
    switch (p.type) {
    case PropertyType::Integer:
    case PropertyType::Color:
    case PropertyType::Enum:
        if (v.isString() && !p.domain.isEmpty()) {
            if (auto n = domainValue(p.domain, v.rawString())) return Value(int32_t(*n));
        }
        return Value(v.toInt());
    case PropertyType::Boolean: return Value(v.toBool());
    case PropertyType::String: return Value(v.toString());
    case PropertyType::Char: {
        const QString s = v.toString();
        return Value(s.left(1));
    }
    case PropertyType::Set: {
        if (!v.isArray()) {
            if (v.isEmpty()) return setValue({});
            throw formError(QStringLiteral("The property '%1' takes a set").arg(p.name), "EConvertError");
        }
        std::vector<int32_t> ords;
        for (const Value& e : v.rawArray()->items) ords.push_back(e.toInt());
        return setValue(std::move(ords));
    }
    case PropertyType::Component:
        if (v.isObject() || v.isEmpty()) return v.isEmpty() ? Value::nil() : v;
        throw formError(QStringLiteral("The property '%1' takes a component").arg(p.name), "EConvertError");
    case PropertyType::Strings: return v;
    }
    return v;
}

// The font of a component: its properties are the component's Font.* values.
class FontObject final : public script::ScriptObject {
public:
    // Holds only a raw pointer to its component; the component's destructor clears it, and every
    // TFont accessor checks it before use.
    FontObject(const ClassRecord* cls, RunComponent* owner) : ScriptObject(cls), owner(owner) {}
    RunComponent* owner;   // cleared when the component goes
};

// The script's Application: the owner a form created at run time may be given
// (TForm2.Create(Application)), its Title, ProcessMessages.
class ApplicationObject final : public script::ScriptObject {
public:
    using ScriptObject::ScriptObject;
    // Stored and read back by the Title property only.
    QString title;
};

// The catalog classes that derive from another catalog class's behaviour.
bool isVisual(const ClassInfo& c) { return c.visual; }

} // namespace

// {===== Components

RunComponent::RunComponent(const ClassRecord* cls, const ClassInfo& info, FormRuntime& runtime)
    : ScriptObject(cls), info(info), runtime(&runtime)
{
}

// Fonts and string lists in values can outlive this component through other script references.
// Clearing the font's owner and the list's onChange callback, which captured this component, keeps
// them from reaching it after deletion. The timer is owned here; the widget is deleted only while
// a Qt application object still exists.
RunComponent::~RunComponent()
{
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (!it->isObject() || !it->rawObject()) continue;
        if (auto* f = dynamic_cast<FontObject*>(it->rawObject())) f->owner = nullptr;
        if (auto* l = dynamic_cast<script::StringListObject*>(it->rawObject())) l->onChange = nullptr;
    }
    delete timer;
    if (widget && QCoreApplication::instance()) delete widget.data();
}

// Climbs through parent, or through owner where there is no parent, until it reaches a component
// marked isForm; it returns nullptr when the chain ends first, as for a component created with no
// owner.
RunComponent* RunComponent::form()
{
    RunComponent* c = this;
    while (c && !c->isForm) c = c->parent ? c->parent : c->owner;
    return c;
}

// A case-insensitive linear search of the directly owned components only, each assumed to be a
// RunComponent. buildForm makes the form the owner of every designed component, however deep it
// sits in the tree, so one level is enough for designed names.
RunComponent* RunComponent::findOwned(const QString& n) const
{
    for (const Value& o : owned) {
        auto* c = static_cast<RunComponent*>(o.rawObject());
        if (c->name.compare(n, Qt::CaseInsensitive) == 0) return c;
    }
    return nullptr;
}

// A key that is not stored yields a default Value; keys are always lower-case property names.
Value RunComponent::get(const QString& lowerName) const
{
    return values.value(lowerName);
}

// Stores the value and pushes it to the widget. Code that calls values.insert directly changes
// only the model and leaves the widget as it is. runtime is null once the FormRuntime has been
// destroyed.
void RunComponent::set(const QString& lowerName, const Value& value)
{
    values.insert(lowerName, value);
    if (runtime) runtime->applyToWidget(*this, lowerName);
}

// {===== The runtime

FormRuntime::FormRuntime(script::Engine& engine) : mEngine(engine) {}

// Forms may outlive the runtime through script references. Their runtime pointers are cleared, and
// set and the list callbacks check that pointer before use. The runtime unregisters itself only
// while it is still the engine's object host.
FormRuntime::~FormRuntime()
{
    for (Value& v : mForms)
        if (auto* c = dynamic_cast<RunComponent*>(v.rawObject())) c->runtime = nullptr;
    if (mEngine.objectHost() == this) mEngine.setObjectHost(nullptr);
}

// True only when the application object is a QApplication; under a plain QCoreApplication, show
// and the file dialogs throw.
bool FormRuntime::hasDisplay()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Designed form classes are matched first by their class record's name, unless that name is also a
// catalog class. Such a form is built from its stored design, OnCreate fires at once, and the form
// is returned. Any other name gives a bare catalog component with every catalog property at its
// default.
Value FormRuntime::create(const QString& className, RunComponent* owner)
{
    // A designed form's class (TForm2): a new form with the design's components,
    // its handlers in the design's unit.
    for (const FormDesign& d : mDesigns) {
        // defaultForm is the form built for this design when the run started, so its class record
        // is the one defineFormClass gave the design.
        const ClassRecord* own = d.defaultForm->classRecord();
        if (own && own->name().compare(className, Qt::CaseInsensitive) == 0 && !findComponentClass(className)) {
            Value form = buildForm(d.design, d.unit);
            // buildForm created the form with no owner, so it already sits in mForms and lives for
            // the run; the owner passed in does not get it in its owned list.
            if (owner) static_cast<RunComponent*>(form.rawObject())->owner = nullptr;   // forms live as long as the run
            fire(*static_cast<RunComponent*>(form.rawObject()), QStringLiteral("OnCreate"));
            return form;
        }
    }
    const ClassInfo* info = findComponentClass(className);
    const ClassRecord* cls = info ? mEngine.findClass(info->name) : nullptr;
    // Both the catalog entry and a script class of that name must exist; otherwise
    // EInvalidOperation is raised.
    if (!info || !cls) throw formError(QStringLiteral("Unknown component class '%1'").arg(className));
    auto* c = new RunComponent(cls, *info, *this);
    Value v(static_cast<script::ScriptObject*>(c));
    // Only the catalog's TForm counts as a form here; a designed form reaches this code as TForm
    // through buildForm and gets its own class afterwards.
    c->isForm = info->name == u"TForm";
    for (const PropertyInfo& p : info->properties) {
        // Dotted catalog names such as Font.Size are stored flat under their lower-case key,
        // "font.size", which is the key the TFont properties read.
        if (p.name.contains(u'.')) {
            c->values.insert(p.name.toLower(), fromDesign(p, p.defaultValue()));
        } else if (p.type == PropertyType::Strings) {
            // Each Strings property gets its own list object. Its callback captures the component,
            // pushes the list to the widget while the runtime is alive, and for a TMemo raises
            // OnChange through fireChange.
            script::StringListObject* list = script::newStringList(mEngine);
            list->onChange = [c, key = p.name.toLower()] {
                if (!c->runtime) return;
                c->runtime->applyToWidget(*c, key);
                if (c->info.name == u"TMemo") c->runtime->fireChange(*c, QStringLiteral("OnChange"));
            };
            c->values.insert(p.name.toLower(), Value(static_cast<script::ScriptObject*>(list)));
        } else {
            c->values.insert(p.name.toLower(), fromDesign(p, p.defaultValue()));
        }
    }
    // A form starts with ModalResult 0. Other visual classes take the class's default size only
    // where the catalog default left the value at 0: a width of 0 with defaultWidth 75 becomes 75,
    // and a nonzero width stays.
    if (c->isForm) c->values.insert(QStringLiteral("modalresult"), Value(int32_t(0)));
    // A size the design leaves out is the class's own (a button is 75 by 25).
    else if (info->visual) {
        if (c->values.value(QStringLiteral("width")).toInt() == 0 && info->defaultWidth > 0)
            c->values.insert(QStringLiteral("width"), Value(int32_t(info->defaultWidth)));
        if (c->values.value(QStringLiteral("height")).toInt() == 0 && info->defaultHeight > 0)
            c->values.insert(QStringLiteral("height"), Value(int32_t(info->defaultHeight)));
    }
    // A new grid starts with 5 columns of 5 cells; buildForm resizes it to ColCount by RowCount
    // after it reads the design.
    if (info->name == u"TStringGrid") c->cells.assign(5, std::vector<QString>(5));
    // The owner keeps a counted reference in owned and passes on its unit, which fire uses to find
    // the handler routines.
    if (owner) {
        c->owner = owner;
        c->unit = owner->unit;
        owner->owned.push_back(v);
    }
    // Forms and components without an owner live as long as the run.
    if (c->isForm || !owner) mForms.push_back(v);
    // The timer fires OnTimer on each timeout. buildForm and the event setters call applyToWidget
    // with the key "enabled" for components that have a timer.
    if (info->name == u"TTimer") {
        c->timer = new QTimer;
        QObject::connect(c->timer, &QTimer::timeout, c->timer, [this, c] { fire(*c, QStringLiteral("OnTimer")); });
    }
    return v;
}

// Defines a script class derived from TForm that has one read-only Variant property per designed
// component, resolved at each read through findOwned on the form instance. Names the class already
// has are skipped, so the same design can be passed again without adding duplicates.
ClassRecord& FormRuntime::defineFormClass(const Component& design)
{
    // The form's own class (TForm1) reaches its components by name: Form1.Edit1. A
    // class name that is missing or taken by another class gets a hidden one.
    QString className = design.className;
    const ClassRecord* formClass = mEngine.findClass(QStringLiteral("TForm"));
    // For example, a className that names a catalog class (TButton), one that starts with '_', or
    // one already used by a class not derived from TForm gives "__Form_" plus the form's name,
    // such as "__Form_Form1".
    if (className.isEmpty() || findComponentClass(className) || className.startsWith(u'_')
        || (mEngine.findClass(className) && !mEngine.findClass(className)->inheritsFrom(formClass)))
        className = QStringLiteral("__Form_") + design.name;
    ClassRecord& own = mEngine.DefineClass(className, QStringLiteral("TForm"));
    for (const Component* c : allComponents(design)) {
        // The root gets no property; a name the class already has keeps its first definition.
        if (c == &design || own.findProp(c->name)) continue;
        own.DefineProp(c->name, ResultKind::Variant, [n = c->name](VirtualMachine& vm) {
            // The lookup runs at each read, so Edit1 on a second instance of the same design
            // answers that instance's own Edit1.
            RunComponent* found = self(vm).findOwned(n);
            if (!found) throw formError(QStringLiteral("The form has no component '%1'").arg(n), "EComponentError");
            vm.ReturnOutputArg(ref(found));
        }, nullptr, QString());
    }
    return own;
}

// Matches resources to unit names by index, naming each resource after its unit plus ".sfm" (or
// just ".sfm" when the name is missing). Empty resources and designs that do not read are skipped
// here.
void FormRuntime::programLoading(script::Engine&, const QStringList& unitNames, const std::vector<QByteArray>& resources)
{
    // Only the classes: a design that does not read is reported when the run starts.
    for (size_t u = 0; u < resources.size(); ++u) {
        if (resources[u].isEmpty()) continue;
        const QString unitName = u < size_t(unitNames.size()) ? unitNames[qsizetype(u)] : QString();
        SfmReadResult read = readSfm(resources[u], unitName + QStringLiteral(".sfm"));
        if (read.form) defineFormClass(*read.form);
    }
}

// Creates a bare TForm, then fill copies names, properties and handlers from the design and
// creates each child owned by the form. Visual children also get a parent link, while non-visual
// ones such as a timer are only owned. The design's own class record is set after filling. Timers
// are applied and component references resolved only once the whole tree exists, because a
// reference may name a component that is created later.
Value FormRuntime::buildForm(const Component& design, int unit)
{
    Value formValue = create(QStringLiteral("TForm"), nullptr);
    auto* form = static_cast<RunComponent*>(formValue.rawObject());
    form->unit = unit;
    // Pairs each run-time component with its design node, in creation order, for the passes after
    // fill.
    std::vector<std::pair<RunComponent*, const Component*>> all;
    std::function<void(RunComponent&, const Component&)> fill = [&](RunComponent& c, const Component& d) {
        c.name = d.name;
        all.emplace_back(&c, &d);
        for (const Property& p : d.properties) {
            const PropertyInfo* info = c.info.findProperty(p.name);
            if (!info) continue;   // the reader has checked every name
            const QString key = info->name.toLower();
            // Lines replace the contents of the list object that create made, so the list keeps
            // its identity and its change callback.
            if (info->type == PropertyType::Strings) {
                auto* list = static_cast<script::StringListObject*>(c.values.value(key).rawObject());
                list->list.Clear();
                list->list.AddStrings(p.value.items);
            } else {
                c.values.insert(key, fromDesign(*info, p.value));
            }
        }
        // Handlers are keyed by the lower-case event name, which is how fire looks them up.
        for (const EventBinding& e : d.events) c.handlers.insert(e.event.toLower(), e.handler);
        for (const Component& child : d.children) {
            // Every child, at any depth, is owned by the form itself; findOwned and the unit
            // globals rely on this single level.
            Value cv = create(child.className, form);
            auto* cc = static_cast<RunComponent*>(cv.rawObject());
            if (cc->info.visual) {
                cc->parent = &c;
                c.children.push_back(cc);
            }
            fill(*cc, child);
        }
    };
    fill(*form, design);
    // Set only after fill, since create("TForm") gave the plain TForm class record.
    form->setClassRecord(&defineFormClass(design));
    // Each timer's enabled state is applied once its OnTimer handler has been bound.
    for (auto& [c, d] : all)
        if (c->timer) applyToWidget(*c, QStringLiteral("enabled"));
    // Component properties (ActivePage) name a component of the form.
    for (auto& [c, d] : all) {
        for (const PropertyInfo& p : c->info.properties) {
            if (p.type != PropertyType::Component) continue;
            const QString key = p.name.toLower();
            // The design stored the target's name; no match, or an empty name, leaves nil. A page
            // control with ActivePage 'TabSheet2' gets a counted reference to the component named
            // TabSheet2, matched in any case.
            const QString target = c->values.value(key).toString();
            Value found = Value::nil();
            for (auto& [other, od] : all)
                if (!target.isEmpty() && other->name.compare(target, Qt::CaseInsensitive) == 0) found = ref(other);
            c->values.insert(key, found);
        }
        // The cells are resized to ColCount columns of RowCount rows, with negative counts taken
        // as 0; the 5 by 5 table from create is replaced.
        if (c->info.name == u"TStringGrid")
            c->cells.assign(size_t(std::max(0, c->get(QStringLiteral("colcount")).toInt())),
                            std::vector<QString>(size_t(std::max(0, c->get(QStringLiteral("rowcount")).toInt()))));
    }
    return formValue;
}

// Clears what a previous run left behind, then builds one form per unit resource. The form and
// each of its owned components become globals of that unit, and the design is recorded for later
// instances. OnCreate fires only after every unit's form exists. A design that does not read stops
// the start with the reader's error.
void FormRuntime::runStarting(script::Engine& engine)
{
    mForms.clear();
    mDesigns.clear();
    mBound.clear();
    mRunning = true;
    mHalting = false;
    const script::Program* prog = engine.program();
    // With no program there is nothing to build; the runtime still counts as running.
    if (!prog) return;
    std::vector<RunComponent*> created;
    for (size_t u = 0; u < prog->unitResources.size(); ++u) {
        const QByteArray& res = prog->unitResources[u];
        if (res.isEmpty()) continue;
        const QString unitName = u < size_t(prog->unitNames.size()) ? prog->unitNames[qsizetype(u)] : QString();
        SfmReadResult read = readSfm(res, unitName + QStringLiteral(".sfm"));
        if (!read.form) throw formError(QStringLiteral("The form of unit %1 cannot be read: %2").arg(unitName, read.error.text()));
        Value form = buildForm(*read.form, int(u));
        auto* f = static_cast<RunComponent*>(form.rawObject());
        // mDesigns keeps a copy of the design, so later Create calls and bindForm can use it after
        // the read result has gone.
        mDesigns.push_back(FormDesign{*read.form, int(u), f});
        // The form becomes a global of its unit under its design name, and each owned component
        // under its own name, so the unit's code can write Form1 and Button1 directly.
        engine.setUnitGlobal(int(u), f->name, form);
        for (const Value& v : f->owned) {
            auto* c = static_cast<RunComponent*>(v.rawObject());
            engine.setUnitGlobal(int(u), c->name, v);
        }
        created.push_back(f);
    }
    for (RunComponent* f : created) fire(*f, QStringLiteral("OnCreate"));
}

void FormRuntime::mainEnded(script::Engine&)
{
    // Returns at once during a halt or when no form is visible; otherwise a visible form keeps the
    // run alive.
    if (mHalting || visibleForms().empty()) return;
    QEventLoop loop;
    mWaitLoop = &loop;
    // mWaitLoop lets checkEnd end the wait when the last form is hidden or freed; the entry in
    // mLoops lets quitLoops end it on a halt or at the end of the run.
    mLoops.push_back(&loop);
    loop.exec();
    mLoops.erase(std::remove(mLoops.begin(), mLoops.end(), &loop), mLoops.end());
    mWaitLoop = nullptr;
}

// Stops every timer in each form's ownership tree, hides and schedules deletion of each top-level
// widget, and drops all forms, designs and bindings.
void FormRuntime::runEnded(script::Engine&) noexcept
{
    mRunning = false;
    quitLoops();
    for (Value& v : mForms) {
        auto* c = static_cast<RunComponent*>(v.rawObject());
        // Recursive through owned, so timers at any depth stop, including those of components
        // created at run time.
        std::function<void(RunComponent&)> stop = [&](RunComponent& x) {
            if (x.timer) x.timer->stop();
            for (Value& o : x.owned) stop(*static_cast<RunComponent*>(o.rawObject()));
        };
        stop(*c);
        if (c->widget) {
            c->widget->hide();
            c->widget->deleteLater();
        }
        // Clearing modal leaves a later formHidden for this form with no modal loop to end.
        c->modal = false;
    }
    mForms.clear();
    mDesigns.clear();
    mBound.clear();
    mHalting = false;
}

// Halting makes fire ignore every later event and mainEnded skip its wait; the visible forms are
// hidden and every nested loop is ended, so showModal and mainEnded return.
void FormRuntime::haltRequested(script::Engine&)
{
    mHalting = true;
    for (RunComponent* f : visibleForms()) f->widget->hide();
    quitLoops();
}

void FormRuntime::quitLoops()
{
    for (QEventLoop* l : mLoops) l->quit();
}

// Looks only at entries of mForms, each form among them, and keeps those not freed whose widget is
// visible.
std::vector<RunComponent*> FormRuntime::visibleForms() const
{
    std::vector<RunComponent*> out;
    for (const Value& v : mForms) {
        auto* c = static_cast<RunComponent*>(v.rawObject());
        if (c->isForm && !c->freed && c->widget && c->widget->isVisible()) out.push_back(c);
    }
    return out;
}

void FormRuntime::checkEnd()
{
    // Does nothing while the main code still runs, because mWaitLoop is set only during
    // mainEnded's wait.
    if (mWaitLoop && visibleForms().empty()) mWaitLoop->quit();
}

// {===== Showing and closing

void FormRuntime::show(RunComponent& form)
{
    // Without a widget application there is nothing to show the form on, so it throws; the widget
    // is made on first show.
    if (!hasDisplay())
        throw formError(QStringLiteral("Cannot show the form '%1': there is no display to show it on").arg(form.name));
    if (!form.widget) makeWidget(form, nullptr);
    form.values.insert(QStringLiteral("visible"), Value(true));
    const bool wasVisible = form.widget->isVisible();
    form.widget->show();
    form.widget->raise();
    form.widget->activateWindow();
    // OnShow fires only when the window was hidden before, so showing a visible form again only
    // raises and activates it.
    if (!wasVisible) fire(form, QStringLiteral("OnShow"));
}

// Refuses a form that is already modal or visible. ModalResult is reset to 0, the form is shown,
// and the other visible, enabled script forms are disabled. A nested loop then runs until
// formHidden quits it through mModalLoops, the widget is destroyed, or quitLoops ends it. The
// result is ModalResult at that moment, for example 2 when the window closed with no result set,
// because close writes 2 in that case.
int FormRuntime::showModal(RunComponent& form)
{
    if (form.modal || (form.widget && form.widget->isVisible()))
        throw formError(QStringLiteral("Cannot make a visible window modal"));
    form.values.insert(QStringLiteral("modalresult"), Value(int32_t(0)));
    show(form);
    form.modal = true;
    // The other forms of the script wait; the workbench itself stays usable, so the
    // debugger can stop in a handler of this form.
    std::vector<QPointer<QWidget>> disabled;
    for (RunComponent* f : visibleForms()) {
        if (f == &form || !f->widget->isEnabled()) continue;
        f->widget->setEnabled(false);
        // QPointer lets the re-enabling below skip forms whose widget was deleted during the loop.
        disabled.emplace_back(f->widget);
    }
    QEventLoop loop;
    mLoops.push_back(&loop);
    // keep holds a counted reference to the form until this call returns, while handlers run
    // inside the loop.
    Value keep = ref(&form);
    // The loop is skipped once a halt has been requested, for instance by an OnShow handler.
    if (form.modal && !mHalting) {
        // If the widget is destroyed, the loop quits through this connection.
        QObject::connect(form.widget, &QObject::destroyed, &loop, &QEventLoop::quit);
        mModalLoops.push_back({&form, &loop});
        loop.exec();
        mModalLoops.erase(std::remove_if(mModalLoops.begin(), mModalLoops.end(),
                                         [&](const auto& m) { return m.second == &loop; }),
                          mModalLoops.end());
    }
    mLoops.erase(std::remove(mLoops.begin(), mLoops.end(), &loop), mLoops.end());
    for (auto& w : disabled)
        if (w) w->setEnabled(true);
    form.modal = false;
    return form.get(QStringLiteral("modalresult")).toInt();
}

// A form without a visible widget only records Visible False and reports success. Otherwise
// OnCloseQuery can veto through its by-reference CanClose, and OnClose can change Action, which
// starts as caHide. caNone cancels, and caFree frees the form after hiding it. A veto or caNone
// resets ModalResult to 0, so the modal loop keeps waiting; an accepted close of a modal form
// still at 0 gets 2.
bool FormRuntime::close(RunComponent& form)
{
    if (!form.widget || !form.widget->isVisible()) {
        form.values.insert(QStringLiteral("visible"), Value(false));
        return true;
    }
    Value keep = ref(&form);
    Value canClose(true);
    fire(form, QStringLiteral("OnCloseQuery"), {Value::refTo(canClose)});
    if (!canClose.toBool()) {
        if (form.modal) form.values.insert(QStringLiteral("modalresult"), Value(int32_t(0)));
        return false;
    }
    Value action{int32_t(caHide)};
    fire(form, QStringLiteral("OnClose"), {Value::refTo(action)});
    const int act = action.toInt();
    if (act == caNone) {
        if (form.modal) form.values.insert(QStringLiteral("modalresult"), Value(int32_t(0)));
        return false;
    }
    if (form.modal && form.get(QStringLiteral("modalresult")).toInt() == 0)
        form.values.insert(QStringLiteral("modalresult"), Value(int32_t(2)));   // mrCancel
    form.values.insert(QStringLiteral("visible"), Value(false));
    if (form.widget) form.widget->hide();
    // Ends this form's modal loop and lets the main wait end when no form is left visible.
    formHidden(form);
    if (act == caFree) free(form);
    return true;
}

// Clears modal and quits every modal loop registered for this form; checkEnd runs for any form.
void FormRuntime::formHidden(RunComponent& form)
{
    if (form.modal) {
        form.modal = false;
        for (auto& [f, loop] : mModalLoops)
            if (f == &form) loop->quit();
    }
    checkEnd();
}

// accept stays false so the window stays open for close to decide, since close hides the window
// itself when the close is allowed. After the run or during a halt there is no script to ask, so
// the window simply closes.
void FormRuntime::formClosedByUser(RunComponent& form, bool& accept)
{
    // The window's own close button: the form decides, as Close does.
    accept = false;
    if (!mRunning || mHalting) {
        accept = true;
        return;
    }
    close(form);
}

// freed makes a second call a no-op. The component is detached from its parent's children and from
// its owner's owned list, its widget is hidden and scheduled for deletion, and a freed form also
// ends its modal wait and may end the main wait.
void FormRuntime::free(RunComponent& c)
{
    if (c.freed) return;
    // keep holds the component while the owner's list below drops its counted entry.
    Value keep = ref(&c);
    for (Value& o : c.owned) free(*static_cast<RunComponent*>(o.rawObject()));
    c.freed = true;
    if (c.timer) c.timer->stop();
    // Only the parent's vector of raw pointers is changed here; the parent itself is untouched.
    if (c.parent) {
        auto& sib = c.parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), &c), sib.end());
        c.parent = nullptr;
    }
    if (c.owner) {
        auto& own = c.owner->owned;
        RunComponent* owner = c.owner;
        c.owner = nullptr;
        own.erase(std::remove_if(own.begin(), own.end(), [&](const Value& v) { return v.rawObject() == &c; }), own.end());
        (void)owner;
    }
    // deleteLater, with the pointer cleared at once, so later code sees no widget for this
    // component.
    if (c.widget) {
        c.widget->hide();
        c.widget->deleteLater();
        c.widget = nullptr;
    }
    // A freed modal form ends its showModal loop through formHidden; any freed form may end the
    // main wait.
    if (c.isForm) {
        if (c.modal) formHidden(c);
        checkEnd();
    }
}

// {===== Events

void FormRuntime::fireChange(RunComponent& c, const QString& event)
{
    // A handler that writes the value again would start itself once more, without
    // end when it writes a new value each time: while it runs, its writes fire nothing.
    if (c.changing) return;
    // changing stays set for the handler's whole run, so a nested fireChange for this component
    // returns at once: an OnChange that writes Text := Text + 'x' appends once and raises no
    // second OnChange.
    c.changing = true;
    Value keep = ref(&c);
    fire(c, event);
    c.changing = false;
}

// Old and new are compared by text and by kind, so writing the same text again (Edit1.Text :=
// Edit1.Text) raises nothing, while 1 against '1' counts as a change.
void FormRuntime::valueWritten(RunComponent& c, const QString& key, const Value& before)
{
    // The events a control raises when the script changes its value, as when the
    // user does: an edit's text, a check box's or radio button's check, a radio
    // group's choice, a spin edit's value, a track bar's position. A list's or
    // combo box's ItemIndex and a page control's page raise none.
    const QString& cls = c.info.name;
    const Value after = c.get(key);
    if (after.toString() == before.toString() && after.kind() == before.kind()) return;
    // Checked and State are kept in step. Checked True stores State 1 straight into values,
    // leaving the widget alone, while a State write goes through set to Checked, so State 2 gives
    // Checked False; both then raise OnClick.
    if (cls == u"TCheckBox" && key == u"checked") {
        c.values.insert(QStringLiteral("state"), Value(int32_t(after.toBool() ? 1 : 0)));
        fireChange(c, QStringLiteral("OnClick"));
    } else if (cls == u"TCheckBox" && key == u"state") {
        c.set(QStringLiteral("checked"), Value(after.toInt() == 1));
        fireChange(c, QStringLiteral("OnClick"));
    } else if (cls == u"TRadioButton" && key == u"checked") {
        // Only switching a radio button on does anything; switching one off raises no OnClick.
        if (!after.toBool()) return;
        // The other radio buttons of its parent go off.
        if (c.parent)
            for (RunComponent* sib : c.parent->children)
                if (sib != &c && sib->info.name == u"TRadioButton") sib->set(QStringLiteral("checked"), Value(false));
        fireChange(c, QStringLiteral("OnClick"));
    } else if ((cls == u"TEdit" && key == u"text") || (cls == u"TSpinEdit" && key == u"value")
               || (cls == u"TTrackBar" && key == u"position")) {
        fireChange(c, QStringLiteral("OnChange"));
    } else if (cls == u"TRadioGroup" && key == u"itemindex") {
        fireChange(c, QStringLiteral("OnClick"));
    }
}

// While a handler of [form] runs, the component globals of its unit (Label1) are
// its components; afterwards those of the form bound before (the unit's own form
// when no handler was running). Costs nothing for the form a run started with.
class FormRuntime::FormBinding {
public:
    // A form with no unit is not bound. When the unit is already bound to this form nothing
    // changes, and the destructor restores nothing.
    FormBinding(FormRuntime& rt, RunComponent* form) : mRt(rt)
    {
        if (!form || form->unit < 0) return;
        mUnit = form->unit;
        mPrevious = rt.boundForm(mUnit);
        if (mPrevious == form) return;
        rt.bindForm(mUnit, form);
        mChanged = true;
    }
    // Restores the earlier binding when fire's frame ends, so nested handlers of different forms
    // of one unit unwind in reverse order.
    ~FormBinding()
    {
        if (mChanged) mRt.bindForm(mUnit, mPrevious);
    }
    FormBinding(const FormBinding&) = delete;
    FormBinding& operator=(const FormBinding&) = delete;

private:
    FormRuntime& mRt;
    int mUnit = -1;
    RunComponent* mPrevious = nullptr;
    bool mChanged = false;
};

// An explicit entry in mBound wins, even a null one; otherwise the answer is the form built for
// the unit's design at the start of the run, or nullptr for a unit without a design.
RunComponent* FormRuntime::boundForm(int unit) const
{
    if (auto it = mBound.find(unit); it != mBound.end()) return it->second;
    for (const FormDesign& d : mDesigns)
        if (d.unit == unit) return d.defaultForm;
    return nullptr;
}

// The binding is recorded first, even for a null or freed form, but only a live form rebinds
// globals. Only names that the design declares, excluding the root, are rebound to this form's
// components.
void FormRuntime::bindForm(int unit, RunComponent* form)
{
    mBound[unit] = form;
    if (!form || form->freed) return;
    const FormDesign* design = nullptr;
    for (const FormDesign& d : mDesigns)
        if (d.unit == unit) design = &d;
    if (!design) return;
    // Only the design's components are globals of the unit; a component made at run
    // time may share a name with a variable of the script.
    for (const Value& v : form->owned) {
        const QString& name = static_cast<RunComponent*>(v.rawObject())->name;
        const Component* dc = findComponent(design->design, name);
        if (dc && dc != &design->design) mEngine.setUnitGlobal(unit, name, v);
    }
}

// Does nothing outside a run, during a halt, for a freed component, for an event with no handler,
// or while the debugger is not in the running state. The handler is resolved in the component's
// unit, or in its form's unit, and a name that is no routine fails the run. Sender always comes
// first, followed by args, cut to the routine's parameter count: OnClose passes Sender and Action,
// but a handler taking one parameter gets Sender alone.
void FormRuntime::fire(RunComponent& c, const QString& event, std::vector<Value> args)
{
    if (!mRunning || mHalting || c.freed) return;
    const QString handler = c.handlers.value(event.toLower());
    if (handler.isEmpty()) return;
    // A paused script takes no events: the handler would run inside the pause.
    const script::DebugState state = mEngine.debugger().state();
    if (state != script::DebugState::Running) return;
    RunComponent* f = c.form();
    const int unit = c.unit >= 0 ? c.unit : f ? f->unit : -1;
    const int params = mEngine.routineParamCount(handler, unit);
    if (params < 0) {
        mEngine.failRun(formError(QStringLiteral("The handler '%1' of %2.%3 is no routine of the script")
                                      .arg(handler, c.name, event)));
        return;
    }
    std::vector<Value> callArgs;
    callArgs.push_back(ref(&c));
    for (Value& a : args) callArgs.push_back(std::move(a));
    if (callArgs.size() > size_t(params)) callArgs.resize(size_t(params));
    Value keep = ref(&c);
    // The handler's unit names its form's components (Label1): those of the form
    // whose event this is, also when it is a second form of the same design.
    FormBinding binding(*this, f);
    // Errors from the handler end the run through failRun rather than leaving fire; a halt signal
    // only ends the nested loops.
    try {
        mEngine.callRoutine(handler, callArgs, unit);
    } catch (const ScriptError& e) {
        mEngine.failRun(e);
    } catch (const script::HaltSignal&) {
        quitLoops();
    } catch (const std::exception& e) {
        mEngine.failRun(formError(QString::fromUtf8(e.what()), "Exception"));
    }
}

// {===== Script classes

namespace {

const PropertyInfo* propInfo(const RunComponent& c, const QString& name) { return c.info.findProperty(name); }

} // namespace

// Registers what scripts see: the library-level constants, MessageDlg and Application first, then
// TFont, TApplication, TComponent, TControl, one class per catalog entry, and finally extras for
// particular classes. The order matters, because the catalog loop defines TForm, TMemo, TEdit and
// the rest, which the later findClass calls dereference.
void FormRuntime::defineClasses(ClassRecord& library)
{
    script::Engine& e = mEngine;
    // Named constants: the catalog's domains, the close actions and the shift states.
    static const char* const kDomains[] = {"TModalResult", "TColor", "TFormBorderStyle", "TPosition", "TAlign",
                                           "TAlignment", "TFontStyles", "TScrollStyle", "TComboBoxStyle",
                                           "TCheckBoxState", "TWindowState", "TAnchors", "TEditCharCase",
                                           "TTabPosition", "TBorderIcons", "TFormStyle", "TBevelCut",
                                           "TBevelShape", "TBevelStyle", "TGridOptions", "TProgressBarOrientation",
                                           "TTrackBarOrientation", "TOpenOptions", "TBorderStyle"};
    // A name that appears in several domains keeps the value from the first domain listed; order
    // keeps the first spelling seen and the sequence of definition.
    QHash<QString, qint64> constants;
    QStringList order;
    for (const char* d : kDomains)
        for (const DomainName& n : domainNames(QString::fromLatin1(d)))
            if (!constants.contains(n.name.toLower())) {
                constants.insert(n.name.toLower(), n.value);
                order << n.name;
            }
    const std::pair<const char*, int> extra[] = {{"caNone", caNone}, {"caHide", caHide}, {"caFree", caFree},
                                                 {"caMinimize", caMinimize}, {"ssShift", 0}, {"ssAlt", 1},
                                                 {"ssCtrl", 2}, {"ssLeft", 3}, {"ssRight", 4}, {"ssMiddle", 5},
                                                 {"mbLeft", 0}, {"mbRight", 1}, {"mbMiddle", 2}, {"VK_RETURN", 13}, {"VK_ESCAPE", 27},
                                                 {"VK_TAB", 9}, {"VK_BACK", 8}, {"VK_SPACE", 32},
                                                 {"VK_LEFT", 37}, {"VK_UP", 38}, {"VK_RIGHT", 39},
                                                 {"VK_DOWN", 40}, {"VK_DELETE", 46}, {"VK_F1", 112}};
    // Close actions, shift states, mouse buttons and key codes are added as plain numbers after
    // the domains.
    for (auto& [n, v] : extra) {
        constants.insert(QString::fromLatin1(n).toLower(), v);
        order << QString::fromLatin1(n);
    }
    for (const QString& n : order) {
        // Each constant becomes a read-only library property that returns the value captured at
        // definition time.
        const Value v(int32_t(constants.value(n.toLower())));
        library.DefineProp(n, ResultKind::Integer, [v](VirtualMachine& vm) { vm.ReturnOutputArg(v); }, nullptr);
    }

    // TFont: the Font.* values of its component.
    ClassRecord& font = e.DefineClass(QStringLiteral("TFont"));
    // Each TFont property maps to "font." plus its lower-case name, so Size maps to "font.size".
    // The getter reads the component's stored value, and the setter converts through the catalog
    // entry when propInfo finds one and otherwise stores the value as given.
    for (const char* fp : {"Name", "Size", "Style", "Color", "Height", "Charset"}) {
        const QString key = QStringLiteral("font.") + QString::fromLatin1(fp).toLower();
        auto owner = [](VirtualMachine& vm) -> RunComponent& {
            auto* f = dynamic_cast<FontObject*>(vm.CurrentObject());
            // Raises EAccessViolation once the font's component has been destroyed or freed, so a
            // font kept in a variable cannot reach it.
            if (!f || !f->owner || f->owner->freed) throw formError(QStringLiteral("The font's component has been freed"), "EAccessViolation");
            return *f->owner;
        };
        font.DefineProp(QString::fromLatin1(fp), ResultKind::Variant,
                        [owner, key](VirtualMachine& vm) { vm.ReturnOutputArg(owner(vm).get(key)); },
                        [owner, key](VirtualMachine& vm) {
                            RunComponent& c = owner(vm);
                            const PropertyInfo* p = propInfo(c, key);
                            // The new value is the last input argument, the convention every
                            // setter in this file follows.
                            const Value& v = vm.GetInputArg(vm.InputArgCount() - 1);
                            c.set(key, p ? fromScript(*p, v) : v);
                        });
    }

    // MessageDlg(Msg, DlgType, Buttons, HelpCtx): the host's message box with the
    // buttons of the set, titled by the type; returns the button's modal result.
    enum { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll, mbHelp };
    // Dialog types and buttons become constants equal to their index, so mbOK is 2 and
    // mtConfirmation is 3.
    static const char* const kDlgTypes[] = {"mtWarning", "mtError", "mtInformation", "mtConfirmation", "mtCustom"};
    static const char* const kDlgButtons[] = {"mbYes", "mbNo", "mbOK", "mbCancel", "mbAbort", "mbRetry",
                                              "mbIgnore", "mbAll", "mbNoToAll", "mbYesToAll", "mbHelp"};
    for (int i = 0; i < 5; ++i)
        library.DefineProp(QString::fromLatin1(kDlgTypes[i]), ResultKind::Integer,
                           [i](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(i))); }, nullptr);
    for (int i = 0; i < 11; ++i)
        library.DefineProp(QString::fromLatin1(kDlgButtons[i]), ResultKind::Integer,
                           [i](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(i))); }, nullptr);
    // The combined sets are set values built from those ordinals; mbOKCancel, for example, is [2,
    // 3].
    const std::pair<const char*, std::vector<int32_t>> buttonSets[] = {
        {"mbYesNo", {mbYes, mbNo}}, {"mbYesNoCancel", {mbYes, mbNo, mbCancel}},
        {"mbOKCancel", {mbOK, mbCancel}}, {"mbAbortRetryIgnore", {mbAbort, mbRetry, mbIgnore}}};
    for (const auto& [name, members] : buttonSets)
        library.DefineProp(QString::fromLatin1(name), ResultKind::Variant,
                           [set = setValue(members)](VirtualMachine& vm) { vm.ReturnOutputArg(set); }, nullptr);
    // Chooses a button group from the set, adds the icon number of the dialog type, and passes the
    // sum to the host's MsgBox, whose answer is returned. The type is clamped into 0..4.
    // mbOKCancel with mtConfirmation gives group 1 plus 32, which is 33, with the title
    // "Confirmation"; type 4 is titled with the application's name.
    library.DefineMethod(QStringLiteral("MessageDlg"), 4, ResultKind::Integer, QString(), [](VirtualMachine& vm) {
        const Value buttons = vm.GetInputArg(2);
        auto has = [&buttons](int b) {
            if (!buttons.isArray()) return false;
            for (const Value& v : buttons.rawArray()->items)
                if (v.toInt() == b) return true;
            return false;
        };
        // The message box's button groups (VBScript's numbers), the nearest to the set.
        int group = 0;   // OK
        // Yes with No picks 3 or 4 depending on Cancel; after that Abort, Retry and Cancel are
        // tested in that order, and anything else, including a non-array, stays 0. [mbRetry,
        // mbCancel] gives 5, not 1.
        if (has(mbYes) && has(mbNo)) group = has(mbCancel) ? 3 : 4;
        else if (has(mbAbort)) group = 2;
        else if (has(mbRetry)) group = 5;
        else if (has(mbCancel)) group = 1;
        static const int kIcons[] = {48, 16, 64, 32, 0};
        static const char* const kTitles[] = {"Warning", "Error", "Information", "Confirmation", ""};
        // Out-of-range types clamp, so 9 acts as type 4 and -1 as type 0.
        const int type = std::clamp(vm.GetInputArg(1).toInt(), 0, 4);
        const QString title = type == 4 ? QCoreApplication::applicationName() : QString::fromLatin1(kTitles[type]);
        // Its answers (vbOK 1 ... vbNo 7) are the modal results mrOk ... mrNo.
        vm.ReturnOutputArg(Value(int32_t(vm.engine().host().MsgBox(vm.GetInputArg(0).toString(), group + kIcons[type], title))));
    }, false, 0, QStringLiteral("Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Longint"));

    ClassRecord& app = e.DefineClass(QStringLiteral("TApplication"));
    app.DefineProp(QStringLiteral("Title"), ResultKind::Variant,
                   [](VirtualMachine& vm) {
                       // Reads '' when the current object is not an ApplicationObject.
                       auto* a = dynamic_cast<ApplicationObject*>(vm.CurrentObject());
                       vm.ReturnOutputArg(Value(a ? a->title : QString()));
                   },
                   [](VirtualMachine& vm) {
                       if (auto* a = dynamic_cast<ApplicationObject*>(vm.CurrentObject()))
                           a->title = vm.GetInputArg(vm.InputArgCount() - 1).toString();
                   });
    // Lets a long loop keep its forms painted and its buttons (a Cancel) working.
    app.DefineMethod(QStringLiteral("ProcessMessages"), 0, ResultKind::None, QString(),
                     [](VirtualMachine&) { QCoreApplication::processEvents(); });
    // One Application object per defineClasses call, captured by the getter, so every read of
    // Application returns the same instance.
    Value application(static_cast<script::ScriptObject*>(new ApplicationObject(&app)));
    library.DefineProp(QStringLiteral("Application"), ResultKind::Variant,
                       [application](VirtualMachine& vm) { vm.ReturnOutputArg(application); }, nullptr,
                       QStringLiteral("TApplication"));

    // TComponent and TControl: what every component and every control has.
    ClassRecord& comp = e.DefineClass(QStringLiteral("TComponent"));
    // Create is called on a class and makes a component of that class. The owner must be a
    // component, Application, or nil; anything else raises EConvertError. Application counts as no
    // owner here, so the new component joins mForms and lives for the run. A non-form component
    // with an owner takes the unit of the owner's form, or the owner's own unit when the owner has
    // no form.
    comp.DefineMethod(QStringLiteral("Create"), 1, ResultKind::Variant, QString(), [this](VirtualMachine& vm) {
        const ClassRecord* cls = vm.CurrentObject() ? vm.CurrentObject()->classRecord() : nullptr;
        const Value& ownerArg = vm.GetInputArg(0);
        RunComponent* owner = ownerArg.isObject() ? dynamic_cast<RunComponent*>(ownerArg.rawObject()) : nullptr;
        const bool byApplication = ownerArg.isObject() && dynamic_cast<ApplicationObject*>(ownerArg.rawObject());
        if (ownerArg.isObject() && ownerArg.rawObject() && !owner && !byApplication)
            throw formError(QStringLiteral("The owner of a component must be a component"), "EConvertError");
        Value v = create(cls ? cls->name() : QString(), owner);
        auto* c = static_cast<RunComponent*>(v.rawObject());
        if (owner && !c->isForm) c->unit = owner->form() ? owner->form()->unit : owner->unit;
        vm.ReturnOutputArg(v);
    }, true, 1, QStringLiteral("AOwner: TComponent"));
    comp.DefineProp(QStringLiteral("Name"), ResultKind::Variant,
                    [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(self(vm).name)); },
                    [](VirtualMachine& vm) {
                        // The new name must be an ASCII identifier; only the component's name and
                        // its widget's object name change.
                        RunComponent& c = self(vm);
                        const QString n = vm.GetInputArg(vm.InputArgCount() - 1).toString();
                        if (!isIdentifier(n)) throw formError(QStringLiteral("'%1' is not a valid component name").arg(n));
                        c.name = n;
                        if (c.widget) c.widget->setObjectName(n);
                    });
    comp.DefineProp(QStringLiteral("Owner"), ResultKind::Variant,
                    [](VirtualMachine& vm) { vm.ReturnOutputArg(ref(self(vm).owner)); }, nullptr);
    comp.DefineProp(QStringLiteral("ComponentCount"), ResultKind::Integer,
                    [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(self(vm).owned.size()))); }, nullptr);
    // Components[i] indexes owned in creation order; an index out of range raises EListError.
    comp.DefineProp(QStringLiteral("Components"), ResultKind::Variant, [](VirtualMachine& vm) {
        RunComponent& c = self(vm);
        const int i = vm.GetInputArg(0).toInt();
        if (i < 0 || size_t(i) >= c.owned.size())
            throw formError(QStringLiteral("List index out of bounds (%1)").arg(i), "EListError");
        vm.ReturnOutputArg(c.owned[size_t(i)]);
    }, nullptr, QString(), false, 1);
    // Searches only the directly owned components, case-insensitively; no match returns nil.
    comp.DefineMethod(QStringLiteral("FindComponent"), 1, ResultKind::Variant, QString(), [](VirtualMachine& vm) {
        RunComponent& c = self(vm);
        const QString n = vm.GetInputArg(0).toString();
        for (const Value& o : c.owned)
            if (static_cast<RunComponent*>(o.rawObject())->name.compare(n, Qt::CaseInsensitive) == 0) {
                vm.ReturnOutputArg(o);
                return;
            }
        vm.ReturnOutputArg(Value::nil());
    }, false, 0, QStringLiteral("AName: string"));
    comp.DefineMethod(QStringLiteral("Free"), 0, ResultKind::None, QString(), [this](VirtualMachine& vm) {
        // Free on an object that is not a component does nothing, and a second Free returns at
        // once because free checks freed.
        auto* c = dynamic_cast<RunComponent*>(vm.CurrentObject());
        if (c) free(*c);
    });

    ClassRecord& control = e.DefineClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    // nil detaches the control. A target that is not a container raises, and so does the control
    // itself as target. The control moves into the new parent's children, takes the parent's
    // form's unit if it had none, and, if it has no owner, becomes owned by the parent.
    control.DefineProp(QStringLiteral("Parent"), ResultKind::Variant,
                       [](VirtualMachine& vm) { vm.ReturnOutputArg(ref(self(vm).parent)); },
                       [this](VirtualMachine& vm) {
                           RunComponent& c = self(vm);
                           const Value& v = vm.GetInputArg(vm.InputArgCount() - 1);
                           auto* p = v.isObject() ? dynamic_cast<RunComponent*>(v.rawObject()) : nullptr;
                           if (v.isObject() && v.rawObject() && (!p || !p->info.container))
                               throw formError(QStringLiteral("'%1' cannot hold controls").arg(p ? p->name : QStringLiteral("?")));
                           if (p == &c) throw formError(QStringLiteral("A control cannot be its own parent"));
                           if (c.parent) {
                               auto& sib = c.parent->children;
                               sib.erase(std::remove(sib.begin(), sib.end(), &c), sib.end());
                           }
                           c.parent = p;
                           if (p) {
                               p->children.push_back(&c);
                               if (c.unit < 0 && p->form()) c.unit = p->form()->unit;
                               if (!c.owner) {   // keep it alive with its parent
                                   c.owner = p;
                                   p->owned.push_back(ref(&c));
                               }
                           }
                           // The old widget is deleted outright; a new one is made, and the parent
                           // re-laid out, only when the new parent already has a widget.
                           if (c.widget) {
                               delete c.widget.data();
                               c.widget = nullptr;
                           }
                           if (p && p->widget) {
                               makeWidget(c, p->widget);
                               layoutChildren(*p);
                           }
                       });
    // On a form, Show goes through show, with OnShow and activation; on a control it sets Visible
    // through set.
    control.DefineMethod(QStringLiteral("Show"), 0, ResultKind::None, QString(), [this](VirtualMachine& vm) {
        RunComponent& c = self(vm);
        if (c.isForm) show(c);
        else c.set(QStringLiteral("visible"), Value(true));
    });
    control.DefineMethod(QStringLiteral("Hide"), 0, ResultKind::None, QString(), [this](VirtualMachine& vm) {
        // Writes Visible straight into values and hides the widget; a form hidden this way ends
        // its modal loop and may end the main wait, without OnCloseQuery or OnClose.
        RunComponent& c = self(vm);
        c.values.insert(QStringLiteral("visible"), Value(false));
        if (c.widget) c.widget->hide();
        if (c.isForm) formHidden(c);
    });
    control.DefineMethod(QStringLiteral("SetFocus"), 0, ResultKind::None, QString(), [](VirtualMachine& vm) {
        RunComponent& c = self(vm);
        // Needs a visible widget, so a control on a form never shown raises EInvalidOperation.
        if (!c.widget || !c.widget->isVisible())
            throw formError(QStringLiteral("Cannot focus a disabled or invisible window"));
        c.widget->setFocus(Qt::OtherFocusReason);
    });
    control.DefineProp(QStringLiteral("Focused"), ResultKind::Variant, [](VirtualMachine& vm) {
        RunComponent& c = self(vm);
        // False for a component with no widget.
        vm.ReturnOutputArg(Value(c.widget && c.widget->hasFocus()));
    }, nullptr);

    // The catalog's classes, each with its published properties and events.
    for (const ClassInfo& info : componentClasses()) {
        // Catalog classes marked visual derive from TControl, the rest from TComponent; TForm
        // itself is defined in this loop.
        ClassRecord& cls = e.DefineClass(info.name, isVisual(info) ? QStringLiteral("TControl") : QStringLiteral("TComponent"));
        bool hasFont = false;
        for (const PropertyInfo& p : info.properties) {
            // Font.* entries get no property of their own; they are reached through the single
            // Font property defined below.
            if (p.name.startsWith(QLatin1String("Font."))) {
                hasFont = true;
                continue;
            }
            const QString key = p.name.toLower();
            // Reading with no index returns the list object, and reading with an index returns one
            // line. Writing with an index sets that line; writing a string list copies its lines,
            // and writing anything else sets the list's text. Every write ends with changed().
            if (p.type == PropertyType::Strings) {
                // Items[i] reads and writes a line, as Items.Strings[i] does.
                cls.DefineProp(p.name, ResultKind::Variant,
                               [key](VirtualMachine& vm) {
                                   const Value list = self(vm).get(key);
                                   if (vm.InputArgCount() == 0) {
                                       vm.ReturnOutputArg(list);
                                       return;
                                   }
                                   auto* l = static_cast<script::StringListObject*>(list.rawObject());
                                   vm.ReturnOutputArg(Value(l->list.Strings(vm.GetInputArg(0).toInt())));
                               },
                               [key](VirtualMachine& vm) {
                                   RunComponent& c = self(vm);
                                   const Value& v = vm.GetInputArg(vm.InputArgCount() - 1);
                                   auto* list = static_cast<script::StringListObject*>(c.get(key).rawObject());
                                   if (vm.InputArgCount() == 2) {
                                       list->list.SetStrings(vm.GetInputArg(0).toInt(), v.toString());
                                       list->changed();
                                       return;
                                   }
                                   // The source lines are copied before Clear, so assigning a list
                                   // to itself keeps its lines.
                                   auto* from = v.isObject() ? dynamic_cast<script::StringListObject*>(v.rawObject()) : nullptr;
                                   const QStringList items = from ? from->list.items() : QStringList();
                                   if (!from) list->list.SetText(v.toString());
                                   else {
                                       list->list.Clear();
                                       list->list.AddStrings(items);
                                   }
                                   list->changed();
                               });
                continue;
            }
            // The getter returns the stored value. The setter converts through fromScript, then
            // calls set and valueWritten, so the widget and any change event follow. Visible on a
            // form is the exception: True shows the form with OnShow, and False hides it as Hide
            // does.
            cls.DefineProp(p.name, ResultKind::Variant,
                           [key](VirtualMachine& vm) { vm.ReturnOutputArg(self(vm).get(key)); },
                           [this, key](VirtualMachine& vm) {
                               RunComponent& c = self(vm);
                               const PropertyInfo* info = propInfo(c, key);
                               Value v = fromScript(*info, vm.GetInputArg(vm.InputArgCount() - 1));
                               if (c.isForm && key == u"visible") {
                                   if (v.toBool()) show(c);
                                   else {
                                       c.values.insert(key, v);
                                       if (c.widget) c.widget->hide();
                                       formHidden(c);
                                   }
                                   return;
                               }
                               // before is read ahead of set so valueWritten can compare the old
                               // value with the new one.
                               const Value before = c.get(key);
                               c.set(key, v);
                               valueWritten(c, key, before);
                           });
        }
        // Font is made on first read and stored under "__font", so later reads return the same
        // object; the destructor finds it there to clear its owner.
        if (hasFont)
            cls.DefineProp(QStringLiteral("Font"), ResultKind::Variant, [](VirtualMachine& vm) {
                RunComponent& c = self(vm);
                Value f = c.get(QStringLiteral("__font"));
                if (!f.isObject()) {
                    f = Value(static_cast<script::ScriptObject*>(
                        new FontObject(vm.engine().findClass(QStringLiteral("TFont")), &c)));
                    c.values.insert(QStringLiteral("__font"), f);
                }
                vm.ReturnOutputArg(f);
            }, nullptr, QStringLiteral("TFont"));
        for (const EventInfo& ev : info.events) {
            const QString key = ev.name.toLower();
            // An event reads as its handler's name, or '' when none is bound. Writing checks that
            // the routine exists in the component's unit and raises EPropertyError otherwise; nil
            // or a blank string unbinds the event. A timer's enabled state is applied again after
            // each change.
            cls.DefineProp(ev.name, ResultKind::Variant,
                           [key](VirtualMachine& vm) { vm.ReturnOutputArg(Value(self(vm).handlers.value(key))); },
                           [this, key, event = ev.name](VirtualMachine& vm) {
                               RunComponent& c = self(vm);
                               // A routine reference (Button1Click, @Button1Click, GetRef("...")),
                               // a routine's name, or nil / '' for none.
                               const Value& v = vm.GetInputArg(vm.InputArgCount() - 1);
                               if (v.isObject() && v.rawObject())
                                   throw formError(QStringLiteral("%1 takes a routine, not an object").arg(event), "EConvertError");
                               // A nil object gives no name; other values are taken by their text,
                               // trimmed, so ' Button1Click ' binds Button1Click.
                               const QString name = v.isObject() ? QString() : v.toString().trimmed();
                               if (name.isEmpty()) {
                                   c.handlers.remove(key);
                               } else {
                                   RunComponent* f = c.form();
                                   const int unit = c.unit >= 0 ? c.unit : f ? f->unit : -1;
                                   if (mEngine.routineParamCount(name, unit) < 0)
                                       throw formError(QStringLiteral("'%1' is not a routine of the script").arg(name), "EPropertyError");
                                   c.handlers.insert(key, name);
                               }
                               if (c.timer) applyToWidget(c, QStringLiteral("enabled"));
                           });
        }
    }

    // What only a running form has.
    ClassRecord& form = *e.findClass(QStringLiteral("TForm"));
    // Writing a nonzero result on a modal form that has a widget queues close for the next turn of
    // the event loop, so the code that set the result finishes first. The queued call checks modal
    // and the result again, so a handler that resets ModalResult to 0 before returning keeps the
    // form open.
    form.DefineProp(QStringLiteral("ModalResult"), ResultKind::Variant,
                    [](VirtualMachine& vm) { vm.ReturnOutputArg(self(vm).get(QStringLiteral("modalresult"))); },
                    [this](VirtualMachine& vm) {
                        RunComponent& c = self(vm);
                        const int r = vm.GetInputArg(vm.InputArgCount() - 1).toInt();
                        c.values.insert(QStringLiteral("modalresult"), Value(int32_t(r)));
                        // A modal form closes once the code that set its result is done.
                        if (r != 0 && c.modal && c.widget) {
                            Value keep = ref(&c);
                            // With c.widget as the context object, Qt drops the call if the widget
                            // is deleted first; keep holds the form in the meantime.
                            QTimer::singleShot(0, c.widget, [this, keep] {
                                auto* f = static_cast<RunComponent*>(keep.rawObject());
                                if (f->modal && f->get(QStringLiteral("modalresult")).toInt() != 0) close(*f);
                            });
                        }
                    });
    form.DefineMethod(QStringLiteral("ShowModal"), 0, ResultKind::Integer, QString(), [this](VirtualMachine& vm) {
        vm.ReturnOutputArg(Value(int32_t(showModal(self(vm)))));
    });
    form.DefineMethod(QStringLiteral("Close"), 0, ResultKind::None, QString(),
                      [this](VirtualMachine& vm) { close(self(vm)); });
    form.DefineMethod(QStringLiteral("Release"), 0, ResultKind::None, QString(), [this](VirtualMachine& vm) {
        // Hides and frees the form at once, without OnCloseQuery or OnClose.
        RunComponent& c = self(vm);
        c.values.insert(QStringLiteral("visible"), Value(false));
        if (c.widget) c.widget->hide();
        free(c);
    });

    // Pairs a class name with its list property's lower-case key for the Text and Clear
    // definitions below.
    auto textOfLines = [](const char* cls, const char* listProp) {
        return std::pair<QString, QString>(QString::fromLatin1(cls), QString::fromLatin1(listProp).toLower());
    };
    for (auto [clsName, listKey] : {textOfLines("TMemo", "Lines"), textOfLines("TListBox", "Items"),
                                    textOfLines("TComboBox", "Items"), textOfLines("TRadioGroup", "Items")}) {
        ClassRecord& cls = *e.findClass(clsName);
        const QString k = listKey;
        // Only TMemo gets Text, which reads and writes the whole list as one text.
        if (clsName == u"TMemo")
            cls.DefineProp(QStringLiteral("Text"), ResultKind::Variant,
                           [k](VirtualMachine& vm) {
                               auto* l = static_cast<script::StringListObject*>(self(vm).get(k).rawObject());
                               vm.ReturnOutputArg(Value(l->list.Text()));
                           },
                           [k](VirtualMachine& vm) {
                               auto* l = static_cast<script::StringListObject*>(self(vm).get(k).rawObject());
                               l->list.SetText(vm.GetInputArg(vm.InputArgCount() - 1).toString());
                               l->changed();
                           });
        // Empties the list and calls changed(); for classes other than TMemo, ItemIndex is reset
        // to -1 through set, which raises no OnClick.
        cls.DefineMethod(QStringLiteral("Clear"), 0, ResultKind::None, QString(), [k, clsName](VirtualMachine& vm) {
            RunComponent& c = self(vm);
            auto* l = static_cast<script::StringListObject*>(c.get(k).rawObject());
            l->list.Clear();
            l->changed();
            if (clsName != u"TMemo") c.set(QStringLiteral("itemindex"), Value(int32_t(-1)));
        });
    }
    // Goes through valueWritten, so OnChange fires unless the text was already empty.
    e.findClass(QStringLiteral("TEdit"))->DefineMethod(QStringLiteral("Clear"), 0, ResultKind::None, QString(),
                                                       [this](VirtualMachine& vm) {
                                                           RunComponent& c = self(vm);
                                                           const Value before = c.get(QStringLiteral("text"));
                                                           c.set(QStringLiteral("text"), Value(QString()));
                                                           valueWritten(c, QStringLiteral("text"), before);
                                                       });

    ClassRecord& grid = *e.findClass(QStringLiteral("TStringGrid"));
    // Cells[col, row] checks both indexes against the table, which is indexed column first. The
    // setter pushes one cell to the widget under a key such as "__cell:2:1".
    grid.DefineProp(QStringLiteral("Cells"), ResultKind::Variant,
                    [](VirtualMachine& vm) {
                        RunComponent& c = self(vm);
                        const int col = vm.GetInputArg(0).toInt(), row = vm.GetInputArg(1).toInt();
                        if (col < 0 || row < 0 || size_t(col) >= c.cells.size() || size_t(row) >= c.cells[size_t(col)].size())
                            throw formError(QStringLiteral("Grid index out of range (%1, %2)").arg(col).arg(row), "EInvalidGridOperation");
                        vm.ReturnOutputArg(Value(c.cells[size_t(col)][size_t(row)]));
                    },
                    [this](VirtualMachine& vm) {
                        RunComponent& c = self(vm);
                        const int col = vm.GetInputArg(0).toInt(), row = vm.GetInputArg(1).toInt();
                        if (col < 0 || row < 0 || size_t(col) >= c.cells.size() || size_t(row) >= c.cells[size_t(col)].size())
                            throw formError(QStringLiteral("Grid index out of range (%1, %2)").arg(col).arg(row), "EInvalidGridOperation");
                        c.cells[size_t(col)][size_t(row)] = vm.GetInputArg(2).toString();
                        applyToWidget(c, QStringLiteral("__cell:%1:%2").arg(col).arg(row));
                    },
                    QString(), false, 2);

    // The current cell; at first the first one that is not fixed.
    for (const char* which : {"Col", "Row"}) {
        // Builds "col" with "fixedcols" and "colcount", and "row" with "fixedrows" and "rowcount".
        // Until the value is set, the getter answers the fixed count, which is the first non-fixed
        // index: FixedCols 1 gives Col 1. The setter accepts only the range from the fixed count
        // up to, but not including, the count.
        const QString key = QString::fromLatin1(which).toLower();
        const QString fixedKey = QStringLiteral("fixed%1s").arg(key);
        const QString countKey = QStringLiteral("%1count").arg(key);
        grid.DefineProp(QString::fromLatin1(which), ResultKind::Variant,
                        [key, fixedKey](VirtualMachine& vm) {
                            RunComponent& c = self(vm);
                            vm.ReturnOutputArg(c.values.contains(key) ? c.get(key) : c.get(fixedKey));
                        },
                        [key, fixedKey, countKey](VirtualMachine& vm) {
                            RunComponent& c = self(vm);
                            const int i = vm.GetInputArg(vm.InputArgCount() - 1).toInt();
                            if (i < c.get(fixedKey).toInt() || i >= c.get(countKey).toInt())
                                throw formError(QStringLiteral("Grid index out of range (%1)").arg(i), "EInvalidGridOperation");
                            c.set(key, Value(int32_t(i)));
                        });
    }

    ClassRecord& pages = *e.findClass(QStringLiteral("TPageControl"));
    // Counts the control's children, which are its pages.
    pages.DefineProp(QStringLiteral("PageCount"), ResultKind::Integer,
                     [](VirtualMachine& vm) { vm.ReturnOutputArg(Value(int32_t(self(vm).children.size()))); }, nullptr);
    pages.DefineProp(QStringLiteral("ActivePageIndex"), ResultKind::Variant,
                     [](VirtualMachine& vm) {
                         // Finds ActivePage's position among the children; with no match it still
                         // answers 0 when there are pages, and -1 when there are none.
                         RunComponent& c = self(vm);
                         const Value a = c.get(QStringLiteral("activepage"));
                         int index = c.children.empty() ? -1 : 0;
                         for (size_t i = 0; i < c.children.size(); ++i)
                             if (a.isObject() && a.rawObject() == c.children[i]) index = int(i);
                         vm.ReturnOutputArg(Value(int32_t(index)));
                     },
                     [](VirtualMachine& vm) {
                         RunComponent& c = self(vm);
                         const int i = vm.GetInputArg(vm.InputArgCount() - 1).toInt();
                         if (i < 0 || size_t(i) >= c.children.size())
                             throw formError(QStringLiteral("List index out of bounds (%1)").arg(i), "EListError");
                         // ActivePage is stored through set as a counted reference to the chosen
                         // child.
                         c.set(QStringLiteral("activepage"), ref(c.children[size_t(i)]));
                     });

    // Position 95, Step 10, Min 0 and Max 100 give 105, which wraps to 0 + 5 = 5. The value goes
    // through set, which updates the widget without raising events.
    e.findClass(QStringLiteral("TProgressBar"))->DefineMethod(QStringLiteral("StepIt"), 0, ResultKind::None, QString(), [](VirtualMachine& vm) {
        RunComponent& c = self(vm);
        int pos = c.get(QStringLiteral("position")).toInt() + c.get(QStringLiteral("step")).toInt();
        const int mx = c.get(QStringLiteral("max")).toInt(), mn = c.get(QStringLiteral("min")).toInt();
        if (pos > mx) pos = mn + (pos - mx);   // wraps as the control does
        c.set(QStringLiteral("position"), Value(int32_t(pos)));
    });

    // Execute returns False when the dialog is cancelled, leaving FileName unchanged, and
    // otherwise stores the chosen path and returns True. Each pair of filter parts becomes one Qt
    // filter, so "Text|*.txt;*.log|All|*.*" becomes "Text (*.txt *.log);;All (*.*)", and a final
    // unpaired part is dropped.
    for (const char* dlg : {"TOpenDialog", "TSaveDialog"}) {
        const bool open = QLatin1String(dlg) == QLatin1String("TOpenDialog");
        e.findClass(QLatin1String(dlg))->DefineMethod(QStringLiteral("Execute"), 0, ResultKind::Variant, QString(), [open](VirtualMachine& vm) {
            RunComponent& c = self(vm);
            if (!hasDisplay())
                throw formError(QStringLiteral("Cannot show the file dialog '%1': there is no display to show it on").arg(c.name));
            // Delphi's filter "Text|*.txt|All|*.*" in Qt's form "Text (*.txt);;All (*.*)".
            const QStringList parts = c.get(QStringLiteral("filter")).toString().split(u'|');
            QStringList filters;
            for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
                filters << QStringLiteral("%1 (%2)").arg(parts[i], QString(parts[i + 1]).replace(u';', u' '));
            const QString dir = c.get(QStringLiteral("initialdir")).toString();
            const QString start = c.get(QStringLiteral("filename")).toString();
            const QString title = c.get(QStringLiteral("title")).toString();
            // A FileName set before Execute takes precedence over InitialDir as the starting
            // point.
            const QString chosen = open ? QFileDialog::getOpenFileName(nullptr, title, start.isEmpty() ? dir : start, filters.join(QStringLiteral(";;")))
                                        : QFileDialog::getSaveFileName(nullptr, title, start.isEmpty() ? dir : start, filters.join(QStringLiteral(";;")));
            if (chosen.isEmpty()) {
                vm.ReturnOutputArg(Value(false));
                return;
            }
            QString name = chosen;
            const QString ext = c.get(QStringLiteral("defaultext")).toString();
            // The default extension is added only when saving and only when the chosen name has
            // none: "notes" with DefaultExt txt becomes "notes.txt".
            if (!open && !ext.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += u'.' + ext;
            c.set(QStringLiteral("filename"), Value(name));
            vm.ReturnOutputArg(Value(true));
        });
    }
}

// {===== The library

namespace {

// Owns the FormRuntime for its engine. Init defines the classes on the TatFormsLibrary class and
// then makes the runtime the engine's object host.
class FormsLibrary final : public script::ScriptLibrary {
public:
    explicit FormsLibrary(script::Engine& e) : ScriptLibrary(e), mRuntime(e) {}
    QString LibraryName() const override { return QStringLiteral("ScriptForms"); }
    void Init() override
    {
        mRuntime.defineClasses(DefineClass(QStringLiteral("TatFormsLibrary")));
        Scripter().setObjectHost(&mRuntime);
    }

private:
    FormRuntime mRuntime;
};

} // namespace

void RegisterFormsLibrary()
{
    // The static flag makes registration happen at most once per process.
    static bool registered = false;
    if (registered) return;
    registered = true;
    script::LibraryRegistry::RegisterLibrary<FormsLibrary>(false);
}

} // namespace tw::forms
