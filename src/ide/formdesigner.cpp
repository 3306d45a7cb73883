/*
 * Wires the design widgets to the IDE engine. The constructor stacks the script editor (page 0)
 * and the scrolled surface (page 1) and connects palette, surface and inspector to each other.
 * refresh runs on each change of active file or view mode. It drops the documents of closed files,
 * finds or makes the FormDocument for the active file's serial, rebinds the surface, selector and
 * inspector when that document differs, and picks the stack page. Each document change or
 * undo-stack move goes back to the engine through documentChanged, and followSaves marks documents
 * clean after the engine saves them.
 */
#include "ide/formdesigner.h"

#include "forms/componentcatalog.h"
#include "ide/componentpalette.h"
#include "ide/componentselector.h"
#include "ide/formdocument.h"
#include "ide/formsurface.h"
#include "ide/handlercode.h"
#include "ide/ideengine.h"
#include "ide/objectinspector.h"
#include "ide/scripteditor.h"

#include <QScrollArea>
#include <QStackedWidget>
#include <QUndoStack>
#include <algorithm>

namespace tw::ide {

FormDesigner::FormDesigner(IdeEngine& ide, ScriptEditor& editor, QObject* parent)
    : QObject(parent), mIde(ide), mEditor(&editor), mStack(new QStackedWidget), mScroll(new QScrollArea),
      mSurface(new FormSurface), mPalette(new ComponentPalette), mSelector(new ComponentSelector),
      mInspector(new ObjectInspector)
{
    mStack->setObjectName(QStringLiteral("EditorPlace"));
    mSurface->setObjectName(QStringLiteral("IDEFormDesignControl1"));
    mPalette->setObjectName(QStringLiteral("ComponentPalette"));
    mSelector->setObjectName(QStringLiteral("IDEComponentComboBox1"));
    mInspector->setObjectName(QStringLiteral("IDEInspector1"));
    mScroll->setObjectName(QStringLiteral("FormDesignScroll"));
    mScroll->setWidget(mSurface);
    mScroll->setWidgetResizable(true);
    mScroll->setBackgroundRole(QPalette::Mid);
    mStack->addWidget(&editor);
    mStack->addWidget(mScroll);

    // Choosing a class arms the surface; placing a component sends the palette back to the arrow.
    connect(mPalette, &ComponentPalette::classChosen, mSurface, &FormSurface::setPendingClass);
    connect(mSurface, &FormSurface::componentPlaced, mPalette, &ComponentPalette::resetToArrow);
    connect(mSurface, &FormSurface::editRefused, this, &FormDesigner::editRefused);
    connect(mInspector, &ObjectInspector::editRefused, this, &FormDesigner::editRefused);
    // A double click opens the default event's handler; a component with no default event does
    // nothing.
    connect(mSurface, &FormSurface::componentDoubleClicked, this, [this](const QString& name) {
        if (!mDoc) return;
        const tw::forms::Component* c = tw::forms::findComponent(mDoc->design(), name);
        if (!c) return;
        const QString event = defaultEvent(c->className, c == &mDoc->design());
        if (!event.isEmpty()) showHandler(name, event);
    });
    connect(mInspector, &ObjectInspector::handlerRequested, this,
            [this](const QString& component, const QString& event, const QString& handler) {
                showHandler(component, event, handler);
            });
    connect(&mIde, &IdeEngine::activeFileChanged, this, &FormDesigner::refresh);
    connect(&mIde, &IdeEngine::viewModeChanged, this, &FormDesigner::refresh);
    connect(&mIde, &IdeEngine::modifiedChanged, this, &FormDesigner::followSaves);
    refresh();
}

FormDesigner::~FormDesigner()
{
    // The widgets a window has placed belong to it. Those nobody placed go with the
    // designer; the editor was only lent to the editor place and is given back.
    if (!mStack->parent()) {
        if (mEditor && mEditor->parent() == mStack) {
            mStack->removeWidget(mEditor);
            mEditor->setParent(nullptr);
        }
        delete mStack;
    }
    // Each widget is deleted here only if no window took it as a child; one with a parent goes
    // with that parent.
    for (QWidget* w : std::initializer_list<QWidget*>{mPalette, mSelector, mInspector})
        if (!w->parent()) delete w;
}

QWidget* FormDesigner::editorPlace() const { return mStack; }

// Page 1 is the scroll area holding the surface, added second in the constructor.
bool FormDesigner::isDesigning() const { return mStack->currentIndex() == 1; }

// Linear search over the engine's open files; it returns nullptr once the file with that serial is
// closed.
ProjectFile* FormDesigner::fileOf(quint64 serial) const
{
    for (int i = 0; i < mIde.fileCount(); ++i)
        if (mIde.file(i)->serial == serial) return mIde.file(i);
    return nullptr;
}

void FormDesigner::dropClosedFiles()
{
    // Erasing uses the iterator that map::erase returns, so the loop stays valid. The map holds
    // raw pointers, so each document is deleted here by hand.
    for (auto it = mDocs.begin(); it != mDocs.end();) {
        if (fileOf(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = mDocs.erase(it);
    }
}

FormDocument* FormDesigner::documentFor(ProjectFile* file)
{
    // A file without a form design gets no document.
    if (!file || !file->form) return nullptr;
    auto it = mDocs.find(file->serial);
    if (it == mDocs.end()) {
        auto* doc = new FormDocument(this);
        doc->setDesign(*file->form);
        it = mDocs.emplace(file->serial, doc).first;
    } else if (!(it->second->design() == *file->form)) {
        // The engine's design is the one that counts; one that changed beside the
        // designer starts a new history.
        it->second->setDesign(*file->form);
    }
    return it->second;
}

void FormDesigner::refresh()
{
    dropClosedFiles();
    ProjectFile* f = mIde.ActiveFile();
    FormDocument* doc = documentFor(f);
    // Rebinding only when the document differs keeps a plain view-mode change from resetting the
    // widgets.
    if (doc != mDoc) {
        if (mDoc) {
            disconnect(mDoc, nullptr, this, nullptr);
            disconnect(mDoc->undoStack(), nullptr, this, nullptr);
        }
        mDoc = doc;
        // The serial is kept on its own so that documentChanged can find the file again, and skip
        // it once it is closed.
        mDocSerial = doc ? f->serial : 0;
        if (mDoc) {
            // A document with nothing selected starts with the form selected.
            if (mDoc->selection().isEmpty()) mDoc->select({mDoc->design().name});
            // An edit changes the design before its undo step is pushed, so whether
            // the form is still as saved is known only when the stack moves.
            connect(mDoc, &FormDocument::changed, this, &FormDesigner::documentChanged);
            connect(mDoc->undoStack(), &QUndoStack::indexChanged, this, &FormDesigner::documentChanged);
        }
        mSurface->setDocument(mDoc);
        mSelector->setDocument(mDoc);
        mInspector->setDocument(mDoc);
    }
    // Outside form view the editor shows. The palette returns to the arrow and the surface drops
    // its pending class, so a later return to form view places nothing stale.
    const bool designing = mDoc && mIde.viewMode() == ViewMode::vmForm;
    mStack->setCurrentIndex(designing ? 1 : 0);
    mPalette->setEnabled(designing);
    mSelector->setEnabled(mDoc != nullptr);
    if (!designing) {
        mPalette->resetToArrow();
        mSurface->setPendingClass(QString());
    }
    updateHandlerNames();
}

void FormDesigner::documentChanged()
{
    // Every edit (and every undo) goes back to the engine, which saves and runs it.
    if (!mDoc) return;
    // mStoring tells followSaves that any modifiedChanged emitted during this call came from the
    // designer itself.
    if (ProjectFile* f = fileOf(mDocSerial)) {
        mStoring = true;
        mIde.setFormDesign(f, mDoc->design(), mDoc->isModified());
        mStoring = false;
    }
}

void FormDesigner::followSaves()
{
    // A form the engine has saved is where its document's history is "saved".
    if (mStoring) return;
    for (auto& [serial, doc] : mDocs) {
        const ProjectFile* f = fileOf(serial);
        // A document is marked clean only when the engine's file is saved and its design equals
        // the document's. A save of an older design therefore leaves newer edits modified.
        if (f && !f->formModified && doc->isModified() && doc->design() == *f->form) doc->markSaved();
    }
}

void FormDesigner::updateHandlerNames()
{
    ProjectFile* f = mIde.ActiveFile();
    // The inspector lists the routines already in the active unit's text; the list is empty when
    // no form is being designed.
    mInspector->setHandlerNames(f && mDoc ? routineNames(mIde.activeText(), f->language) : QStringList());
}

QString FormDesigner::defaultEvent(const QString& className, bool isForm)
{
    if (isForm) return QStringLiteral("OnCreate");
    const tw::forms::ClassInfo* cls = tw::forms::findComponentClass(className);
    if (!cls) return {};
    // The first of OnTimer, OnChange and OnClick that the class declares wins. An unknown class
    // gives an empty string.
    for (const char* e : {"OnTimer", "OnChange", "OnClick"})
        if (cls->findEvent(QString::fromLatin1(e))) return QString::fromLatin1(e);
    return {};
}

bool FormDesigner::showHandler(const QString& component, const QString& event, const QString& handler)
{
    ProjectFile* f = mIde.ActiveFile();
    if (!f || !mDoc || !mEditor) return false;
    const tw::forms::Component* c = tw::forms::findComponent(mDoc->design(), component);
    if (!c) return false;
    const bool isForm = c == &mDoc->design();
    const tw::forms::ClassInfo* cls = c->classInfo(isForm);
    const tw::forms::EventInfo* info = cls ? cls->findEvent(event) : nullptr;
    if (!info) return false;
    // The name is the one asked for, else the one already bound, else a default built from the
    // component name ("Form" for the form) and the event.
    QString name = handler;
    if (name.isEmpty()) name = c->handler(info->name);
    if (name.isEmpty()) name = tw::forms::defaultHandlerName(isForm ? QStringLiteral("Form") : c->name, info->name);
    QString error;
    // Binding only when the name differs avoids an empty undo step. A refused binding, such as an
    // invalid routine name, stops here and reports the reason.
    if (c->handler(info->name) != name && !mDoc->setHandler(c->name, info->name, name, &error)) {
        emit editRefused(error);
        return false;
    }
    // The routine: found in the unit, or added to it as one step of the editor's undo.
    const QString text = mIde.activeText();
    const int line = routineLine(text, f->language, name);
    int caret = 0;
    // 0 means the unit has no such routine. The whole text is replaced inside one editor undo
    // action, so a single undo removes the added routine.
    if (line == 0) {
        const InsertedRoutine r = insertRoutine(text, f->language, tw::forms::handlerSkeleton(*info, name, f->language));
        mEditor->beginUndoAction();
        mEditor->selectAll();
        mEditor->replaceSelectedText(r.text);
        mEditor->endUndoAction();
        caret = r.bodyLine;
    } else {
        // Into the body: the line after "begin" in Pascal, after the header in Basic.
        caret = line + (f->language == tw::script::Language::Pascal ? 2 : 1);
    }
    // Switching to unit view and refreshing at once shows the editor page before the caret is
    // placed.
    mIde.setViewMode(ViewMode::vmUnit);
    refresh();
    // The editor counts lines from zero, hence caret - 1, clamped at zero.
    mEditor->setCursorPosition(std::max(0, caret - 1), 0);
    mEditor->ensureLineVisible(std::max(0, caret - 1));
    mEditor->setFocus();
    return true;
}

} // namespace tw::ide
