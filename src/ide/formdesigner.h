// The form designer in the window: the design surface sharing the script editor's
// place, the component palette, the component selector and the object inspector,
// all showing the active file's form while it is in form view; and the event
// handlers that a double click on a component or an event writes into the unit.
//
// The IDE engine (the model) holds each form unit's design and saves it; the
// designer edits it through a FormDocument of its own for each form unit, which
// keeps that form's selection and undo history while the user works on other
// files, and hands every change back to the engine (IdeEngine::setFormDesign).
#pragma once

#include "ide/formdocument.h"

#include <QObject>
#include <QPointer>
#include <map>

class QScrollArea;
class QStackedWidget;
class QWidget;

namespace tw::ide {

class ComponentPalette;
class ComponentSelector;
class FormSurface;
class IdeEngine;
class ObjectInspector;
class ProjectFile;
class ScriptEditor;

class FormDesigner : public QObject {
    Q_OBJECT
public:
    // [editor] is the engine's script editor; the designer puts it and the surface
    // in one place (editorPlace), showing the one the view mode asks for. The window
    // places editorPlace, palette, selector and inspector and so owns them.
    FormDesigner(IdeEngine& ide, ScriptEditor& editor, QObject* parent = nullptr);
    ~FormDesigner() override;

    QWidget* editorPlace() const;
    FormSurface* surface() const { return mSurface; }
    ComponentPalette* palette() const { return mPalette; }
    ComponentSelector* selector() const { return mSelector; }
    ObjectInspector* inspector() const { return mInspector; }
    // The form being designed: the active file's, or nullptr.
    FormDocument* document() const { return mDoc; }
    // Whether the surface shows (the active file has a form and is in form view).
    bool isDesigning() const;

    // Binds [event] of [component] to [handler] (empty: the bound name or a new
    // one, "Button1Click", "FormCreate"), adds the routine to the unit when the unit
    // lacks it, and shows it in code view with the caret in its body. False when the
    // active file has no form or no such component or event.
    bool showHandler(const QString& component, const QString& event, const QString& handler = QString());
    // The event a double click on [component] handles: OnCreate for the form,
    // OnTimer, OnChange where the class has it, else OnClick (none for a dialog).
    static QString defaultEvent(const QString& className, bool isForm);

public slots:
    // Follows the engine's active file and view mode.
    void refresh();

signals:
    void editRefused(const QString& message);

private:
    FormDocument* documentFor(ProjectFile* file);
    ProjectFile* fileOf(quint64 serial) const;
    void dropClosedFiles();
    void updateHandlerNames();
    void documentChanged();
    void followSaves();

    IdeEngine& mIde;
    QPointer<ScriptEditor> mEditor;
    QStackedWidget* mStack;
    QScrollArea* mScroll;
    FormSurface* mSurface;
    ComponentPalette* mPalette;
    ComponentSelector* mSelector;
    ObjectInspector* mInspector;
    // One document per form unit, by the file's serial.
    std::map<quint64, FormDocument*> mDocs;
    QPointer<FormDocument> mDoc;
    quint64 mDocSerial = 0;
    bool mStoring = false;
};

} // namespace tw::ide
