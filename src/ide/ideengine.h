// The IDE engine: the script project (units, main unit, active file, view mode, base
// folder), its files and dialogs, and run control on the script engine's debugger
// (run, pause, reset, steps, breakpoints, watches). It is the model of the script IDE
// and knows no widget: the view of the active unit is reached through UnitView
// (ide/unitview.h), the watch list and the window follow its signals, and questions
// go through IdeDialogs.
#pragma once

#include "engine/debugger.h"
#include "engine/engine.h"
#include "ide/project.h"

#include <QObject>
#include <memory>
#include <vector>

class QEventLoop;

namespace tw::ide {

class IdeDialogs;
class UnitView;

class IdeEngine : public QObject {
    Q_OBJECT
public:
    explicit IdeEngine(tw::script::Engine& engine, QObject* parent = nullptr);
    ~IdeEngine() override;

    // The view that shows the active unit (null: none; the texts stay in the files).
    // It must outlive this engine or be taken away first.
    void setUnitView(UnitView* view);
    UnitView* unitView() const { return mView; }
    void setDialogs(IdeDialogs* dialogs);

    // {===== Project
    QString ProjectName() const { return mProjectName; }
    // The project file's full path; empty until saved or opened.
    QString projectFileName() const { return mProjectFileName; }
    QString BasePath() const { return mBasePath; }
    void setBasePath(const QString& path);
    int fileCount() const { return int(mFiles.size()); }
    ProjectFile* file(int index) const;
    int indexOf(const ProjectFile* file) const;
    ProjectFile* ActiveFile() const { return mActive; }
    void setActiveFile(ProjectFile* file);
    ViewMode viewMode() const;
    void setViewMode(ViewMode mode);
    ProjectFile* mainUnit() const { return mMain; }
    void setMainUnit(ProjectFile* file);

    // Closes every file without saving or asking; clears the base folder; the
    // project is named "Project1".
    void NewProject();
    // The main unit and a first form unit in [language]; the main unit's code shows
    // the form. The main unit becomes the active file.
    ProjectFile* CreateMainUnits(tw::script::Language language);
    // A new unit with a form (UnitN with FormM, the first free numbers) in
    // [language]; it becomes the active file, in form view.
    ProjectFile* NewFormUnit(tw::script::Language language);
    // A new unit named UnitN (the first free N) in [language].
    ProjectFile* NewUnit(tw::script::Language language, bool makeActive = true);

    // {===== Files (false / null on failure, after fileError)
    bool openProject(const QString& path);
    // Units never saved are saved beside the project file under their unit names
    // (refused when such a file exists already).
    bool saveProjectAs(const QString& path);
    // Opens a unit file into the project (or activates it when already open).
    ProjectFile* openUnit(const QString& path);
    bool saveActiveFile();
    bool saveActiveFileAs(const QString& path);
    bool saveFile(ProjectFile* file);
    bool saveFileAs(ProjectFile* file, const QString& path);
    // Saves every unit and then the project; false (nothing asked) when a unit or
    // the project was never saved and so has no name.
    bool saveAll();
    void removeActiveFile();
    void removeFile(ProjectFile* file);

    // {===== Dialogs (false / null when cancelled or failed; cancelling changes nothing)
    bool DlgOpenProject();
    ProjectFile* DlgOpenFile();
    bool DlgSaveProjectAs();
    bool DlgSaveActiveFile();
    bool DlgSaveActiveFileAs();
    bool DlgSaveAll();
    bool DlgRemoveActiveFile();
    bool DlgAddWatch();

    // {===== Run control
    // Idle: compiles every unit (the main unit as the program) and runs it; returns
    // when the run ends, false after a compile or run-time error. Paused: continues.
    // Running: nothing.
    bool RunProject();
    void DebugPause();
    // Halts the script and removes the execution-line marking.
    void DebugReset();
    // Paused: one step. Idle: compiles and starts the main unit paused.
    bool DebugTraceInto();
    bool DebugStepOver();
    // Toggles a breakpoint on [line1] of the active unit (-1: the caret line).
    // Between runs the line is kept as placed (past the last line: refused) and moves
    // to the next statement when a run starts; while a script runs it moves at once.
    // Returns the line where the breakpoint now is, 0 when removed, -1 when refused.
    int DebugToggleBreak(int line1);
    void ClearBreakpoints();
    bool isRunning() const;
    bool isPaused() const;
    tw::script::Debugger& debugger() { return mEngine.debugger(); }
    tw::script::Engine& scripter() { return mEngine; }
    // The message of the last failure (file, compile, run); empty after success.
    QString lastError() const { return mLastError; }
    // The active unit's text as the editor holds it now.
    QString activeText() const;

    // {===== Forms
    // The designer hands back [file]'s form after every edit; [modified] says whether
    // it differs from what was read or saved (an undo may bring it back).
    void setFormDesign(ProjectFile* file, const tw::forms::Component& design, bool modified);

    // {===== Unsaved changes
    // True when [file] has changes not yet saved (for the active unit, as its view
    // says now).
    bool isModified(const ProjectFile* file) const;
    bool anyModified() const;
    // The view tells that the active unit's modified flag changed.
    void activeModifiedChanged(bool modified);
    // Marks the active unit changed (text given to it other than by typing).
    void markActiveModified();
    // Text typed into the view while no unit is active becomes a new main unit in
    // the script engine's default language, unsaved and modified, so that it is
    // never lost; the view keeps the text and caret as they are. Null when a unit is
    // active or the view is empty.
    ProjectFile* adoptViewText();

    // {===== Watches (kept in the debugger's list, in rows)
    int watchCount() const;
    const tw::script::Watch* watch(int row) const;
    // Adds an enabled watch, evaluated at once when the script is paused; a blank
    // expression adds nothing (-1). Returns the row.
    int addWatch(const QString& expression);
    void setWatchEnabled(int row, bool enabled);
    void uncheckAllWatches();
    void removeWatch(int row);
    void clearWatches();
    // Paused: evaluates the enabled watches. Otherwise the values stay as they were.
    void refreshWatches();
    // True once the run that computed the shown values has ended.
    bool watchesStale() const { return mWatchesStale; }
    // The dialect watches are evaluated in: the unit the script stopped in, or else
    // the active unit's.
    tw::script::Language watchLanguage() const { return mWatchLanguage; }
    void setWatchLanguage(tw::script::Language language) { mWatchLanguage = language; }

signals:
    void activeFileChanged();
    void projectNameChanged();
    void viewModeChanged();
    void runningChanged(bool running);
    void scriptFailed(const tw::script::ScriptFailure& failure);
    void fileError(const QString& message);
    // The script stopped at a breakpoint or a step (after the editor shows where).
    void paused();
    void debugStateChanged(tw::script::DebugState state);
    // A unit's modified state changed (typing, designing its form, saving, opening).
    void modifiedChanged();
    // Watches were added, removed, switched, evaluated or went stale.
    void watchesChanged();

private:
    enum class StartMode { Run, StepInto, StepOver };
    bool start(StartMode mode);
    bool compileProject();
    void reportFailure(const tw::script::ScriptFailure& failure);
    void onPaused();
    void evaluateWatch(tw::script::Watch& watch);
    void storeEditorText();
    void loadEditorText();
    void showBreakpointsOfActive();
    void pushBreakpoints();
    void syncBreakpointsFromEditor();
    QList<int> debuggerLines(const QString& unitName) const;
    ProjectFile* fileForUnit(const QString& unitName) const;
    QString relativeFolder(const QString& filePath) const;
    void updateFilePath(ProjectFile* file);
    void setProjectName(const QString& name);
    void failFile(const QString& message);
    QString nextUnitName() const;
    QString nextFormName() const;
    ProjectFile* addFormUnit(tw::script::Language language);
    QString dialogFolder() const;

    tw::script::Engine& mEngine;
    UnitView* mView = nullptr;
    IdeDialogs* mDialogs = nullptr;
    std::vector<std::unique_ptr<ProjectFile>> mFiles;
    ProjectFile* mActive = nullptr;
    ProjectFile* mMain = nullptr;
    QString mProjectName;
    QString mProjectFileName;
    QString mBasePath;
    QString mLastError;
    bool mLoadingEditor = false;
    bool mWatchesStale = false;
    tw::script::Language mWatchLanguage = tw::script::Language::Pascal;
    QEventLoop* mPauseLoop = nullptr;
};

} // namespace tw::ide

Q_DECLARE_METATYPE(tw::script::ScriptFailure)
