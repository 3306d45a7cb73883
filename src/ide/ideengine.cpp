/*
 * Serves as the model behind the script IDE. It owns the project's units as ProjectFile objects,
 * tracks the active and main units, and copies text and breakpoint markers between the active unit
 * and the UnitView. It reads and writes project, unit and form files, and it compiles, runs and
 * steps the project through Engine and its Debugger, keeping watches in the debugger's list.
 * Anything that reads the active text or changes the active unit first pulls the view's contents
 * with storeEditorText, then refills the view with loadEditorText. The Dlg methods do nothing
 * without an IdeDialogs object, and a pause blocks inside a nested event loop until the debugger
 * leaves the Paused state.
 */
#include "ide/ideengine.h"

#include "ide/idedialogs.h"
#include "ide/unitview.h"
#include "fileio/safefile.h"
#include "forms/sfmformat.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace tw::ide {

using namespace tw::script;

namespace {

// The name a fresh object or NewProject gives the project until a project file names it.
const QString kDefaultProjectName = QStringLiteral("Project1");
const QString kProjectFilter = QStringLiteral("Script projects (*.ssproj);;All files (*)");
const QString kUnitFilter =
    QStringLiteral("Script units (*.psc *.bsc);;Pascal units (*.psc);;Basic units (*.bsc);;All files (*)");

// A one-unit save dialog offers only that unit's language, steering the user to the suffix that
// saveFileAs accepts.
QString unitFilterFor(Language language)
{
    return language == Language::Basic ? QStringLiteral("Basic units (*.bsc);;All files (*)")
                                        : QStringLiteral("Pascal units (*.psc);;All files (*)");
}

// An empty folder stays empty, so "no base path" remains recognisable; otherwise one separator is
// added unless '/' or the native separator already ends it, e.g. "/home/p" becomes "/home/p/" on
// Unix.
QString withSeparator(const QString& folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(QDir::separator())) return folder;
    return folder + QDir::separator();
}

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Both sides are made absolute and have "." and ".." removed before an exact, case-sensitive
// comparison, so "a/../b.psc" and "b.psc" match when resolved from the same working folder.
bool samePath(const QString& a, const QString& b)
{
    return absoluteClean(a) == absoluteClean(b);
}

} // namespace

// The callbacks registered here capture this; the destructor unregisters them, so the engine must
// not call them after this object is gone.
IdeEngine::IdeEngine(Engine& engine, QObject* parent) : QObject(parent), mEngine(engine), mProjectName(kDefaultProjectName)
{
    mEngine.setOnRunningChanged([this](bool running) {
        // When a run ends, the execution marker is removed and existing watch values are flagged
        // stale rather than cleared.
        if (!running) {
            if (mView) mView->markExecutionLine(0);
            // The values shown belong to the pause that computed them.
            if (!mEngine.debugger().watches().empty()) {
                mWatchesStale = true;
                emit watchesChanged();
            }
        }
        emit runningChanged(running);
    });
    Debugger& dbg = mEngine.debugger();
    dbg.OnPaused = [this] { onPaused(); };
    dbg.OnStateChanged = [this](DebugState state) {
        // Leaving Paused quits the nested loop that onPaused is blocked in, letting the paused
        // script continue or unwind.
        if (state != DebugState::Paused && mPauseLoop) mPauseLoop->quit();
        emit debugStateChanged(state);
    };
}

// Clears every hook the constructor set, so the engine no longer calls into this object through
// them.
IdeEngine::~IdeEngine()
{
    Debugger& dbg = mEngine.debugger();
    dbg.OnPaused = nullptr;
    dbg.OnStateChanged = nullptr;
    mEngine.setOnRunningChanged(nullptr);
}

// The new view, or nullptr, is refilled from the active unit at once; with no view the engine
// works on the stored texts only.
void IdeEngine::setUnitView(UnitView* view)
{
    mView = view;
    loadEditorText();
}

void IdeEngine::setDialogs(IdeDialogs* dialogs)
{
    mDialogs = dialogs;
}

// {===== Project

void IdeEngine::setBasePath(const QString& path)
{
    // Every saved unit's FilePath caption is recomputed against the new base.
    mBasePath = withSeparator(path);
    for (auto& f : mFiles) updateFilePath(f.get());
    emit activeFileChanged();   // the caption shows the folder relative to the base
}

ProjectFile* IdeEngine::file(int index) const
{
    return index >= 0 && index < fileCount() ? mFiles[size_t(index)].get() : nullptr;
}

int IdeEngine::indexOf(const ProjectFile* f) const
{
    for (int i = 0; i < fileCount(); ++i)
        if (mFiles[size_t(i)].get() == f) return i;
    return -1;
}

void IdeEngine::setActiveFile(ProjectFile* f)
{
    // A pointer that is not in mFiles is ignored; nullptr is accepted and leaves no unit active.
    if (f && indexOf(f) < 0) return;
    if (f == mActive) return;
    // The outgoing unit's text, modified flag and breakpoint markers are taken from the view
    // before the view is refilled; swapping the order would lose its edits.
    storeEditorText();
    mActive = f;
    loadEditorText();
    // While paused, watches keep the language of the unit the script stopped in, so switching
    // units does not change how they are evaluated.
    if (mActive && !isPaused()) mWatchLanguage = mActive->language;
    emit activeFileChanged();
}

ViewMode IdeEngine::viewMode() const
{
    return mActive ? mActive->viewMode : ViewMode::vmUnit;
}

void IdeEngine::setViewMode(ViewMode mode)
{
    if (!mActive || mActive->viewMode == mode) return;
    mActive->viewMode = mode;
    emit viewModeChanged();
}

void IdeEngine::setMainUnit(ProjectFile* f)
{
    // Only a unit of this project can become main; nullptr or a foreign pointer leaves mMain as it
    // was.
    if (f && indexOf(f) >= 0) mMain = f;
}

void IdeEngine::setProjectName(const QString& name)
{
    if (name == mProjectName) return;
    mProjectName = name;
    emit projectNameChanged();
}

QString IdeEngine::nextUnitName() const
{
    // Returns the lowest free UnitN, compared without case: with Unit1 and Unit3 present, the
    // result is Unit2.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Unit%1").arg(n);
        if (!fileForUnit(name)) return name;
    }
}

ProjectFile* IdeEngine::fileForUnit(const QString& unitName) const
{
    for (const auto& f : mFiles)
        if (f->UnitName.compare(unitName, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

void IdeEngine::NewProject()
{
    // Remembered before clearing so activeFileChanged is sent only if a unit really leaves the
    // view.
    const bool hadActive = mActive != nullptr;
    mFiles.clear();
    mActive = nullptr;
    mMain = nullptr;
    mProjectFileName.clear();
    mBasePath.clear();
    // Breakpoints name units, so the debugger's copies go with the old units.
    mEngine.debugger().ClearBreakpoints();
    loadEditorText();
    setProjectName(kDefaultProjectName);
    if (hadActive) emit activeFileChanged();
    emit modifiedChanged();
}

// Adds a main unit and then a form unit, and writes code into the main unit that shows the new
// form; the new main replaces any earlier one and becomes active. In an empty project this gives
// Unit1 as main and Unit2 holding Form1.
ProjectFile* IdeEngine::CreateMainUnits(Language language)
{
    auto f = std::make_unique<ProjectFile>();
    f->UnitName = nextUnitName();
    f->language = language;
    ProjectFile* raw = f.get();
    mFiles.push_back(std::move(f));
    mMain = raw;
    const ProjectFile* form = addFormUnit(language);
    raw->text = mainUnitShowingForm(language, raw->UnitName, form->UnitName, form->form->name);
    setActiveFile(raw);
    return raw;
}

ProjectFile* IdeEngine::NewFormUnit(Language language)
{
    ProjectFile* f = addFormUnit(language);
    // A form unit becomes main only when the project has none, and it opens in form view.
    if (!mMain) mMain = f;
    f->viewMode = ViewMode::vmForm;
    setActiveFile(f);
    return f;
}

ProjectFile* IdeEngine::addFormUnit(Language language)
{
    auto f = std::make_unique<ProjectFile>();
    f->UnitName = nextUnitName();
    f->language = language;
    // The form name is chosen first so that the unit's template refers to the same name as the
    // design.
    const QString formName = nextFormName();
    f->form = newFormDesign(formName);
    f->text = formUnitTemplate(language, f->UnitName, formName);
    ProjectFile* raw = f.get();
    mFiles.push_back(std::move(f));
    return raw;
}

QString IdeEngine::nextFormName() const
{
    // A form's name is a global of the run, beside the unit names.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Form%1").arg(n);
        // A candidate is taken if it is a unit name or any form's name, case ignored; with units
        // Unit1 and Unit2 and form Form1, the result is Form2.
        bool used = fileForUnit(name) != nullptr;
        for (const auto& f : mFiles)
            if (f->form && f->form->name.compare(name, Qt::CaseInsensitive) == 0) used = true;
        if (!used) return name;
    }
}

void IdeEngine::setFormDesign(ProjectFile* f, const tw::forms::Component& design, bool modified)
{
    // Only a unit that already has a form accepts a design; this call cannot turn a code unit into
    // a form unit.
    if (!f || indexOf(f) < 0 || !f->form) return;
    f->form = design;
    // modifiedChanged is sent only when the flag flips, not on every design change.
    const bool changed = f->formModified != modified;
    f->formModified = modified;
    if (changed) emit modifiedChanged();
}

ProjectFile* IdeEngine::NewUnit(Language language, bool makeActive)
{
    auto f = std::make_unique<ProjectFile>();
    f->UnitName = nextUnitName();
    f->language = language;
    // The first unit of an empty project is its main unit.
    const bool isMain = mMain == nullptr;
    f->text = unitTemplate(language, f->UnitName, isMain);
    ProjectFile* raw = f.get();
    mFiles.push_back(std::move(f));
    if (isMain) mMain = raw;
    // With makeActive false the view keeps showing the current unit and its text is not stored.
    if (makeActive) setActiveFile(raw);
    return raw;
}

// {===== Editor

QString IdeEngine::activeText() const
{
    if (!mActive) return QString();
    // While the view is being refilled its contents are in flux, so the stored text is used; at
    // other times the view holds the newest text.
    if (mView && !mLoadingEditor) return mView->unitText();
    return mActive->text;
}

void IdeEngine::storeEditorText()
{
    // Skipped while loading, because the view then holds another unit's text, which must not
    // overwrite this unit's.
    if (!mActive || !mView || mLoadingEditor) return;
    mActive->text = mView->unitText();
    mActive->modified = mView->unitModified();
    syncBreakpointsFromEditor();
}

void IdeEngine::syncBreakpointsFromEditor()
{
    // The editor's markers travel with the lines as the user edits; they are where
    // the user means the breakpoints to be.
    if (!mActive || !mView || mLoadingEditor) return;
    // Replaces the stored list entirely with what the view reports.
    mActive->breakpoints = mView->markedBreakpoints();
}

void IdeEngine::loadEditorText()
{
    if (!mView) return;
    // While set, the change signals fired by showUnitText are ignored by activeModifiedChanged,
    // adoptViewText and storeEditorText.
    mLoadingEditor = true;
    if (mActive)
        mView->showUnitText(mActive->language, mActive->text, mActive->modified, true);
    else
        mView->showUnitText(tw::script::Language::Pascal, QString(), false, false);
    mView->clearErrorMark();
    mView->markExecutionLine(0);
    mLoadingEditor = false;
    showBreakpointsOfActive();
}

void IdeEngine::showBreakpointsOfActive()
{
    if (!mView) return;
    mView->markBreakpoints(mActive ? mActive->breakpoints : QList<int>());
}

bool IdeEngine::isModified(const ProjectFile* f) const
{
    if (!f || indexOf(f) < 0) return false;
    // A changed form design makes the unit modified whatever its text says.
    if (f->formModified) return true;
    // For the active unit the view's flag is the current one; the stored flag may lag until the
    // next storeEditorText.
    if (f == mActive && mView && !mLoadingEditor) return mView->unitModified();
    return f->modified;
}

bool IdeEngine::anyModified() const
{
    for (const auto& f : mFiles)
        if (isModified(f.get())) return true;
    return false;
}

void IdeEngine::activeModifiedChanged(bool modified)
{
    // Ignores the signal that loading a unit causes, and also ignores changes when no unit exists
    // to hold them.
    if (mLoadingEditor || !mActive) return;
    mActive->modified = modified;
    emit modifiedChanged();
}

ProjectFile* IdeEngine::adoptViewText()
{
    // Acts only with no active unit, a view, and some text in it; an empty editor adopts nothing.
    if (mActive || !mView || mLoadingEditor) return nullptr;
    const QString text = mView->unitText();
    if (text.isEmpty()) return nullptr;
    auto f = std::make_unique<ProjectFile>();
    f->UnitName = nextUnitName();
    // Typed text has no file suffix to tell its language, so the engine's default is used.
    f->language = mEngine.DefaultLanguage();
    f->text = text;
    f->modified = true;
    // Markers already set in the editor become the new unit's breakpoints.
    f->breakpoints = mView->markedBreakpoints();
    ProjectFile* raw = f.get();
    mFiles.push_back(std::move(f));
    if (!mMain) mMain = raw;
    // Assigned directly rather than through setActiveFile, so the view is not reloaded over the
    // text being typed.
    mActive = raw;
    mWatchLanguage = raw->language;
    // The new unit exists only in memory, so it is flagged modified both in the view and in the
    // file record.
    mView->setUnitModified(true);
    emit activeFileChanged();
    emit modifiedChanged();
    return raw;
}

void IdeEngine::markActiveModified()
{
    if (!mActive) return;
    mActive->modified = true;
    if (mView) mView->setUnitModified(true);
    emit modifiedChanged();
}

// {===== Files

void IdeEngine::failFile(const QString& message)
{
    // mLastError keeps the message for callers that test it after a false return; fileError lets
    // the window show it.
    mLastError = message;
    emit fileError(message);
}

// Returns the file's folder with a trailing separator in native form, relative to mBasePath when
// it lies inside it. With base "/p/", "/p/src/a.psc" gives "src/" and "/q/a.psc" gives "/q/"; the
// prefix test is case-sensitive.
QString IdeEngine::relativeFolder(const QString& filePath) const
{
    const QString folder = withSeparator(QDir::cleanPath(QFileInfo(filePath).absolutePath()) + u'/');
    const QString base = mBasePath.isEmpty() ? QString() : withSeparator(QDir::cleanPath(QFileInfo(mBasePath).absoluteFilePath()) + u'/');
    if (!base.isEmpty() && folder.startsWith(base)) return QDir::toNativeSeparators(folder.mid(base.size()));
    return QDir::toNativeSeparators(folder);
}

void IdeEngine::updateFilePath(ProjectFile* f)
{
    // A unit never saved has no file name and therefore an empty folder caption.
    f->FilePath = f->fileName.isEmpty() ? QString() : relativeFolder(f->fileName);
}

bool IdeEngine::openProject(const QString& path)
{
    // Cleared first so that a successful open leaves no earlier message behind.
    mLastError.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        failFile(QStringLiteral("Cannot open project \"%1\". %2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = file.readAll();
    ProjectListing listing;
    QString error;
    if (!readProjectListing(bytes, listing, error)) {
        failFile(QStringLiteral("Project \"%1\": %2").arg(path, error));
        return false;
    }
    // Read every unit first: a project with a missing or unreadable unit leaves the
    // open project as it was.
    const QDir folder = QFileInfo(path).absoluteDir();
    std::vector<std::unique_ptr<ProjectFile>> files;
    for (const QString& stored : listing.units) {
        // Stored unit paths are taken relative to the project file's folder and may use native
        // separators.
        const QString unitPath = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(stored)));
        const auto language = ProjectFile::languageForPath(unitPath);
        if (!language) {
            failFile(QStringLiteral("Project \"%1\": \"%2\" is not a unit file (.psc or .bsc)").arg(path, stored));
            return false;
        }
        auto f = std::make_unique<ProjectFile>();
        f->fileName = unitPath;
        // The unit name is the file name without its last suffix, so "Main.psc" becomes unit Main.
        f->UnitName = QFileInfo(unitPath).completeBaseName();
        f->language = *language;
        // Unit names must be unique without regard to case, because fileForUnit looks units up
        // that way.
        for (const auto& other : files)
            if (other->UnitName.compare(f->UnitName, Qt::CaseInsensitive) == 0) {
                failFile(QStringLiteral("Project \"%1\": two units are named %2").arg(path, f->UnitName));
                return false;
            }
        if (!readUnitText(unitPath, f->text, f->encoding, error)) {
            failFile(QStringLiteral("Project \"%1\": %2").arg(path, error));
            return false;
        }
        // Forms are matched to units by position; a missing entry or an empty string means the
        // unit has no form.
        const QString storedForm = listing.forms.value(qsizetype(files.size()));
        if (!storedForm.isEmpty()) {
            const QString formPath = QDir::cleanPath(folder.absoluteFilePath(QDir::fromNativeSeparators(storedForm)));
            tw::forms::Component design;
            if (!readFormFile(formPath, design, error)) {
                failFile(QStringLiteral("Project \"%1\": %2").arg(path, error));
                return false;
            }
            for (const auto& other : files)
                if (other->form && other->form->name.compare(design.name, Qt::CaseInsensitive) == 0) {
                    failFile(QStringLiteral("Project \"%1\": two forms are named %2").arg(path, design.name));
                    return false;
                }
            f->form = std::move(design);
        }
        files.push_back(std::move(f));
    }
    storeEditorText();
    // Past this point the new units are known to be readable, so the old project is replaced; its
    // breakpoints name old units and are dropped.
    mEngine.debugger().ClearBreakpoints();
    mFiles = std::move(files);
    for (auto& f : mFiles) updateFilePath(f.get());
    // An empty unit list leaves the project without a main or active unit; otherwise the stored
    // main unit is also the one shown.
    mMain = mFiles.empty() ? nullptr : mFiles[size_t(listing.mainIndex)].get();
    mActive = mMain;
    // Kept absolute and cleaned so that later saves and dialog folders do not depend on how the
    // path was typed.
    mProjectFileName = absoluteClean(path);
    loadEditorText();
    setProjectName(listing.name.isEmpty() ? QFileInfo(path).completeBaseName() : listing.name);
    emit activeFileChanged();
    return true;
}

bool IdeEngine::saveProjectAs(const QString& path)
{
    mLastError.clear();
    // The active unit's edits are taken from the view before any unit is written.
    storeEditorText();
    const QString projectPath = absoluteClean(path);
    const QDir folder = QFileInfo(projectPath).absoluteDir();
    // Units never saved go beside the project file under their unit names; an
    // existing file of that name is never overwritten.
    for (auto& f : mFiles) {
        if (f->isSaved()) continue;
        // For example, Pascal unit Unit2 with project "/p/demo.ssproj" goes to Unit2 plus the
        // unit's extension in "/p/".
        const QString unitPath = folder.absoluteFilePath(f->UnitName + f->extension());
        if (QFileInfo::exists(unitPath)) {
            failFile(QStringLiteral("Cannot save unit %1: \"%2\" already exists").arg(f->UnitName, unitPath));
            return false;
        }
        // A failure stops here; units saved so far stay written, and the project file is left
        // untouched.
        if (!saveFileAs(f.get(), unitPath)) return false;
    }
    ProjectListing listing;
    // The name always comes from the project file, replacing any name read from an earlier
    // listing.
    listing.name = QFileInfo(projectPath).completeBaseName();
    for (const auto& f : mFiles) {
        // Paths are stored relative to the project's folder, which is how openProject resolves
        // them.
        listing.units << folder.relativeFilePath(f->fileName);
        listing.forms << (f->form ? folder.relativeFilePath(f->formFileName()) : QString());
    }
    // With no main unit, indexOf gives -1 and index 0 is stored.
    listing.mainIndex = std::max(0, indexOf(mMain));
    QString reason;
    // On failure, mProjectFileName and the project name keep their old values.
    if (!fileio::WriteFileSafely(projectPath, writeProjectListing(listing), &reason)) {
        failFile(QStringLiteral("Cannot write project \"%1\". %2").arg(projectPath, reason));
        return false;
    }
    mProjectFileName = projectPath;
    setProjectName(listing.name);
    return true;
}

ProjectFile* IdeEngine::openUnit(const QString& path)
{
    mLastError.clear();
    // A unit already in the project under the same path is activated instead of being loaded a
    // second time.
    for (const auto& f : mFiles)
        if (f->isSaved() && samePath(f->fileName, path)) {
            setActiveFile(f.get());
            return f.get();
        }
    const auto language = ProjectFile::languageForPath(path);
    if (!language) {
        failFile(QStringLiteral("\"%1\" is not a unit file (.psc or .bsc)").arg(path));
        return nullptr;
    }
    auto f = std::make_unique<ProjectFile>();
    f->fileName = absoluteClean(path);
    f->UnitName = QFileInfo(path).completeBaseName();
    f->language = *language;
    // A clash of unit names, case ignored, refuses the file before it is read.
    if (fileForUnit(f->UnitName)) {
        failFile(QStringLiteral("Cannot open \"%1\": the project already has a unit named %2").arg(path, f->UnitName));
        return nullptr;
    }
    QString error;
    if (!readUnitText(path, f->text, f->encoding, error)) {
        failFile(error);
        return nullptr;
    }
    // A form file beside the unit is its form; a unit opened with its form shows
    // the form first.
    if (QFileInfo::exists(f->formFileName())) {
        tw::forms::Component design;
        if (!readFormFile(f->formFileName(), design, error)) {
            failFile(error);
            return nullptr;
        }
        f->form = std::move(design);
        f->viewMode = ViewMode::vmForm;
    }
    updateFilePath(f.get());
    ProjectFile* raw = f.get();
    mFiles.push_back(std::move(f));
    // The first unit opened into an empty project becomes its main unit.
    if (!mMain) mMain = raw;
    setActiveFile(raw);
    return raw;
}

bool IdeEngine::saveFile(ProjectFile* f)
{
    if (!f) return false;
    // Sets mLastError without sending fileError, leaving it to the caller to ask for a name.
    if (!f->isSaved()) {
        mLastError = QStringLiteral("Unit %1 has never been saved: it needs a file name").arg(f->UnitName);
        return false;
    }
    return saveFileAs(f, f->fileName);
}

bool IdeEngine::saveFileAs(ProjectFile* f, const QString& path)
{
    mLastError.clear();
    if (!f || path.isEmpty()) return false;
    QString target = path;
    // A name without a suffix gets the unit's own extension, so "Calc" is written as Calc with
    // that extension.
    if (QFileInfo(target).suffix().isEmpty()) target += f->extension();
    const auto language = ProjectFile::languageForPath(target);
    // The suffix must give the unit's own language; an unknown suffix gives no language and fails
    // as well.
    if (language != f->language) {
        failFile(QStringLiteral("Cannot save unit %1 as \"%2\": a %3 unit is saved as a %4 file")
                     .arg(f->UnitName, target, f->language == Language::Basic ? QStringLiteral("Basic") : QStringLiteral("Pascal"),
                          f->extension()));
        return false;
    }
    const QString newName = QFileInfo(target).completeBaseName();
    // Taking another unit's name, case ignored, is refused; saving a unit under its own name is
    // allowed.
    if (ProjectFile* other = fileForUnit(newName); other && other != f) {
        failFile(QStringLiteral("Cannot save unit %1 as \"%2\": the project already has a unit named %3")
                     .arg(f->UnitName, target, newName));
        return false;
    }
    // The file gets what the user currently sees in the view, not the last stored copy.
    if (f == mActive) storeEditorText();
    QString error;
    // The form first: a design that cannot be written leaves the unit file as it was.
    if (f->form && !writeFormFile(ProjectFile::formFileNameFor(target), *f->form, error)) {
        failFile(error);
        return false;
    }
    if (!writeUnitText(target, f->text, f->encoding, error)) {
        failFile(error);
        return false;
    }
    // Both flags are cleared only after both files have been written.
    f->formModified = false;
    // The unit's breakpoints stay in its list; the next run hands them to the
    // debugger under the new name.
    const bool renamed = f->UnitName != newName || !samePath(f->fileName, target);
    f->fileName = absoluteClean(target);
    f->UnitName = newName;
    f->modified = false;
    updateFilePath(f);
    if (f == mActive && mView) mView->setUnitModified(false);
    if (renamed && f == mActive) emit activeFileChanged();
    emit modifiedChanged();
    return true;
}

bool IdeEngine::saveActiveFile()
{
    return saveFile(mActive);
}

bool IdeEngine::saveActiveFileAs(const QString& path)
{
    return saveFileAs(mActive, path);
}

bool IdeEngine::saveAll()
{
    mLastError.clear();
    // Stops at the first unit that cannot be saved, including one never saved, and leaves the
    // remaining units unwritten.
    storeEditorText();
    for (auto& f : mFiles)
        if (!saveFile(f.get())) return false;
    if (mProjectFileName.isEmpty()) {
        mLastError = QStringLiteral("The project has never been saved: it needs a file name");
        return false;
    }
    return saveProjectAs(mProjectFileName);
}

void IdeEngine::removeActiveFile()
{
    removeFile(mActive);
}

void IdeEngine::removeFile(ProjectFile* f)
{
    const int index = indexOf(f);
    if (index < 0) return;
    const bool wasActive = f == mActive;
    // Each line the debugger holds under this unit's name is toggled once, which removes it; other
    // units' breakpoints stay.
    if (!f->breakpoints.isEmpty()) {
        // Drop this unit's breakpoints from the debugger, keep the others'.
        for (int line : debuggerLines(f->UnitName)) mEngine.debugger().ToggleBreakpoint(f->UnitName, line);
    }
    if (wasActive) mActive = nullptr;   // its text goes with it
    // Moved out before erasing so the unit stays alive until the method returns, keeping f valid
    // for the comparisons below.
    std::unique_ptr<ProjectFile> gone = std::move(mFiles[size_t(index)]);
    mFiles.erase(mFiles.begin() + index);
    // When the main unit goes, the first remaining unit becomes main.
    if (mMain == f) mMain = mFiles.empty() ? nullptr : mFiles.front().get();
    if (wasActive) {
        // The main unit, if any, takes over the view; the removed unit's unsaved text is not
        // stored anywhere.
        mActive = mMain;
        loadEditorText();
        emit activeFileChanged();
    }
}

// {===== Dialogs

QString IdeEngine::dialogFolder() const
{
    // Dialogs open in the project's folder, otherwise in the saved active unit's folder, otherwise
    // in the base path, which may be empty.
    if (!mProjectFileName.isEmpty()) return QFileInfo(mProjectFileName).absolutePath();
    if (mActive && mActive->isSaved()) return QFileInfo(mActive->fileName).absolutePath();
    return mBasePath;
}

bool IdeEngine::DlgOpenProject()
{
    if (!mDialogs) return false;
    const QString path = mDialogs->openFileName(QStringLiteral("Open Project"), kProjectFilter, dialogFolder());
    if (path.isEmpty()) return false;
    return openProject(path);
}

ProjectFile* IdeEngine::DlgOpenFile()
{
    if (!mDialogs) return nullptr;
    const QString path = mDialogs->openFileName(QStringLiteral("Open Unit"), kUnitFilter, dialogFolder());
    if (path.isEmpty()) return nullptr;
    return openUnit(path);
}

bool IdeEngine::DlgSaveProjectAs()
{
    if (!mDialogs) return false;
    // Suggests the project name with the .ssproj suffix in that folder.
    const QString suggested = QDir(dialogFolder()).filePath(mProjectName + QStringLiteral(".ssproj"));
    QString path = mDialogs->saveFileName(QStringLiteral("Save Project As"), kProjectFilter, suggested);
    if (path.isEmpty()) return false;
    // A name without a suffix gets .ssproj; a name with any other suffix is kept as typed.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".ssproj");
    return saveProjectAs(path);
}

bool IdeEngine::DlgSaveActiveFile()
{
    if (!mActive) return false;
    // A saved unit is written in place without a question; an unsaved one goes through the Save As
    // dialog.
    if (mActive->isSaved()) return saveActiveFile();
    return DlgSaveActiveFileAs();
}

bool IdeEngine::DlgSaveActiveFileAs()
{
    if (!mActive || !mDialogs) return false;
    const QString suggested = mActive->isSaved() ? mActive->fileName
                                                 : QDir(dialogFolder()).filePath(mActive->UnitName + mActive->extension());
    const QString path = mDialogs->saveFileName(QStringLiteral("Save Unit As"), unitFilterFor(mActive->language), suggested);
    if (path.isEmpty()) return false;
    return saveActiveFileAs(path);
}

bool IdeEngine::DlgSaveAll()
{
    if (!mDialogs) return false;
    storeEditorText();
    for (auto& f : mFiles) {
        // Saved units are written in place; each unsaved unit gets its own dialog, and cancelling
        // any one of them stops the whole save.
        if (f->isSaved()) {
            if (!saveFile(f.get())) return false;
            continue;
        }
        const QString suggested = QDir(dialogFolder()).filePath(f->UnitName + f->extension());
        const QString path = mDialogs->saveFileName(QStringLiteral("Save Unit %1 As").arg(f->UnitName),
                                                    unitFilterFor(f->language), suggested);
        if (path.isEmpty() || !saveFileAs(f.get(), path)) return false;
    }
    // A project never saved asks for a name; otherwise its file is rewritten in place.
    if (mProjectFileName.isEmpty()) return DlgSaveProjectAs();
    return saveProjectAs(mProjectFileName);
}

bool IdeEngine::DlgRemoveActiveFile()
{
    if (!mActive || !mDialogs) return false;
    // Nothing is removed unless the user confirms.
    if (!mDialogs->confirm(QStringLiteral("Remove unit %1 from the project?").arg(mActive->UnitName))) return false;
    removeActiveFile();
    return true;
}

bool IdeEngine::DlgAddWatch()
{
    if (!mDialogs) return false;
    const auto expression = mDialogs->watchExpression();
    // A blank answer is refused here as well as in addWatch.
    if (!expression || expression->trimmed().isEmpty()) return false;
    return addWatch(*expression) >= 0;
}

// {===== Run control

bool IdeEngine::isRunning() const
{
    return mEngine.Running();
}

bool IdeEngine::isPaused() const
{
    return mEngine.debugger().state() == DebugState::Paused;
}

bool IdeEngine::RunProject()
{
    // Paused resumes the current run, and Idle compiles and starts a new one.
    switch (mEngine.debugger().state()) {
    case DebugState::Paused: return mEngine.debugger().Run();
    case DebugState::Idle: return start(StartMode::Run);
    default: return false;   // already running or stopping
    }
}

void IdeEngine::DebugPause()
{
    mEngine.debugger().Pause();
}

void IdeEngine::DebugReset()
{
    mEngine.debugger().Reset();
    // The execution marker is cleared at once instead of waiting for the running callback.
    if (mView) mView->markExecutionLine(0);
}

bool IdeEngine::DebugTraceInto()
{
    switch (mEngine.debugger().state()) {
    case DebugState::Paused: return mEngine.debugger().StepInto();
    case DebugState::Idle: return start(StartMode::StepInto);
    default: return false;
    }
}

bool IdeEngine::DebugStepOver()
{
    switch (mEngine.debugger().state()) {
    case DebugState::Paused: return mEngine.debugger().StepOver();
    case DebugState::Idle: return start(StartMode::StepOver);
    default: return false;
    }
}

// Collects the debugger's lines for one unit, case ignored, in ascending order.
QList<int> IdeEngine::debuggerLines(const QString& unitName) const
{
    QList<int> lines;
    for (const Breakpoint& b : mEngine.debugger().BreakPoints())
        if (b.unit.compare(unitName, Qt::CaseInsensitive) == 0) lines << b.line;
    std::sort(lines.begin(), lines.end());
    return lines;
}

int IdeEngine::DebugToggleBreak(int line1)
{
    if (!mActive) return -1;
    // Marker positions moved by editing are read first, so the toggle works on the lines the user
    // sees.
    syncBreakpointsFromEditor();
    // -1 means the caret's line, and lines are 1-based; without a view, -1 is kept and the call
    // fails.
    const int line = line1 == -1 && mView ? mView->unitCaretLine() : line1;
    if (line < 1) return -1;
    int result;
    if (mEngine.Running()) {
        // The running program is the one the breakpoint must stop: the debugger
        // moves the line to the next statement of that program.
        result = mEngine.debugger().ToggleBreakpoint(mActive->UnitName, line);
        // After a successful toggle the unit's list is rebuilt from the debugger, picking up the
        // line the debugger chose.
        if (result >= 0) mActive->breakpoints = debuggerLines(mActive->UnitName);
    } else {
        // Between runs the text may have changed since the last compile: keep the
        // line as placed; the next run moves it.
        const int lineCount = mView && !mLoadingEditor ? mView->unitLineCount() : int(mActive->text.count(u'\n')) + 1;
        // An existing breakpoint is removed and 0 returned; a new one beyond the last line is
        // refused with -1; otherwise the line is added to the sorted list and returned.
        if (mActive->breakpoints.removeOne(line)) {
            result = 0;
        } else if (line > lineCount) {
            result = -1;
        } else {
            mActive->breakpoints << line;
            std::sort(mActive->breakpoints.begin(), mActive->breakpoints.end());
            result = line;
        }
    }
    showBreakpointsOfActive();
    return result;
}

void IdeEngine::ClearBreakpoints()
{
    // Empties both the per-unit lists and the debugger, so no breakpoint returns on the next push.
    for (auto& f : mFiles) f->breakpoints.clear();
    mEngine.debugger().ClearBreakpoints();
    showBreakpointsOfActive();
}

// Rebuilds the debugger's breakpoints from every unit's list before a run, then copies back the
// lines the debugger settled on, so each list matches the compiled program.
void IdeEngine::pushBreakpoints()
{
    Debugger& dbg = mEngine.debugger();
    dbg.ClearBreakpoints();
    for (auto& f : mFiles) {
        for (int line : f->breakpoints) {
            // Two placed lines may move to the same statement: the second toggle
            // would remove the first one's, so it is put back.
            if (dbg.ToggleBreakpoint(f->UnitName, line) == 0) dbg.ToggleBreakpoint(f->UnitName, line);
        }
        f->breakpoints = debuggerLines(f->UnitName);
    }
    showBreakpointsOfActive();
}

bool IdeEngine::compileProject()
{
    // Every unit is compiled together; indexOf tells the engine which one is main, and a missing
    // main is passed as index 0.
    std::vector<SourceUnit> units;
    units.reserve(mFiles.size());
    for (const auto& f : mFiles) {
        units.push_back(SourceUnit{f->UnitName, f->text, f->language});
        // A form unit carries its design: the run builds the form from it, and the
        // unit's code reaches the form and its components by name.
        if (f->form) tw::forms::attachDesign(units.back(), *f->form);
    }
    const int mainIndex = std::max(0, indexOf(mMain));
    if (!mEngine.compile(units, mainIndex)) {
        ScriptFailure failure;
        // Reports the first compile diagnostic; without one, the engine's last error; without
        // that, a generic message.
        if (!mEngine.compileErrors().empty()) {
            const Diagnostic& d = mEngine.compileErrors().front();
            failure = ScriptFailure{d.unitName, d.line, d.column, d.message, QString(), true};
        } else if (mEngine.lastError()) {
            failure = *mEngine.lastError();
        } else {
            failure.message = QStringLiteral("The project could not be compiled");
            failure.compileTime = true;
        }
        reportFailure(failure);
        return false;
    }
    return true;
}

bool IdeEngine::start(StartMode mode)
{
    mLastError.clear();
    storeEditorText();
    if (mView) {
        mView->clearErrorMark();
        mView->markExecutionLine(0);
    }
    // A compile error stops the start before any breakpoint is pushed.
    if (!compileProject()) return false;
    // Pushed after compiling, so that the debugger places them on statements of the program just
    // built.
    pushBreakpoints();
    Debugger& dbg = mEngine.debugger();
    const bool ok = mode == StartMode::Run ? dbg.Run() : mode == StartMode::StepInto ? dbg.StepInto() : dbg.StepOver();
    // The marker is cleared again once the run or step call returns.
    if (mView) mView->markExecutionLine(0);
    if (!ok) {
        ScriptFailure failure;
        if (mEngine.lastError()) failure = *mEngine.lastError();
        else failure.message = QStringLiteral("The script failed");
        reportFailure(failure);
    }
    return ok;
}

void IdeEngine::reportFailure(const ScriptFailure& failure)
{
    mLastError = failure.unitName.isEmpty() || failure.line <= 0
                     ? failure.message
                     : QStringLiteral("%1(%2): %3").arg(failure.unitName).arg(failure.line).arg(failure.message);
    // The failing unit is shown, and its line marked, only when it belongs to the project.
    if (ProjectFile* f = fileForUnit(failure.unitName)) {
        setActiveFile(f);
        if (mView && failure.line > 0) mView->markError(failure.line, failure.column, failure.message);
    }
    emit scriptFailed(failure);
}

void IdeEngine::onPaused()
{
    Debugger& dbg = mEngine.debugger();
    const SourceLocation at = dbg.currentLocation();
    if (ProjectFile* f = fileForUnit(at.unit)) {
        setActiveFile(f);
        showBreakpointsOfActive();
        if (mView) mView->markExecutionLine(at.line);
        // Watches are evaluated in the language of the unit the script stopped in.
        mWatchLanguage = f->language;
    }
    refreshWatches();
    emit paused();
    // The script waits here while the window goes on; Run, a step or Reset change the
    // state and end the loop.
    if (dbg.state() != DebugState::Paused) return;
    QEventLoop loop;
    // The previous loop is saved and restored, so a pause reached while this loop runs nests its
    // own loop and hands mPauseLoop back on return.
    QEventLoop* outer = mPauseLoop;
    mPauseLoop = &loop;
    // Blocks here, processing window events, until OnStateChanged quits the loop when the debugger
    // leaves Paused.
    loop.exec();
    mPauseLoop = outer;
    if (mView) mView->markExecutionLine(0);
}

// {===== Watches

int IdeEngine::watchCount() const
{
    return int(mEngine.debugger().watches().size());
}

const Watch* IdeEngine::watch(int row) const
{
    const auto& list = mEngine.debugger().watches();
    return row >= 0 && row < int(list.size()) ? &list[size_t(row)] : nullptr;
}

void IdeEngine::evaluateWatch(Watch& w)
{
    // A disabled watch gets an empty result; a watch with no language of its own uses
    // mWatchLanguage.
    w.result = w.Enabled ? mEngine.debugger().Evaluate(w.Expression, 0, w.language.value_or(mWatchLanguage)) : WatchResult();
}

int IdeEngine::addWatch(const QString& expression)
{
    // A blank selection or answer is no expression.
    if (expression.trimmed().isEmpty()) return -1;
    Debugger& dbg = mEngine.debugger();
    // Stores the trimmed expression and evaluates it at once only while paused; otherwise the next
    // pause fills in its value.
    const int row = dbg.addWatch(expression.trimmed());
    // The reference is used before anything else changes the list, so it cannot be invalidated.
    Watch& w = dbg.watches()[size_t(row)];
    w.Enabled = true;
    if (isPaused()) evaluateWatch(w);
    emit watchesChanged();
    return row;
}

void IdeEngine::setWatchEnabled(int row, bool enabled)
{
    auto& list = mEngine.debugger().watches();
    if (row < 0 || row >= int(list.size())) return;
    Watch& w = list[size_t(row)];
    if (w.Enabled == enabled) return;
    w.Enabled = enabled;
    if (enabled && isPaused()) evaluateWatch(w);
    emit watchesChanged();
}

void IdeEngine::uncheckAllWatches()
{
    // Sends watchesChanged once for each watch it actually disables.
    for (int row = 0; row < watchCount(); ++row) setWatchEnabled(row, false);
}

void IdeEngine::removeWatch(int row)
{
    auto& list = mEngine.debugger().watches();
    if (row < 0 || row >= int(list.size())) return;
    list.erase(list.begin() + row);
    emit watchesChanged();
}

void IdeEngine::clearWatches()
{
    mEngine.debugger().watches().clear();
    emit watchesChanged();
}

void IdeEngine::refreshWatches()
{
    // Outside a pause the old values are kept and only the signal is sent, leaving mWatchesStale
    // as the running callback set it.
    if (isPaused()) {
        for (Watch& w : mEngine.debugger().watches()) evaluateWatch(w);
        mWatchesStale = false;
    }
    emit watchesChanged();
}

} // namespace tw::ide
