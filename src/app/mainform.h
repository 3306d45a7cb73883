// The main window of the workbench: the script IDE (script editor, watch list, IDE
// engine and script engine), the NC pane (the NC test program editor Memo1 and the
// file list), the hidden print buffer, the status bar and the busy indicator, with
// the menus and the toolbar whose commands act on them. The script operations reach
// these objects through the window's WindowOpsHost.
#pragma once

#include "app/settings.h"
#include "app/windowmemory.h"
#include "engine/engine.h"
#include "ide/ideengine.h"
// The window hands out its editor and watch list under their full classes.
#include "ide/scripteditor.h"
#include "ide/watchlist.h"
#include "nc/opshost.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QsciScintilla;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QSplitterHandle;
class QStatusBar;
class QTabBar;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace tw::ide {
class FormDesigner;
class ObjectInspector;
class IdeDialogs;
class ScriptEditor;
class WatchListView;
class WidgetScriptHost;
} // namespace tw::ide

namespace tw::app {

class BusyWheel;
class FindBar;
class FileDialogs;
class FileListView;
class NcEditor;
class TSettingsForm;
class WarningList;
class PlotPage;
class ProgressPanel;
class WindowOpsHost;

// The print buffer's widget: a hidden plain text box that holds the lines scripts
// print. The lines live in a PrintBuffer (what the operations fill); the box shows
// them again whenever a run ends, for anyone who looks at it while debugging.
class PrintMemoBox;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window and every object it owns, then runs FormCreate.
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // {===== The five window operations other parts call
    // The caption from the active file: "Tapewright()" without one, else the file's
    // folder path, its unit name and "(BASIC)" or "(Pascal)".
    void set_title();
    // Replaces the text of the status bar's first panel.
    void display_status(const QString& s);
    // Sets the NC test file label, exactly as passed.
    void display_filename(const QString& filename);
    // True: the busy indicator shows and turns and RunButtonImage hides; false: the
    // other way round.
    void progress_wheel(bool b);
    // Shows the "Code"/"Form" tabs only while the active file has a form and selects
    // the tab of its view mode. Without an active file the tabs are hidden.
    void set_form_tab();

    // {===== Window events
    // The rule that gives the NC pane its room back when the window shrinks while the
    // second splitter stands near the right edge.
    void FormResize();

    // {===== Objects, under the names the rest of the program uses
    tw::script::Engine& IDEScripter1() { return *mScripter; }
    tw::ide::IdeEngine& IDEEngine1() { return *mIdeEngine; }
    tw::ide::ScriptEditor* IDEMemo1() const { return mIdeMemo; }
    tw::ide::WatchListView* IDEWatchListView1() const { return mWatchList; }
    NcEditor* Memo1() const { return mMemo1; }
    FileListView* FileList() const { return mFileList; }
    // The "Plot" page of the NC pane: the toolpath of Memo1's program.
    PlotPage* plotPage() const { return mPlotPage; }
    QPlainTextEdit* PrintMemo() const;
    PrintBuffer& printBuffer();
    QLabel* FilenameDisplayBox() const { return mFilenameDisplayBox; }
    QStatusBar* AdvOfficeStatusBar1() const { return mStatusBar; }
    // The progress of long work on the NC program, in the status bar.
    ProgressPanel* progressPanel() const { return mProgressPanel; }
    // The warnings of the last run under the NC program, and their count in the
    // status bar.
    WarningList* warningList() const { return mWarningList; }
    QLabel* warningCountPanel() const { return mWarningPanel; }
    QString statusText() const;
    BusyWheel* AdvWiiProgressBar1() const { return mBusyWheel; }
    QToolButton* RunButtonImage() const { return mRunButtonImage; }
    QTabBar* AdvOfficeTabSet1() const { return mCodeFormTabs; }
    QTabBar* AdvOfficeTabSet2() const { return mInspectorTabs; }
    QTabBar* TabControl1() const { return mFileTabs; }
    QTabWidget* AdvOfficePager1() const { return mPager; }
    QWidget* EditPanel() const { return mEditPanel; }
    QWidget* RightPanel() const { return mRightPanel; }
    QSplitter* mainSplitter() const { return mMainSplitter; }
    QSplitterHandle* Splitter2() const;
    QToolBar* commandToolBar() const { return mToolBar; }
    // The form designer: surface, palette, selector, inspector.
    tw::ide::FormDesigner* formDesigner() const { return mFormDesigner; }
    WindowOpsHost& opsHost() { return *mOpsHost; }
    FileDialogs& fileDialogs() { return *mFileDialogs; }
    WindowMemory& windowMemory() { return *mWindowMemory; }
    tw::ide::WidgetScriptHost& scriptHost() { return *mScriptHost; }

    // {===== Dialogs and windows created after this one (start-up)
    // The settings dialog; its write failures go to the error report.
    void setSettingsForm(TSettingsForm* form);
    TSettingsForm* settingsForm() const { return mSettingsForm; }
    void setAboutBox(QDialog* box) { mAboutBox = box; }
    void setUtilitiesForm(QDialog* form) { mUtilitiesForm = form; }
    // The questions of the IDE engine and of closing; null restores the real dialogs.
    void setIdeDialogs(tw::ide::IdeDialogs* dialogs);
    tw::ide::IdeDialogs& ideDialogs() const { return *mIdeDialogs; }

    // The help file set at creation: the user files folder and "Tapewright.chm".
    QString helpFile() const { return mHelpFile; }

    // {===== Commands, named after their menu items (and toolbar buttons)
    // Test menu and toolbar.
    void RunScriptClick();
    void RunButtonImageClick();
    void AdvWiiProgressBar1Click();
    void PauseScriptClick();
    void StopScriptClick();
    void StepIntoClick();
    void StepOverClick();
    void ToggleBreakpointClick();
    void ClearAllBreakpointsClick();
    void AddWatchClick();
    void RunCompiledScriptClick();
    // File menu.
    void NewProjectClick();
    void OpenProjectClick();
    void CloseProjectClick();
    void OpenUnitClick();
    void SaveProjectAsClick();
    void SaveFileClick();
    void SaveFileAsClick();
    void SaveAllClick();
    void SaveCompiledFileClick();
    void NewUnitClick();
    void NewFormClick();
    void LoadNCClick();
    void ReloadNCClick();
    void SaveNCClick();
    void SaveNCAsClick();
    void ExitClick();
    // Search menu, in the editor the user worked in last.
    void FindClick();
    void ReplaceClick();
    void FindNextClick();
    void GoToLineClick();
    // The script editor or Memo1, whichever had the keyboard last.
    QsciScintilla* activeEditor() const;
    FindBar* findBar() const { return mFindBar; }
    QLabel* caretPanel() const { return mCaretPanel; }
    // How the last run ended: "Script finished in N s", "Script stopped after N s" or
    // "Script ended by a run-time error after N s"; empty while one runs and after a
    // compile error (no run). The errors themselves go to the first panel.
    QString runStatusText() const;
    // Edit menu.
    void CutClick();
    void CopyClick();
    void PasteClick();
    void SelectAllClick();
    void RemoveUnitClick();
    void DNCUtilitiesClick();
    // Help menu.
    void IndexClick();
    void OperationsReferenceClick();
    void AboutClick();

    // The window's execution hook: lets the window process what is pending.
    void IDEScripter1ExecHook();
    // A drop of text from the script editor onto the watch list.
    void IDEWatchListView1DragDrop(const QString& text);

    // Loads [fileName] into Memo1 as Load NC does after its dialog; a failure goes to
    // the error report and changes nothing.
    bool loadNcTestFile(const QString& fileName);
    // Opens a project (.ssproj) or a unit (.psc, .bsc) as Open Project and Open Unit
    // do after their dialogs. Failures go to the error report.
    bool openScript(const QString& fileName);
    // Opens [fileName] by its type: a project or unit as openScript does, a compiled
    // script (.pcu) is run after the user confirms, any other file is loaded into
    // Memo1 as the NC test file.
    void openFile(const QString& fileName);
    // Loads and runs the compiled script [fileName] as Run Compiled Script does after
    // its dialog.
    void runCompiledFile(const QString& fileName);

    // The NC test file name: the file last loaded or saved by the NC commands or by
    // a script's LoadFile; empty at start.
    QString ncTestFileName() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Reads the Plot page's rule for numbers without a point from the settings file
    // and writes it back when the user changes it.
    void connectPlotSetting();
    void FormCreate();
    void addRecentMenu(QMenu* parent, const QString& caption, WindowMemory::Kind kind);
    void fillRecentMenu(QMenu* menu, WindowMemory::Kind kind);
public:
    // Opens a file of a recent list as its open command does; a file that no longer
    // exists is taken off the list.
    bool openRecent(WindowMemory::Kind kind, const QString& path);
private:
    // The steps of closing; false when the window is to stay open.
    bool FormCloseQuery();
    // Asks Save / Discard / Cancel when a unit of the project has unsaved changes,
    // naming them and what comes next ([before]: "closing the project"). True when the
    // command may go on: nothing unsaved, all saved, or the changes discarded.
    bool askToSaveChanges(const QString& before);
    // Stop Script when a script runs or is paused.
    void stopRunBeforeClosing();
    // Puts the project file and the active unit (when saved) on the recent lists.
    void noteRecentScripts();
    // The window's size, place and splitters, kept for the next start.
    void saveWindowState();
    void restoreWindowState();
    void buildObjects();
    void buildLayout();
    void buildMenus();
    void buildToolBar();
    void connectEngine();
    QAction* addCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                        void (TMainForm::*handler)());
    QAction* addToolCommand(const QString& hint, const QIcon& icon, void (TMainForm::*handler)());
    // Runs [handler] under the error report, named after [context].
    void runCommand(const QString& context, void (TMainForm::*handler)());
    void bindExecHook();
    void copyOptionExplicit();
    bool showSettingsDialog();
    void addWatchFromSelection(const QString& selected);
    void refreshFileTabs();
    // A unit's tab: its name, with " *" while it has unsaved changes.
    QString fileTabText(int index) const;
    void showModifiedMarkers();
    void refreshCompletions();
    void onRunningChanged(bool running);
    void clearRunStatus();
    void showCaretPosition();
    void onScriptFailed(const tw::script::ScriptFailure& failure);
    // The first panel names the error and where it happened; the run panel says the
    // run ended by it.
    void showRunTimeError(const tw::script::ScriptFailure& failure);

    std::unique_ptr<tw::script::Engine> mScripter;
    tw::ide::IdeEngine* mIdeEngine = nullptr;
    std::unique_ptr<tw::ide::IdeDialogs> mOwnIdeDialogs;
    tw::ide::IdeDialogs* mIdeDialogs = nullptr;
    std::unique_ptr<FileDialogs> mFileDialogs;
    std::unique_ptr<WindowOpsHost> mOpsHost;
    std::unique_ptr<WindowMemory> mWindowMemory;
    tw::ide::WidgetScriptHost* mScriptHost = nullptr;

    QToolBar* mToolBar = nullptr;
    QToolBar* mPalette = nullptr;
    tw::ide::FormDesigner* mFormDesigner = nullptr;
    QComboBox* mComponentCombo = nullptr;
    QTabBar* mInspectorTabs = nullptr;
    tw::ide::ObjectInspector* mInspector = nullptr;
    tw::ide::WatchListView* mWatchList = nullptr;
    PrintMemoBox* mPrintMemo = nullptr;
    QWidget* mEditPanel = nullptr;
    QTabBar* mFileTabs = nullptr;
    tw::ide::ScriptEditor* mIdeMemo = nullptr;
    QTabBar* mCodeFormTabs = nullptr;
    QSplitter* mMainSplitter = nullptr;
    QTabWidget* mPager = nullptr;
    QWidget* mRightPanel = nullptr;
    QLabel* mFilenameDisplayBox = nullptr;
    NcEditor* mMemo1 = nullptr;
    FileListView* mFileList = nullptr;
    PlotPage* mPlotPage = nullptr;
    QStatusBar* mStatusBar = nullptr;
    QLabel* mStatusPanel = nullptr;
    QLabel* mWarningPanel = nullptr;
    QLabel* mCaretPanel = nullptr;
    QLabel* mRunPanel = nullptr;
    ProgressPanel* mProgressPanel = nullptr;
    FindBar* mFindBar = nullptr;
    QsciScintilla* mLastEditor = nullptr;
    WarningList* mWarningList = nullptr;
    BusyWheel* mBusyWheel = nullptr;
    QToolButton* mRunButtonImage = nullptr;

    QPointer<TSettingsForm> mSettingsForm;
    QPointer<QDialog> mAboutBox;
    QPointer<QDialog> mUtilitiesForm;
    QString mHelpFile;
    bool mUpdatingFileTabs = false;
    QElapsedTimer mRunClock;
    bool mRunStopped = false;
    double mLastRunSeconds = 0;
    // The NC file that Save NC may overwrite without asking again.
    QString mSaveNcConfirmedFor;
    bool mClosing = false;
};

} // namespace tw::app
