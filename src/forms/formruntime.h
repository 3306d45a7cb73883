// Script forms at run time: the components a script reaches (Form1.Edit1.Text), the
// widgets that show them, and the events that call the script's handlers.
//
// Every component is a script object whose property values live in the object
// itself, so a script can set and read them with no display at all; widgets are
// made when a form is first shown and mirror those values from then on (a change by
// the user writes back into the object before its event runs). The classes, their
// published properties with types and defaults, and their events come from the
// component catalog (componentcatalog.h); this layer adds what only a running form
// has (ModalResult, Cells, Show, ShowModal, Close, SetFocus, Free...).
//
// FormRuntime is the engine's object host: when a run starts it builds every form
// unit's design into components and fills the unit's globals with them; after the
// main code it keeps the run alive while a modeless form is open; Stop or the end of
// the run closes every form. A run-time error in a handler ends the run with the
// handler's unit and line (Engine::failRun).
#pragma once

#include "engine/engine.h"
#include "engine/library.h"
#include "forms/formdesign.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

class QEventLoop;
class QTimer;

namespace tw::forms {

struct ClassInfo;
struct PropertyInfo;
class FormRuntime;

// One component of a running script: a form, a control or a component without a
// window (a timer, a file dialog).
class RunComponent final : public script::ScriptObject {
public:
    RunComponent(const script::ClassRecord* cls, const ClassInfo& info, FormRuntime& runtime);
    ~RunComponent() override;

    const ClassInfo& info;
    FormRuntime* runtime;                     // null once the runtime has gone
    QString name;
    RunComponent* owner = nullptr;            // the owner keeps this one alive (owned)
    RunComponent* parent = nullptr;           // the control this one sits on
    std::vector<script::Value> owned;
    std::vector<RunComponent*> children;      // controls on this one, in creation order
    QHash<QString, script::Value> values;     // by lower-case property name
    QHash<QString, QString> handlers;         // lower-case event name -> routine name
    std::vector<std::vector<QString>> cells;  // a string grid's text, [col][row]
    int unit = -1;                            // whose routines handle the events (the form's unit)
    bool freed = false;
    bool isForm = false;
    bool modal = false;                       // a form: shown by ShowModal, not yet closed
    bool changing = false;                    // a change event of the script's write is running
    // The distances of a control's right and bottom edges from its parent's, kept
    // as the parent grows and shrinks when Anchors holds akRight / akBottom.
    int gapRight = 0, gapBottom = 0;
    bool gapsKnown = false;
    QPointer<QWidget> widget;                 // made when the form is shown
    QTimer* timer = nullptr;                  // a TTimer's timer

    RunComponent* form();
    // A designed form's own class (TForm1), which adds its components as members.
    void setClassRecord(const script::ClassRecord* cls) { mClass = cls; }
    // The component this one owns by [name] (case-insensitive), or null.
    RunComponent* findOwned(const QString& name) const;
    script::Value get(const QString& lowerName) const;
    // Stores [value] (already of the property's type) and updates the widget.
    void set(const QString& lowerName, const script::Value& value);
};

class FormRuntime final : public script::ObjectHost {
public:
    explicit FormRuntime(script::Engine& engine);
    ~FormRuntime() override;

    // Defines the component classes, the catalog's named constants (mrOk, clRed,
    // bsDialog...) and the close actions on [library]'s class.
    void defineClasses(script::ClassRecord& library);

    void runStarting(script::Engine& engine) override;
    void mainEnded(script::Engine& engine) override;
    void runEnded(script::Engine& engine) noexcept override;
    void haltRequested(script::Engine& engine) override;
    // Defines the own class of each form design among [resources] (TForm2), so the
    // code may create more forms of it.
    void programLoading(script::Engine& engine, const QStringList& unitNames,
                        const std::vector<QByteArray>& resources) override;

    // Builds [design] into components, as a form unit's design is built when a run
    // starts; [unit] handles its events. Throws ScriptError.
    script::Value buildForm(const Component& design, int unit);
    // A new component of catalog class [className] owned by [owner] (may be null).
    script::Value create(const QString& className, RunComponent* owner);

    // Shows [form]; throws ScriptError when there is no display.
    void show(RunComponent& form);
    // Shows [form] and waits until it closes; returns its ModalResult.
    int showModal(RunComponent& form);
    // Asks [form] to close (OnCloseQuery, OnClose); true when it closed.
    bool close(RunComponent& form);
    void free(RunComponent& c);

    // Calls the handler bound to [event] of [c], with Sender and [args] (references for
    // var parameters). Does nothing without a binding or while the script is paused.
    void fire(RunComponent& c, const QString& event, std::vector<script::Value> args = {});
    // After the script wrote [key] of [c] (it was [before]): the event the control
    // raises for that change, if any and if the value changed.
    void valueWritten(RunComponent& c, const QString& key, const script::Value& before);
    // Fires [event] of [c] unless a change event of [c] is already running.
    void fireChange(RunComponent& c, const QString& event);

    // Whether widgets can be made (a QApplication with a display).
    static bool hasDisplay();
    // The forms of the current run that are shown.
    std::vector<RunComponent*> visibleForms() const;
    script::Engine& engine() { return mEngine; }

    // Widgets (formwidgets.cpp).
    void makeWidget(RunComponent& c, QWidget* parentWidget);
    void applyToWidget(RunComponent& c, const QString& lowerName);
    void formClosedByUser(RunComponent& form, bool& accept);
    void formHidden(RunComponent& form);
    // Places the children of [c] by their Align and Anchors in its client area.
    void layoutChildren(RunComponent& c);
    // The widget of [c] has a new size (the user, or its own alignment).
    void widgetResized(RunComponent& c);

private:
    class FormBinding;
    // A form unit's design as the run read it, with the form made of it when the
    // run started (which the unit's globals name).
    struct FormDesign {
        Component design;
        int unit = -1;
        RunComponent* defaultForm = nullptr;
    };

    script::ClassRecord& defineFormClass(const Component& design);
    RunComponent* boundForm(int unit) const;
    void bindForm(int unit, RunComponent* form);
    void quitLoops();
    void checkEnd();

    int mMaking = 0;                       // widgets being made (makeWidget)
    std::vector<FormDesign> mDesigns;
    std::map<int, RunComponent*> mBound;   // unit -> the form its component globals name

    script::Engine& mEngine;
    std::vector<script::Value> mForms;   // every form of this run
    std::vector<QEventLoop*> mLoops;     // modal loops and the wait after the main code
    std::vector<std::pair<RunComponent*, QEventLoop*>> mModalLoops;
    QEventLoop* mWaitLoop = nullptr;
    bool mRunning = false;
    bool mHalting = false;
};

// Registers the forms library with the engine's library registry: every engine made
// afterwards knows the component classes and shows forms. Call once at start-up, in
// the window and in the runner alike.
void RegisterFormsLibrary();

} // namespace tw::forms
