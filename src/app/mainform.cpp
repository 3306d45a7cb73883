#include "app/mainform.h"

#include "app/appdata.h"
#include "app/busywheel.h"
#include "app/dialogs.h"
#include "app/errorreport.h"
#include "app/findbar.h"
#include "forms/formruntime.h"
#include "app/filelist.h"
#include "app/messagebox.h"
#include "app/namedmutex.h"
#include "app/inifile.h"
#include "app/ncfilecommands.h"
#include "app/nceditor.h"
#include "app/plotpage.h"
#include "app/progresspanel.h"
#include "app/settings.h"
#include "fileio/safefile.h"
#include "app/warninglist.h"
#include "nc/bufferops.h"
#include "nc/warninglog.h"
#include "app/windowmemory.h"
#include "app/windowopshost.h"
#include "ide/completions.h"
#include "ide/componentpalette.h"
#include "ide/componentselector.h"
#include "ide/formdesigner.h"
#include "ide/objectinspector.h"
#include "ide/idebinding.h"
#include "ide/idedialogs.h"
#include "ide/scripteditor.h"
#include "ide/watchlist.h"
#include "ide/widgetscripthost.h"
#include "scriptlib/tapewrightops.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <optional>

namespace tw::app {

// {===== The print buffer's widget

class PrintMemoBox : public QPlainTextEdit {
public:
    explicit PrintMemoBox(QWidget* parent)
        : QPlainTextEdit(parent)
    {
        setObjectName(QStringLiteral("PrintMemo"));
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setReadOnly(true);
    }
    PrintBuffer& buffer() { return mBuffer; }
    void showLines() { setPlainText(mBuffer.lines().join(u'\n')); }

private:
    PrintBuffer mBuffer;
};

namespace {

constexpr char kProductName[] = "Tapewright";
// The window's client area at its design size, and the size below which it cannot go.
constexpr int kDesignWidth = 804;
constexpr int kDesignHeight = 417;
constexpr int kMinWidth = 700;
constexpr int kMinHeight = 400;
// The widths of the three columns of the main splitter and its handles.
constexpr int kLeftPanelWidth = 154;
constexpr int kEditPanelWidth = 300;
constexpr int kSplitterWidth = 9;
// The NC pane gets its room back when it is narrower than this (FormResize).
constexpr int kRightPanelMin = 100;
// Add Watch takes a selection of up to this many characters directly.
constexpr int kMaxDirectWatchLength = 29;

// The named lock object held for the life of the process (see NamedMutex); the first
// window creates it, later windows (tests) find it made, and the process lets it go
// when it exits.
void holdProcessMutex()
{
    static NamedMutex mutex(QStringLiteral("TapewrightMutex"));
}

// An icon drawn from a short text, for the buttons whose pictures the style lacks.
QIcon glyphIcon(const QString& glyph, const QColor& colour)
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = p.font();
    f.setPixelSize(glyph.size() > 1 ? 14 : 22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(colour);
    p.drawText(pix.rect(), Qt::AlignCenter, glyph);
    return QIcon(pix);
}

QIcon themeOr(const char* themeName, const QIcon& fallback)
{
    const QIcon icon = QIcon::fromTheme(QString::fromLatin1(themeName));
    return icon.isNull() ? fallback : icon;
}

// Two sheets, one over the other.
QIcon copyIcon()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 5, 14, 17));
    p.drawRect(QRectF(12, 10, 14, 17));
    return QIcon(pix);
}

// A clipboard with a sheet on it.
QIcon pasteIcon()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 60, 30), 1.5));
    p.setBrush(QColor(200, 160, 100));
    p.drawRoundedRect(QRectF(6, 6, 18, 22), 2, 2);
    p.setBrush(QColor(120, 120, 120));
    p.drawRect(QRectF(11, 4, 8, 4));
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(13, 12, 14, 16));
    return QIcon(pix);
}

QIcon breakpointIcon()
{
    QPixmap pix(32, 32);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(200, 30, 30));
    p.setPen(QPen(QColor(120, 0, 0), 1.5));
    p.drawEllipse(QRectF(8, 8, 16, 16));
    return QIcon(pix);
}

} // namespace

// {===== Creation

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainForm"));
    // The operations library must be known before the script engine is made: the
    // engine creates the default instances of the libraries registered so far.
    RegisterTapewrightOps();
    tw::forms::RegisterFormsLibrary();
    mScripter = std::make_unique<tw::script::Engine>();
    // Basic until the settings are read.
    mScripter->setDefaultLanguage(tw::script::Language::Basic);
    mIdeEngine = new tw::ide::IdeEngine(*mScripter, this);
    mIdeEngine->setObjectName(QStringLiteral("IDEEngine1"));
    mScriptHost = new tw::ide::WidgetScriptHost(this, this);
    mScriptHost->setObjectName(QStringLiteral("IDEScripter1Host"));
    mScripter->setHost(mScriptHost);
    mOwnIdeDialogs = std::make_unique<tw::ide::WidgetIdeDialogs>(this);
    mIdeDialogs = mOwnIdeDialogs.get();
    mFileDialogs = std::make_unique<FileDialogs>(this, applicationData().UserFilesFolder);
    mOpsHost = std::make_unique<WindowOpsHost>(*this);
    mWindowMemory = std::make_unique<WindowMemory>(windowMemoryFilePath(applicationData().UserFilesFolder));

    buildObjects();
    buildLayout();
    buildMenus();
    buildToolBar();
    connectEngine();
    FormCreate();
}

TMainForm::~TMainForm()
{
    if (OpsModule::instance().hasHost() && &OpsModule::instance().host() == mOpsHost.get())
        OpsModule::instance().setHost(nullptr);
    // The IDE engine and the watch list refer to the script engine: they go first.
    mWatchList->setIdeEngine(nullptr);
    delete mIdeEngine;
    mIdeEngine = nullptr;
    mScripter->setOnExecHook({});
    mScripter->setHost(nullptr);
}

void TMainForm::buildObjects()
{
    mInspectorTabs = new QTabBar;
    mInspectorTabs->setObjectName(QStringLiteral("AdvOfficeTabSet2"));
    mInspectorTabs->addTab(QStringLiteral("Properties"));
    mInspectorTabs->addTab(QStringLiteral("Events"));
    mInspectorTabs->setExpanding(false);
    mInspectorTabs->setFixedHeight(27);

    mWatchList = new tw::ide::WatchListView;
    mWatchList->setObjectName(QStringLiteral("IDEWatchListView1"));
    mWatchList->setMinimumHeight(60);

    mPrintMemo = new PrintMemoBox(nullptr);

    mFileTabs = new QTabBar;
    mFileTabs->setObjectName(QStringLiteral("TabControl1"));
    mFileTabs->setExpanding(false);
    mFileTabs->setDocumentMode(true);

    mIdeMemo = new tw::ide::ScriptEditor;
    mIdeMemo->setObjectName(QStringLiteral("IDEMemo1"));

    // The form designer: its surface shares the editor's place; the component
    // selector and the inspector stand in the left panel, the palette under the
    // toolbar.
    mFormDesigner = new tw::ide::FormDesigner(*mIdeEngine, *mIdeMemo, this);
    mComponentCombo = mFormDesigner->selector();
    mComponentCombo->setFixedHeight(27);
    mInspector = mFormDesigner->inspector();
    mInspector->setMinimumHeight(60);

    mCodeFormTabs = new QTabBar;
    mCodeFormTabs->setObjectName(QStringLiteral("AdvOfficeTabSet1"));
    mCodeFormTabs->addTab(QStringLiteral("Code"));
    mCodeFormTabs->addTab(QStringLiteral("Form"));
    mCodeFormTabs->setShape(QTabBar::RoundedSouth);
    mCodeFormTabs->setExpanding(false);
    mCodeFormTabs->setFixedHeight(23);

    mFilenameDisplayBox = new QLabel(QStringLiteral("---"));
    mFilenameDisplayBox->setObjectName(QStringLiteral("FilenameDisplayBox"));
    mFilenameDisplayBox->setTextInteractionFlags(Qt::TextSelectableByMouse);

    mMemo1 = new NcEditor;
    mMemo1->setObjectName(QStringLiteral("Memo1"));
    showSampleNcProgram(*mMemo1);

    mFileList = new FileListView;
    mFileList->setObjectName(QStringLiteral("FileList"));

    mBusyWheel = new BusyWheel;
    mBusyWheel->setObjectName(QStringLiteral("AdvWiiProgressBar1"));
    mBusyWheel->setToolTip(QStringLiteral("Run Script"));
    mRunButtonImage = new QToolButton;
    mRunButtonImage->setObjectName(QStringLiteral("RunButtonImage"));
    mRunButtonImage->setToolTip(QStringLiteral("Run Script"));
    mRunButtonImage->setAutoRaise(true);
    mRunButtonImage->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
}

void TMainForm::buildLayout()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);

    // Left: component selector, inspector tabs, inspector and watch list.
    auto* leftPanel = new QWidget;
    leftPanel->setObjectName(QStringLiteral("LeftPanel"));
    auto* left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(mComponentCombo);
    left->addWidget(mInspectorTabs);
    auto* inspectorSplitter = new QSplitter(Qt::Vertical);
    inspectorSplitter->setObjectName(QStringLiteral("Splitter3"));
    inspectorSplitter->setHandleWidth(8);
    inspectorSplitter->setChildrenCollapsible(false);
    inspectorSplitter->addWidget(mInspector);
    inspectorSplitter->addWidget(mWatchList);
    inspectorSplitter->setSizes({115, 200});
    inspectorSplitter->setStretchFactor(0, 0);
    inspectorSplitter->setStretchFactor(1, 1);
    left->addWidget(inspectorSplitter, 1);
    mPrintMemo->setParent(leftPanel);
    mPrintMemo->hide();

    // Middle: the file tabs, the script editor and the "Code"/"Form" tabs.
    mEditPanel = new QWidget;
    mEditPanel->setObjectName(QStringLiteral("EditPanel"));
    auto* edit = new QVBoxLayout(mEditPanel);
    edit->setContentsMargins(0, 0, 0, 0);
    edit->setSpacing(0);
    edit->addWidget(mFileTabs);
    edit->addWidget(mFormDesigner->editorPlace(), 1);
    edit->addWidget(mCodeFormTabs);

    // Right: the pager with the NC code and the file list.
    mRightPanel = new QWidget;
    mRightPanel->setObjectName(QStringLiteral("RightPanel"));
    auto* right = new QVBoxLayout(mRightPanel);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(0);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("FileNameStrip"));
    strip->setFixedHeight(29);
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(6, 0, 6, 0);
    auto* caption = new QLabel(QStringLiteral("NC Test File:"));
    caption->setObjectName(QStringLiteral("Label1"));
    stripLayout->addWidget(caption);
    stripLayout->addWidget(mFilenameDisplayBox, 1);
    right->addWidget(strip);
    right->addWidget(mMemo1, 1);
    mWarningList = new WarningList;
    right->addWidget(mWarningList);
    connect(mWarningList, &WarningList::lineActivated, this, [this](int line) {
        if (line <= mMemo1->lineCount()) {
            tw::GotoLine(*mMemo1, line);
            mMemo1->setFocus();
        }
    });
    mRightPanel->setMinimumWidth(0);
    mMemo1->setMinimumWidth(0);

    mPager = new QTabWidget;
    mPager->setObjectName(QStringLiteral("AdvOfficePager1"));
    mPager->addTab(mRightPanel, QStringLiteral("NC Code"));
    auto* listPage = new QWidget;
    listPage->setObjectName(QStringLiteral("FileListPage"));
    auto* listLayout = new QVBoxLayout(listPage);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(mFileList);
    mPager->addTab(listPage, QStringLiteral("File List"));
    // The print buffer of the last run, read-only.
    mPager->addTab(mPrintMemo, QStringLiteral("Print"));
    mPlotPage = new PlotPage(mMemo1);
    mPager->addTab(mPlotPage, QStringLiteral("&Plot"));   // Alt+P
    connectPlotSetting();
    mPager->setCurrentIndex(0);
    // The pane may be squeezed below the width its tabs ask for (see FormResize).
    mPager->setMinimumWidth(1);

    mMainSplitter = new QSplitter(Qt::Horizontal);
    mMainSplitter->setObjectName(QStringLiteral("MainSplitter"));
    mMainSplitter->setHandleWidth(kSplitterWidth);
    mMainSplitter->setChildrenCollapsible(false);
    mMainSplitter->addWidget(leftPanel);
    mMainSplitter->addWidget(mEditPanel);
    mMainSplitter->addWidget(mPager);
    // The script editor takes what the window gains or loses; the panel on the left
    // and the NC pane keep their widths. The design sizes below are the layout of the
    // first start.
    mMainSplitter->setStretchFactor(0, 0);
    mMainSplitter->setStretchFactor(1, 1);
    mMainSplitter->setStretchFactor(2, 0);
    mMainSplitter->handle(1)->setObjectName(QStringLiteral("Splitter1"));
    mMainSplitter->handle(2)->setObjectName(QStringLiteral("Splitter2"));
    // The find bar opens under the editors.
    auto* central = new QWidget;
    central->setObjectName(QStringLiteral("CentralPanel"));
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    centralLayout->addWidget(mMainSplitter, 1);
    mFindBar = new FindBar;
    centralLayout->addWidget(mFindBar);
    setCentralWidget(central);

    mStatusBar = new QStatusBar;
    mStatusBar->setObjectName(QStringLiteral("AdvOfficeStatusBar1"));
    mStatusBar->setFixedHeight(23);
    mStatusPanel = new QLabel;
    mStatusPanel->setObjectName(QStringLiteral("StatusPanel0"));
    mStatusPanel->setFixedWidth(500);
    mStatusBar->addWidget(mStatusPanel);
    mWarningPanel = new QLabel;
    mWarningPanel->setObjectName(QStringLiteral("WarningCountPanel"));
    mStatusBar->addWidget(mWarningPanel, 1);
    // Loading, saving and range operations that take a while, in the status text's
    // place while they show.
    mProgressPanel = new ProgressPanel;
    mStatusBar->insertWidget(0, mProgressPanel);
    mProgressPanel->setStandIn(mStatusPanel);
    mMemo1->setProgress(mProgressPanel);
    // How the last run ended (finished, stopped), beside what scripts report.
    mRunPanel = new QLabel;
    mRunPanel->setObjectName(QStringLiteral("RunPanel"));
    mStatusBar->addPermanentWidget(mRunPanel);
    // Line and column of the caret in the editor the user works in.
    mCaretPanel = new QLabel;
    mCaretPanel->setObjectName(QStringLiteral("CaretPanel"));
    mCaretPanel->setMinimumWidth(110);
    mStatusBar->addPermanentWidget(mCaretPanel);
    setStatusBar(mStatusBar);

    setMinimumSize(kMinWidth, kMinHeight);
    const int menuHeight = menuBar()->sizeHint().height();
    resize(kDesignWidth, kDesignHeight + menuHeight);
    mMainSplitter->setSizes({kLeftPanelWidth, kEditPanelWidth, kDesignWidth - kLeftPanelWidth - kEditPanelWidth - 2 * kSplitterWidth});
    if (QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

QAction* TMainForm::addCommand(QMenu* menu, const QString& caption, const QKeySequence& shortcut,
                               void (TMainForm::*handler)())
{
    QAction* action = menu->addAction(caption);
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    if (handler)
        connect(action, &QAction::triggered, this, [this, caption, handler] { runCommand(caption, handler); });
    return action;
}

void TMainForm::addRecentMenu(QMenu* parent, const QString& caption, WindowMemory::Kind kind)
{
    QMenu* menu = parent->addMenu(caption);
    menu->setObjectName(caption);
    // Filled each time it opens, so it always shows the memory as it is.
    connect(menu, &QMenu::aboutToShow, this, [this, menu, kind] { fillRecentMenu(menu, kind); });
    fillRecentMenu(menu, kind);
}

void TMainForm::fillRecentMenu(QMenu* menu, WindowMemory::Kind kind)
{
    menu->clear();
    const QStringList files = mWindowMemory->recent(kind);
    menu->setEnabled(!files.isEmpty());
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files.at(i);
        QAction* a = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QDir::toNativeSeparators(path)));
        a->setData(path);
        connect(a, &QAction::triggered, this, [this, path, kind] {
            guarded(QStringLiteral("Open Recent"), [&] { openRecent(kind, path); });
        });
    }
}

bool TMainForm::openRecent(WindowMemory::Kind kind, const QString& path)
{
    if (!QFileInfo::exists(path)) {
        mWindowMemory->forget(kind, path);
        display_status(QStringLiteral("\"%1\" no longer exists; it is taken off the list").arg(path));
        return false;
    }
    if (kind == WindowMemory::Kind::NcFile)
        return loadNcTestFile(path);
    if (kind == WindowMemory::Kind::Project && !askToSaveChanges(QStringLiteral("opening another project")))
        return false;
    return openScript(path);
}

void TMainForm::buildMenus()
{
    // Alt with the underlined letter opens a menu.
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("File1"));
    addCommand(file, QStringLiteral("New Project"), {}, &TMainForm::NewProjectClick);
    addCommand(file, QStringLiteral("Open Project"), {}, &TMainForm::OpenProjectClick);
    addCommand(file, QStringLiteral("Close Project"), {}, &TMainForm::CloseProjectClick);
    addCommand(file, QStringLiteral("Open Unit"), {}, &TMainForm::OpenUnitClick);
    file->addSeparator();
    addCommand(file, QStringLiteral("SaveProjectAs"), {}, &TMainForm::SaveProjectAsClick);
    addCommand(file, QStringLiteral("Save File"), QKeySequence(QStringLiteral("Ctrl+S")), &TMainForm::SaveFileClick);
    addCommand(file, QStringLiteral("Save File As"), {}, &TMainForm::SaveFileAsClick);
    addCommand(file, QStringLiteral("Save All"), {}, &TMainForm::SaveAllClick);
    addCommand(file, QStringLiteral("Save Compiled File"), {}, &TMainForm::SaveCompiledFileClick);
    file->addSeparator();
    addCommand(file, QStringLiteral("New Unit"), {}, &TMainForm::NewUnitClick);
    addCommand(file, QStringLiteral("New Form"), {}, &TMainForm::NewFormClick);
    file->addSeparator();
    addCommand(file, QStringLiteral("Load NC"), {}, &TMainForm::LoadNCClick);
    addCommand(file, QStringLiteral("Reload NC"), QKeySequence(QStringLiteral("Ctrl+F6")), &TMainForm::ReloadNCClick);
    addCommand(file, QStringLiteral("Save NC"), {}, &TMainForm::SaveNCClick);
    addCommand(file, QStringLiteral("Save NC As"), {}, &TMainForm::SaveNCAsClick);
    file->addSeparator();
    addRecentMenu(file, QStringLiteral("Recent Projects"), WindowMemory::Kind::Project);
    addRecentMenu(file, QStringLiteral("Recent Units"), WindowMemory::Kind::Unit);
    addRecentMenu(file, QStringLiteral("Recent NC Files"), WindowMemory::Kind::NcFile);
    file->addSeparator();
    addCommand(file, QStringLiteral("Exit"), {}, &TMainForm::ExitClick);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("Edit1"));
    addCommand(edit, QStringLiteral("Cut"), {}, &TMainForm::CutClick);
    addCommand(edit, QStringLiteral("Copy"), {}, &TMainForm::CopyClick);
    addCommand(edit, QStringLiteral("Paste"), {}, &TMainForm::PasteClick);
    addCommand(edit, QStringLiteral("Select All"), {}, &TMainForm::SelectAllClick);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("Remove Unit"), {}, &TMainForm::RemoveUnitClick);
    edit->addSeparator();
    addCommand(edit, QStringLiteral("DNC Utilities"), {}, &TMainForm::DNCUtilitiesClick);

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    search->setObjectName(QStringLiteral("Search1"));
    addCommand(search, QStringLiteral("Find"), QKeySequence(QStringLiteral("Ctrl+F")), &TMainForm::FindClick);
    addCommand(search, QStringLiteral("Replace"), QKeySequence(QStringLiteral("Ctrl+H")), &TMainForm::ReplaceClick);
    addCommand(search, QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3), &TMainForm::FindNextClick);
    addCommand(search, QStringLiteral("Go to Line"), QKeySequence(QStringLiteral("Ctrl+G")), &TMainForm::GoToLineClick);

    QMenu* test = menuBar()->addMenu(QStringLiteral("&Test"));
    test->setObjectName(QStringLiteral("Test1"));
    addCommand(test, QStringLiteral("Run Script"), QKeySequence(Qt::Key_F9), &TMainForm::RunScriptClick);
    addCommand(test, QStringLiteral("Pause Script"), {}, &TMainForm::PauseScriptClick);
    addCommand(test, QStringLiteral("Stop Script"), QKeySequence(QStringLiteral("Ctrl+F2")), &TMainForm::StopScriptClick);
    test->addSeparator();
    addCommand(test, QStringLiteral("Step Into"), QKeySequence(Qt::Key_F7), &TMainForm::StepIntoClick);
    addCommand(test, QStringLiteral("Step Over"), QKeySequence(Qt::Key_F8), &TMainForm::StepOverClick);
    addCommand(test, QStringLiteral("ToggleBreakpoint"), {}, &TMainForm::ToggleBreakpointClick);
    addCommand(test, QStringLiteral("Clear All Breakpoints"), QKeySequence(Qt::Key_F10), &TMainForm::ClearAllBreakpointsClick);
    addCommand(test, QStringLiteral("Add Watch"), QKeySequence(QStringLiteral("Ctrl+F9")), &TMainForm::AddWatchClick);
    test->addSeparator();
    addCommand(test, QStringLiteral("Run Compiled Script"), {}, &TMainForm::RunCompiledScriptClick);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("Help1"));
    addCommand(help, QStringLiteral("Index"), QKeySequence(Qt::Key_F1), &TMainForm::IndexClick);
    addCommand(help, QStringLiteral("Operations Reference"), {}, &TMainForm::OperationsReferenceClick);
    addCommand(help, QStringLiteral("About..."), {}, &TMainForm::AboutClick);
}

QAction* TMainForm::addToolCommand(const QString& hint, const QIcon& icon, void (TMainForm::*handler)())
{
    QAction* action = mToolBar->addAction(icon, hint);
    action->setToolTip(hint);
    if (handler)
        connect(action, &QAction::triggered, this, [this, hint, handler] { runCommand(hint, handler); });
    return action;
}

void TMainForm::buildToolBar()
{
    mToolBar = new QToolBar(QStringLiteral("Commands"));
    mToolBar->setObjectName(QStringLiteral("AdvToolBar1"));
    mToolBar->setMovable(false);
    mToolBar->setFloatable(false);
    mToolBar->setIconSize(QSize(24, 24));
    mToolBar->setFixedHeight(53);
    addToolBar(Qt::TopToolBarArea, mToolBar);

    QStyle* st = style();
    addToolCommand(QStringLiteral("Open Project"), st->standardIcon(QStyle::SP_DialogOpenButton), &TMainForm::OpenProjectClick);
    addToolCommand(QStringLiteral("New Project"), st->standardIcon(QStyle::SP_FileDialogNewFolder), &TMainForm::NewProjectClick);
    addToolCommand(QStringLiteral("Save All"), st->standardIcon(QStyle::SP_DialogSaveButton), &TMainForm::SaveAllClick);
    mToolBar->addSeparator();
    addToolCommand(QStringLiteral("New Unit"), st->standardIcon(QStyle::SP_FileIcon), &TMainForm::NewUnitClick);
    addToolCommand(QStringLiteral("New Form"), st->standardIcon(QStyle::SP_FileDialogDetailedView), &TMainForm::NewFormClick);
    addToolCommand(QStringLiteral("Open Unit"), st->standardIcon(QStyle::SP_DirOpenIcon), &TMainForm::OpenUnitClick);
    addToolCommand(QStringLiteral("Save File"), st->standardIcon(QStyle::SP_DriveFDIcon), &TMainForm::SaveFileClick);
    mToolBar->addSeparator();
    addToolCommand(QStringLiteral("Cut"), themeOr("edit-cut", glyphIcon(QStringLiteral("\u2702"), QColor(60, 60, 60))), &TMainForm::CutClick);
    addToolCommand(QStringLiteral("Copy"), themeOr("edit-copy", copyIcon()), &TMainForm::CopyClick);
    addToolCommand(QStringLiteral("Paste"), themeOr("edit-paste", pasteIcon()), &TMainForm::PasteClick);
    mToolBar->addSeparator();

    // The run button and the busy indicator share one place: one of them shows.
    auto* runPlace = new QWidget;
    runPlace->setObjectName(QStringLiteral("RunPlace"));
    auto* runLayout = new QHBoxLayout(runPlace);
    runLayout->setContentsMargins(0, 0, 0, 0);
    runLayout->addWidget(mRunButtonImage);
    runLayout->addWidget(mBusyWheel);
    mRunButtonImage->setIconSize(mToolBar->iconSize());
    QAction* runPlaceAction = mToolBar->addWidget(runPlace);
    runPlaceAction->setToolTip(QStringLiteral("Run Script"));
    connect(mRunButtonImage, &QToolButton::clicked, this, [this] { runCommand(QStringLiteral("Run Script"), &TMainForm::RunButtonImageClick); });
    connect(mBusyWheel, &BusyWheel::clicked, this, [this] { runCommand(QStringLiteral("Run Script"), &TMainForm::AdvWiiProgressBar1Click); });

    addToolCommand(QStringLiteral("Pause Script"), st->standardIcon(QStyle::SP_MediaPause), &TMainForm::PauseScriptClick);
    addToolCommand(QStringLiteral("Reset Script"), st->standardIcon(QStyle::SP_MediaStop), &TMainForm::StopScriptClick);
    mToolBar->addSeparator();
    QAction* stepOver = addToolCommand(QStringLiteral("Step Over"), st->standardIcon(QStyle::SP_MediaSeekForward), &TMainForm::StepOverClick);
    if (auto* button = qobject_cast<QToolButton*>(mToolBar->widgetForAction(stepOver)))
        button->setAutoRepeat(true);
    addToolCommand(QStringLiteral("Step Into"), st->standardIcon(QStyle::SP_ArrowDown), &TMainForm::StepIntoClick);
    mToolBar->addSeparator();
    addToolCommand(QStringLiteral("Toggle Breakpoint"), breakpointIcon(), &TMainForm::ToggleBreakpointClick);
    addToolCommand(QStringLiteral("Add Watch"), glyphIcon(QStringLiteral("W+"), QColor(30, 90, 170)), &TMainForm::AddWatchClick);
    addToolCommand(QStringLiteral("Load NC"), glyphIcon(QStringLiteral("NC"), QColor(20, 120, 60)), &TMainForm::LoadNCClick);

    // The component palette of the form designer sits under the toolbar.
    addToolBarBreak(Qt::TopToolBarArea);
    mPalette = new QToolBar(QStringLiteral("Components"));
    mPalette->setObjectName(QStringLiteral("IDEPaletteToolbar1"));
    mPalette->setMovable(false);
    mPalette->setFloatable(false);
    mPalette->setIconSize(QSize(29, 29));
    mPalette->setFixedHeight(56);
    mPalette->addWidget(mFormDesigner->palette());
    addToolBar(Qt::TopToolBarArea, mPalette);
}

void TMainForm::connectEngine()
{
    tw::ide::bindEditor(*mIdeEngine, *mIdeMemo);
    tw::ide::bindWatchList(*mIdeEngine, *mWatchList, mIdeMemo);
    mIdeEngine->setDialogs(mIdeDialogs);

    connect(mIdeEngine, &tw::ide::IdeEngine::activeFileChanged, this, [this] {
        set_title();
        // Another file may have a form, or none: the "Code"/"Form" tabs follow it.
        set_form_tab();
        refreshFileTabs();
        refreshCompletions();
    });
    connect(mIdeEngine, &tw::ide::IdeEngine::projectNameChanged, this, [this] {
        set_title();
        refreshFileTabs();
    });
    connect(mIdeEngine, &tw::ide::IdeEngine::viewModeChanged, this, [this] { set_form_tab(); });
    connect(mIdeEngine, &tw::ide::IdeEngine::modifiedChanged, this, [this] { showModifiedMarkers(); });
    connect(mIdeEngine, &tw::ide::IdeEngine::runningChanged, this, [this](bool running) { onRunningChanged(running); });
    connect(mIdeEngine, &tw::ide::IdeEngine::scriptFailed, this,
            [this](const tw::script::ScriptFailure& failure) { onScriptFailed(failure); });
    connect(mFormDesigner, &tw::ide::FormDesigner::editRefused, this, [this](const QString& message) { display_status(message); });
    connect(mIdeEngine, &tw::ide::IdeEngine::fileError, this,
            [](const QString& message) { ErrorReport::report(QString(), message); });

    connect(mCodeFormTabs, &QTabBar::currentChanged, this, [this](int index) {
        // Without an active file there is no view mode to switch.
        if (mIdeEngine->ActiveFile()) {
            if (index == 0)
                mIdeEngine->setViewMode(tw::ide::ViewMode::vmUnit);
            else if (index == 1)
                mIdeEngine->setViewMode(tw::ide::ViewMode::vmForm);
        }
        set_title();
    });
    connect(mInspectorTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index == 0)
            mInspector->setMode(tw::ide::ObjectInspector::Mode::imProperties);
        else if (index == 1)
            mInspector->setMode(tw::ide::ObjectInspector::Mode::imEvents);
    });
    connect(mFileTabs, &QTabBar::currentChanged, this, [this](int index) {
        if (mUpdatingFileTabs || index < 0 || index >= mIdeEngine->fileCount())
            return;
        mIdeEngine->setActiveFile(mIdeEngine->file(index));
    });
    // The Search menu and the caret panel follow the editor the user works in.
    mLastEditor = mIdeMemo;
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        for (QWidget* w = now; w; w = w->parentWidget()) {
            if (w == mIdeMemo || w == mMemo1) {
                mLastEditor = static_cast<QsciScintilla*>(w);
                showCaretPosition();
                return;
            }
        }
    });
    for (QsciScintilla* editor : {static_cast<QsciScintilla*>(mIdeMemo), static_cast<QsciScintilla*>(mMemo1)})
        connect(editor, &QsciScintilla::cursorPositionChanged, this, [this, editor](int, int) {
            if (editor == activeEditor())
                showCaretPosition();
        });
    connect(mIdeMemo, &tw::ide::ScriptEditor::breakpointMarginClicked, this, [this](int line1) {
        guarded(QStringLiteral("ToggleBreakpoint"), [&] { mIdeEngine->DebugToggleBreak(line1); });
    });
    connect(mWatchList, &tw::ide::WatchListView::textDropped, this, [this](const QString& text) {
        guarded(QStringLiteral("Add Watch"), [&] { IDEWatchListView1DragDrop(text); });
    });
    connect(mScriptHost, &tw::ide::WidgetScriptHost::textWritten, this, [this](const QString& text) {
        // Write and WriteLn have no pane of their own: their last line shows on the
        // status bar.
        QString line = text;
        while (line.endsWith(u'\n') || line.endsWith(u'\r'))
            line.chop(1);
        display_status(line.section(u'\n', -1));
    });
}

void TMainForm::FormCreate()
{
    // 1. The named lock object, held open while the process lives.
    holdProcessMutex();
    // 2. The script operations reach this window from now on.
    OpsModule::instance().setHost(mOpsHost.get());
    // 3. The print buffer has its own read-only page beside the NC program.
    // 4. Projects start in the user files folder.
    const QString userFiles = applicationData().UserFilesFolder;
    mIdeEngine->setBasePath(userFiles);
    // 5. The help file.
    mHelpFile = userFiles + QStringLiteral("Tapewright") + QStringLiteral(".chm");
    // 6. The VBScript function library is part of the engine's Basic dialect: every
    //    Basic unit sees its routines without naming it, so nothing is added here.
    // 7. The watch list's expression column.
    mWatchList->setColumnWidth(0, 90);
    // 8. Option Explicit off until the settings say otherwise.
    mScripter->setOptionExplicit(false);

    // The execution hook is bound once here as well as by the run commands, so that a
    // script started by a step also keeps the window responsive.
    bindExecHook();
    progress_wheel(false);
    set_form_tab();
    set_title();
    refreshCompletions();
    restoreWindowState();
}

void TMainForm::restoreWindowState()
{
    // The first start keeps the design layout.
    if (!mWindowMemory->geometry().isEmpty())
        restoreGeometry(mWindowMemory->geometry());
    for (QSplitter* splitter : findChildren<QSplitter*>()) {
        const QList<int> sizes = mWindowMemory->splitterSizes(splitter->objectName());
        if (sizes.size() == splitter->count())
            splitter->setSizes(sizes);
    }
}

void TMainForm::saveWindowState()
{
    mWindowMemory->setGeometry(saveGeometry());
    for (QSplitter* splitter : findChildren<QSplitter*>())
        if (!splitter->objectName().isEmpty())
            mWindowMemory->setSplitterSizes(splitter->objectName(), splitter->sizes());
}

void TMainForm::setIdeDialogs(tw::ide::IdeDialogs* dialogs)
{
    mIdeDialogs = dialogs ? dialogs : mOwnIdeDialogs.get();
    mIdeEngine->setDialogs(mIdeDialogs);
}

// {===== The five window operations

void TMainForm::set_title()
{
    const tw::ide::ProjectFile* file = mIdeEngine->ActiveFile();
    if (!file) {
        setWindowTitle(QStringLiteral("%1()").arg(QLatin1String(kProductName)));
        return;
    }
    const QString language = file->scriptClassName().contains(QStringLiteral("Basic"), Qt::CaseSensitive)
        ? QStringLiteral("BASIC") : QStringLiteral("Pascal");
    // A leading "*" says that the project has unsaved changes.
    const QString changed = mIdeEngine->anyModified() ? QStringLiteral("*") : QString();
    setWindowTitle(changed + file->FilePath + file->UnitName + u'(' + language + u')');
}

void TMainForm::display_status(const QString& s) { mStatusPanel->setText(s); }

QString TMainForm::statusText() const { return mStatusPanel->text(); }

QString TMainForm::runStatusText() const { return mRunPanel->text(); }

void TMainForm::display_filename(const QString& filename) { mFilenameDisplayBox->setText(filename); }

void TMainForm::progress_wheel(bool b)
{
    mBusyWheel->setVisible(b);
    mBusyWheel->setEnabled(b);
    mRunButtonImage->setVisible(!b);
}

void TMainForm::set_form_tab()
{
    tw::ide::ProjectFile* file = mIdeEngine->ActiveFile();
    if (!file) {
        // No file, no view to choose: the tabs stay hidden.
        mCodeFormTabs->setVisible(false);
        return;
    }
    // Whether the file has a form is asked with the file in form view; the view mode
    // the user had is restored afterwards. The engine's view-mode signal would bring
    // us back here, so it is held while we look.
    const tw::ide::ViewMode remembered = mIdeEngine->viewMode();
    bool hasForm = false;
    {
        const QSignalBlocker block(mIdeEngine);
        mIdeEngine->setViewMode(tw::ide::ViewMode::vmForm);
        hasForm = file->IsForm();
        if (!hasForm)
            mIdeEngine->setViewMode(tw::ide::ViewMode::vmUnit);
        mIdeEngine->setViewMode(remembered);
    }
    mCodeFormTabs->setVisible(hasForm);
    const QSignalBlocker blockTabs(mCodeFormTabs);
    mCodeFormTabs->setCurrentIndex(mIdeEngine->viewMode() == tw::ide::ViewMode::vmForm ? 1 : 0);
}

// {===== Window events

QSplitterHandle* TMainForm::Splitter2() const { return mMainSplitter->handle(2); }

void TMainForm::FormResize()
{
    const int outerWidth = frameGeometry().width();
    const int splitter2Left = Splitter2()->mapTo(this, QPoint(0, 0)).x();
    if (mRightPanel->width() < kRightPanelMin && splitter2Left > outerWidth - kRightPanelMin) {
        QList<int> sizes = mMainSplitter->sizes();
        const int total = sizes.value(0) + sizes.value(1) + sizes.value(2);
        const int editWidth = std::max(0, outerWidth - 300);
        // The pane gets what is left beside the left panel and the editor panel, at
        // least its 100 pixels; the splitter shares out any shortfall.
        sizes[1] = editWidth;
        sizes[2] = std::max(kRightPanelMin, total - sizes[0] - editWidth);
        mMainSplitter->setSizes(sizes);
    }
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    bool close = true;
    guarded(QStringLiteral("Exit"), [&] { close = FormCloseQuery(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

bool TMainForm::FormCloseQuery()
{
    // Unsaved changes are asked about first, so that Cancel leaves a running script
    // running; closing is never refused once the user chose Save (and it worked) or
    // Discard.
    if (!askToSaveChanges(QStringLiteral("closing Tapewright")))
        return false;
    StopScriptClick();
    saveWindowState();
    return true;
}

bool TMainForm::askToSaveChanges(const QString& before)
{
    QStringList unsaved;
    for (int i = 0; i < mIdeEngine->fileCount(); ++i)
        if (mIdeEngine->isModified(mIdeEngine->file(i)))
            unsaved << mIdeEngine->file(i)->UnitName;
    if (unsaved.isEmpty())
        return true;
    const QString question = QStringLiteral("%1 %2 unsaved changes. Save them before %3?")
                                 .arg(unsaved.join(QStringLiteral(", ")),
                                      unsaved.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"), before);
    switch (mIdeDialogs->askSaveChanges(question)) {
    case tw::ide::SaveChoice::Save:
        // Units never saved get their save dialogs; a cancelled dialog or a failed
        // write keeps everything as it was.
        return mIdeEngine->DlgSaveAll();
    case tw::ide::SaveChoice::Discard:
        return true;
    case tw::ide::SaveChoice::Cancel:
        break;
    }
    return false;
}

// {===== Helpers of the commands

void TMainForm::runCommand(const QString& context, void (TMainForm::*handler)())
{
    guarded(context, [this, handler] { (this->*handler)(); });
}

void TMainForm::IDEScripter1ExecHook() { QCoreApplication::processEvents(); }

void TMainForm::bindExecHook()
{
    mScripter->setCallExecHookEvent(true);
    mScripter->setOnExecHook([this] { IDEScripter1ExecHook(); });
}

void TMainForm::copyOptionExplicit()
{
    // The settings dialog's check box is never shown and always unchecked, so the
    // copy switches Option Explicit off.
    mScripter->setOptionExplicit(mSettingsForm ? mSettingsForm->optionExplicitChecked() : false);
}

bool TMainForm::showSettingsDialog()
{
    if (!mSettingsForm) {
        // Start-up makes the dialog; a window made without it (tests) gets one here.
        auto* form = new TSettingsForm(*mScripter, settingsFilePath(applicationData().UserFilesFolder),
                                       [this] { set_title(); }, this);
        setSettingsForm(form);
    }
    return mSettingsForm->exec() == QDialog::Accepted;
}

void TMainForm::setSettingsForm(TSettingsForm* form)
{
    if (mSettingsForm)
        disconnect(mSettingsForm, &TSettingsForm::settingsWriteFailed, this, nullptr);
    mSettingsForm = form;
    if (form)
        connect(form, &TSettingsForm::settingsWriteFailed, this,
                [](const QString& message) { ErrorReport::report(QStringLiteral("Settings"), message); });
}

PrintBuffer& TMainForm::printBuffer() { return mPrintMemo->buffer(); }

QPlainTextEdit* TMainForm::PrintMemo() const { return mPrintMemo; }

QString TMainForm::ncTestFileName() const { return mMemo1->ncTestFileName(); }

void TMainForm::refreshFileTabs()
{
    mUpdatingFileTabs = true;
    while (mFileTabs->count() > 0)
        mFileTabs->removeTab(0);
    for (int i = 0; i < mIdeEngine->fileCount(); ++i)
        mFileTabs->addTab(fileTabText(i));
    const int active = mIdeEngine->indexOf(mIdeEngine->ActiveFile());
    if (active >= 0)
        mFileTabs->setCurrentIndex(active);
    mUpdatingFileTabs = false;
    // A tab bar changed while its window is hidden does not ask for room again.
    mFileTabs->updateGeometry();
}

QString TMainForm::fileTabText(int index) const
{
    const tw::ide::ProjectFile* file = mIdeEngine->file(index);
    return file->UnitName + (mIdeEngine->isModified(file) ? QStringLiteral(" *") : QString());
}

void TMainForm::showModifiedMarkers()
{
    for (int i = 0; i < mFileTabs->count() && i < mIdeEngine->fileCount(); ++i)
        mFileTabs->setTabText(i, fileTabText(i));
    set_title();
}

void TMainForm::refreshCompletions()
{
    const tw::ide::ProjectFile* file = mIdeEngine->ActiveFile();
    const tw::script::Language language = file ? file->language : mScripter->DefaultLanguage();
    mIdeMemo->setCompletions(tw::ide::completionsFromEngine(*mScripter, language));
}

void TMainForm::onRunningChanged(bool running)
{
    tw::WarningLog& warnings = OpsModule::instance().warnings();
    if (running) {
        mRunClock.start();
        mRunStopped = false;
        // The Plot page keeps the program as it was, to draw it beneath the result.
        mPlotPage->beginRun();
        // Everything the run does to the NC program is undone in one step.
        mMemo1->beginScriptRun();
        warnings.clear();
        mWarningList->clearWarnings();
        mWarningPanel->clear();
        return;
    }
    mMemo1->endScriptRun();
    mPlotPage->endRun();
    mPrintMemo->showLines();
    progress_wheel(false);
    // How the run ended: halted from outside (Stop Script, closing the project, a
    // Stop question answered Abort) or to its end. A run-time error, reported just
    // after this, puts its own ending in place (onScriptFailed). The first panel
    // keeps what the script itself last reported there.
    mLastRunSeconds = double(mRunClock.elapsed()) / 1000.0;
    const QString seconds = QString::number(mLastRunSeconds, 'f', 2);
    mRunPanel->setText(mRunStopped || mScripter->wasHalted() ? QStringLiteral("Script stopped after %1 s").arg(seconds)
                                                             : QStringLiteral("Script finished in %1 s").arg(seconds));
    // Where the operations probably did not do what a control would.
    mWarningList->showWarnings(warnings);
    mWarningPanel->setText(warnings.count() == 0 ? QString()
                           : warnings.count() == 1 ? QStringLiteral("1 warning: see the list under the NC program")
                                                   : QStringLiteral("%1 warnings: see the list under the NC program").arg(warnings.count()));
}

void TMainForm::onScriptFailed(const tw::script::ScriptFailure& failure)
{
    // The editor marks the line; the status bar says what went wrong where.
    if (failure.compileTime) {
        // Nothing ran, so there is no run to end: the run panel stays empty.
        display_status(QStringLiteral("Compile error in unit %1, line %2, column %3: %4")
                           .arg(failure.unitName).arg(failure.line).arg(failure.column).arg(failure.message));
        return;
    }
    showRunTimeError(failure);
}

void TMainForm::showRunTimeError(const tw::script::ScriptFailure& failure)
{
    const QString where = failure.unitName.isEmpty() ? QString()
        : failure.line > 0 ? QStringLiteral(" in unit %1, line %2").arg(failure.unitName).arg(failure.line)
                           : QStringLiteral(" in unit %1").arg(failure.unitName);
    display_status(QStringLiteral("Run-time error%1: %2").arg(where, failure.message));
    mRunPanel->setText(QStringLiteral("Script ended by a run-time error after %1 s").arg(mLastRunSeconds, 0, 'f', 2));
}

void TMainForm::addWatchFromSelection(const QString& selected)
{
    mIdeEngine->addWatch(selected);
}

// {===== Test menu

void TMainForm::clearRunStatus()
{
    // A run that starts (or fails to compile) replaces the last run's text; a run
    // that only continues from a pause keeps it.
    if (!mIdeEngine->isPaused() && !mIdeEngine->isRunning()) {
        display_status(QString());
        mRunPanel->clear();
    }
}

void TMainForm::RunScriptClick()
{
    clearRunStatus();
    printBuffer().clear();
    mPrintMemo->showLines();
    bindExecHook();
    progress_wheel(true);
    mIdeEngine->RunProject();
    // A project that does not compile never starts, so no end of a run turns the
    // indicator off; it must not go on turning.
    if (!mIdeEngine->isRunning())
        progress_wheel(false);
}

void TMainForm::RunButtonImageClick()
{
    printBuffer().clear();
    mPrintMemo->showLines();
    if (!mIdeEngine->ActiveFile())
        return;
    clearRunStatus();
    bindExecHook();
    progress_wheel(true);
    copyOptionExplicit();
    struct WheelOff {
        TMainForm* form;
        ~WheelOff() { form->progress_wheel(false); }
    } wheelOff{this};
    mIdeEngine->RunProject();
}

void TMainForm::AdvWiiProgressBar1Click() { mIdeEngine->RunProject(); }

void TMainForm::PauseScriptClick()
{
    mIdeEngine->DebugPause();
    progress_wheel(false);
}

void TMainForm::StopScriptClick()
{
    // DebugReset halts the script; the engine's running state follows when the halt
    // has left the script.
    if (mIdeEngine->isRunning())
        mRunStopped = true;
    mIdeEngine->DebugReset();
    mIdeEngine->uncheckAllWatches();
    progress_wheel(false);
    OpsModule::instance().resetGlobalsToZero();
}

void TMainForm::StepIntoClick()
{
    clearRunStatus();
    copyOptionExplicit();
    mIdeEngine->DebugTraceInto();
    progress_wheel(false);
}

void TMainForm::StepOverClick()
{
    clearRunStatus();
    copyOptionExplicit();
    mIdeEngine->DebugStepOver();
    progress_wheel(false);
}

void TMainForm::ToggleBreakpointClick()
{
    // While a paused script marks its line, the breakpoint goes on that line (the
    // editor counts it from 0, the engine from 1); otherwise on the caret's line.
    const int active = mIdeMemo->ActiveLine();
    mIdeEngine->DebugToggleBreak(active >= 0 ? active + 1 : -1);
}

void TMainForm::ClearAllBreakpointsClick() { mIdeEngine->ClearBreakpoints(); }

void TMainForm::AddWatchClick()
{
    const QString selected = mIdeMemo->selectedText();
    const qsizetype n = selected.size();
    if (n >= 1 && n <= kMaxDirectWatchLength)
        addWatchFromSelection(selected);
    else
        mIdeEngine->DlgAddWatch();
}

void TMainForm::IDEWatchListView1DragDrop(const QString& text)
{
    Q_UNUSED(text);
    // What is added is the editor's selection, the text the drag started from.
    const QString selected = mIdeMemo->selectedText();
    if (selected.size() >= 1 && selected.size() <= kMaxDirectWatchLength)
        addWatchFromSelection(selected);
}

void TMainForm::RunCompiledScriptClick()
{
    QString fileName;
    if (!mFileDialogs->openFile(QStringLiteral("Compiled Script"), QStringLiteral("pcu"), fileName) || fileName.isEmpty())
        return;
    runCompiledFile(fileName);
}

void TMainForm::runCompiledFile(const QString& fileName)
{
    if (mScripter->Running()) {
        ErrorReport::report(QStringLiteral("Run Compiled Script"),
                            QStringLiteral("A script is running; stop it before running %1.").arg(fileName));
        return;
    }
    QString error;
    if (!mScripter->LoadCodeFromFile(fileName, &error)) {
        ErrorReport::report(QStringLiteral("Run Compiled Script"), QStringLiteral("%1: %2").arg(fileName, error));
        return;
    }
    clearRunStatus();
    if (!mScripter->debugger().Run()) {
        if (const auto& failure = mScripter->lastError()) {
            showRunTimeError(*failure);
            ErrorReport::report(QStringLiteral("Run Compiled Script"),
                                QStringLiteral("%1: line %2: %3").arg(failure->unitName).arg(failure->line).arg(failure->message));
        }
    }
}

// {===== File menu

void TMainForm::NewProjectClick()
{
    if (!askToSaveChanges(QStringLiteral("starting a new project")))
        return;
    stopRunBeforeClosing();
    mIdeEngine->NewProject();
    if (showSettingsDialog()) {
        mIdeEngine->CreateMainUnits(mScripter->DefaultLanguage());
        set_form_tab();
    }
}

void TMainForm::stopRunBeforeClosing()
{
    if (mIdeEngine->isRunning() || mIdeEngine->isPaused())
        StopScriptClick();
}

void TMainForm::OpenProjectClick()
{
    // The opened project replaces this one: its unsaved changes are asked about.
    if (!askToSaveChanges(QStringLiteral("opening another project")))
        return;
    if (mIdeEngine->DlgOpenProject()) {
        set_form_tab();
        noteRecentScripts();
    }
    set_title();
}

void TMainForm::noteRecentScripts()
{
    if (!mIdeEngine->projectFileName().isEmpty())
        mWindowMemory->noteUsed(WindowMemory::Kind::Project, mIdeEngine->projectFileName());
    if (const tw::ide::ProjectFile* file = mIdeEngine->ActiveFile(); file && file->isSaved())
        mWindowMemory->noteUsed(WindowMemory::Kind::Unit, file->fileName);
}

void TMainForm::CloseProjectClick()
{
    if (!askToSaveChanges(QStringLiteral("closing the project")))
        return;
    // A script of the project must not go on running without its units.
    stopRunBeforeClosing();
    mIdeEngine->NewProject();
    mIdeMemo->clear();
    // Nothing is left that could be saved.
    mIdeMemo->setModified(false);
}

void TMainForm::OpenUnitClick()
{
    if (mIdeEngine->DlgOpenFile()) {
        set_title();
        set_form_tab();
        noteRecentScripts();
    }
}

void TMainForm::SaveProjectAsClick()
{
    if (mIdeEngine->DlgSaveProjectAs())
        noteRecentScripts();
}

// The save commands clear the editor's modified flag only when the file was written:
// after a cancelled dialog the changes are still unsaved, and closing the window must
// still offer to save them.
void TMainForm::SaveFileClick()
{
    if (mIdeEngine->DlgSaveActiveFile()) {
        mIdeMemo->setModified(false);
        noteRecentScripts();
    }
}

void TMainForm::SaveFileAsClick()
{
    const bool saved = mIdeEngine->DlgSaveActiveFileAs();
    set_title();
    if (saved) {
        mIdeMemo->setModified(false);
        noteRecentScripts();
    }
}

void TMainForm::SaveAllClick()
{
    if (mIdeEngine->DlgSaveAll()) {
        mIdeMemo->setModified(false);
        noteRecentScripts();
    }
}

void TMainForm::SaveCompiledFileClick()
{
    QString fileName;
    if (!mFileDialogs->saveFile(QStringLiteral("Compiled Script"), QStringLiteral("pcu"), fileName) || fileName.isEmpty())
        return;
    if (!mScripter->isCompiled()) {
        ErrorReport::report(QStringLiteral("Save Compiled File"),
                            QStringLiteral("There is no compiled script to save yet: run the script first."));
        return;
    }
    QString error;
    if (!mScripter->SaveCodeToFile(fileName, &error))
        ErrorReport::report(QStringLiteral("Save Compiled File"), error);
}

void TMainForm::NewUnitClick()
{
    if (showSettingsDialog())
        mIdeEngine->NewUnit(mScripter->DefaultLanguage(), true);
}

void TMainForm::NewFormClick()
{
    if (showSettingsDialog()) {
        mIdeEngine->NewFormUnit(mScripter->DefaultLanguage());
        set_form_tab();
    }
}

// An NC file command that failed: the error report, or, when the user cancelled it in
// the status bar, the status text.
static void reportNcCommandFailure(TMainForm& form, const QString& command, const QString& error, bool cancelled)
{
    if (cancelled)
        form.display_status(error);
    else
        ErrorReport::report(command, error);
}

void TMainForm::LoadNCClick()
{
    QString fileName;
    if (!mFileDialogs->openFile(QStringLiteral("NC"), QStringLiteral("nc"), fileName) || fileName.isEmpty())
        return;
    loadNcTestFile(fileName);
}

bool TMainForm::loadNcTestFile(const QString& fileName)
{
    // A binary file would fill the editor with garbage and, saved, overwrite a
    // program: it is loaded only when the user says so.
    const QString binary = binaryContentReason(fileHead(fileName));
    if (!binary.isEmpty()
        && !mIdeDialogs->confirm(QStringLiteral("\"%1\" does not look like an NC program: %2. Load it all the same?")
                                     .arg(fileName, binary)))
        return false;
    QString error;
    bool cancelled = false;
    if (!loadNcFile(*mMemo1, fileName, &error, &cancelled)) {
        reportNcCommandFailure(*this, QStringLiteral("Load NC"), error, cancelled);
        return false;
    }
    display_filename(fileName);
    mMemo1->setNcTestFileName(fileName);
    mWindowMemory->noteUsed(WindowMemory::Kind::NcFile, fileName);
    mPlotPage->refresh();
    return true;
}

void TMainForm::openFile(const QString& fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"ssproj" || suffix == u"psc" || suffix == u"bsc") {
        openScript(fileName);
    } else if (suffix == u"pcu") {
        // A compiled script runs only when the user says so: opening a file must not
        // start code on its own.
        TMy box(this);
        if (box.Mess(QStringLiteral("Run Compiled Script"),
                     QStringLiteral("Run the compiled script %1 over the NC test program?").arg(fileName), 1) == mrYes)
            runCompiledFile(fileName);
    } else {
        loadNcTestFile(fileName);
    }
}

void TMainForm::connectPlotSetting()
{
    // The rule for numbers without a point is kept in the settings file.
    const QString iniPath = settingsFilePath(applicationData().UserFilesFolder);
    QByteArray text;
    QFile file(iniPath);
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    const std::optional<QString> rule =
        IniReadString(text, QString::fromLatin1(kSettingsSection), QString::fromLatin1(kPlotNumbersKey));
    if (rule && rule->compare(QStringLiteral("implied"), Qt::CaseInsensitive) == 0)
        mPlotPage->setNumbersWithoutPoint(tw::motion::NumbersWithoutPoint::ImpliedDecimals);
    connect(mPlotPage, &PlotPage::numbersWithoutPointChanged, this, [iniPath](tw::motion::NumbersWithoutPoint rule) {
        QByteArray text;
        QFile file(iniPath);
        if (file.exists() && !file.open(QIODevice::ReadOnly)) {
            ErrorReport::report(QStringLiteral("Settings"), QStringLiteral("Cannot read \"%1\": %2").arg(iniPath, file.errorString()));
            return;
        }
        text = file.readAll();
        file.close();
        text = IniWriteString(text, QString::fromLatin1(kSettingsSection), QString::fromLatin1(kPlotNumbersKey),
                              rule == tw::motion::NumbersWithoutPoint::ImpliedDecimals ? QStringLiteral("implied")
                                                                                       : QStringLiteral("whole"));
        QString reason;
        if (!fileio::WriteFileSafely(iniPath, text, &reason))
            ErrorReport::report(QStringLiteral("Settings"), QStringLiteral("Cannot write \"%1\": %2").arg(iniPath, reason));
    });
}

bool TMainForm::openScript(const QString& fileName)
{
    const bool project = QFileInfo(fileName).suffix().compare(QStringLiteral("ssproj"), Qt::CaseInsensitive) == 0;
    const bool opened = project ? mIdeEngine->openProject(fileName) : mIdeEngine->openUnit(fileName) != nullptr;
    if (opened) {
        set_form_tab();
        noteRecentScripts();
    }
    set_title();
    return opened;
}

void TMainForm::ReloadNCClick()
{
    if (mMemo1->ncTestFileName().isEmpty()) {
        display_status(QStringLiteral("There is no NC file to reload: load one first (Load NC)"));
        return;
    }
    QString error;
    bool cancelled = false;
    if (!reloadNcFile(*mMemo1, &error, &cancelled))
        reportNcCommandFailure(*this, QStringLiteral("Reload NC"), error, cancelled);
    mPlotPage->refresh();
}

void TMainForm::SaveNCClick()
{
    const QString fileName = mMemo1->ncTestFileName();
    if (fileName.isEmpty()) {
        SaveNCAsClick();
        return;
    }
    // Overwriting the loaded program is asked once for each file.
    if (mSaveNcConfirmedFor != fileName) {
        if (!mIdeDialogs->confirm(QStringLiteral("Overwrite \"%1\" with the NC program in the editor?").arg(fileName)))
            return;
        mSaveNcConfirmedFor = fileName;
    }
    QString error;
    bool cancelled = false;
    if (!saveNcFileAs(*mMemo1, fileName, &error, &cancelled)) {
        reportNcCommandFailure(*this, QStringLiteral("Save NC"), error, cancelled);
        return;
    }
    mWindowMemory->noteUsed(WindowMemory::Kind::NcFile, fileName);
    display_status(QStringLiteral("Saved %1").arg(fileName));
}

void TMainForm::SaveNCAsClick()
{
    // The save dialog offers NC files here; Save Compiled File sets it up for compiled
    // scripts when it runs.
    QString fileName;
    if (!mFileDialogs->saveFile(QStringLiteral("NC"), QStringLiteral("nc"), fileName) || fileName.isEmpty())
        return;
    QString error;
    bool cancelled = false;
    if (!saveNcFileAs(*mMemo1, fileName, &error, &cancelled)) {
        reportNcCommandFailure(*this, QStringLiteral("Save NC As"), error, cancelled);
        return;
    }
    mMemo1->setNcTestFileName(fileName);
    // Chosen in the save dialog, which asked about an existing file itself.
    mSaveNcConfirmedFor = fileName;
    mWindowMemory->noteUsed(WindowMemory::Kind::NcFile, fileName);
    display_filename(QFileInfo(fileName).fileName());
}

void TMainForm::ExitClick() { close(); }

// {===== Search menu: the editor the user worked in last

QsciScintilla* TMainForm::activeEditor() const
{
    if (mLastEditor == mMemo1)
        return mMemo1;
    return mIdeMemo;
}

void TMainForm::FindClick()
{
    mFindBar->setTarget(activeEditor());
    mFindBar->open(false);
}

void TMainForm::ReplaceClick()
{
    mFindBar->setTarget(activeEditor());
    mFindBar->open(true);
}

void TMainForm::FindNextClick()
{
    mFindBar->setTarget(activeEditor());
    if (mFindBar->findText().isEmpty())
        mFindBar->open(false);
    else
        mFindBar->findNext();
}

void TMainForm::GoToLineClick()
{
    QsciScintilla* editor = activeEditor();
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    const int last = std::max(1, editor->lines());
    const std::optional<int> chosen = mIdeDialogs->askLineNumber(line + 1, last);
    if (!chosen)
        return;
    const int target = std::clamp(*chosen, 1, last) - 1;
    editor->setCursorPosition(target, 0);
    editor->ensureLineVisible(target);
    editor->setFocus();
    showCaretPosition();
}

void TMainForm::showCaretPosition()
{
    int line = 0, index = 0;
    activeEditor()->getCursorPosition(&line, &index);
    mCaretPanel->setText(QStringLiteral("Ln %1, Col %2").arg(line + 1).arg(index + 1));
}

// {===== Edit menu: always the script editor, wherever the focus is

void TMainForm::CutClick() { mIdeMemo->cut(); }
void TMainForm::CopyClick() { mIdeMemo->copy(); }
void TMainForm::PasteClick() { mIdeMemo->paste(); }
void TMainForm::SelectAllClick() { mIdeMemo->selectAll(true); }

void TMainForm::RemoveUnitClick()
{
    mIdeEngine->DlgRemoveActiveFile();
    set_form_tab();
}

// {===== Help menu

void TMainForm::IndexClick() { helpIndex(this, mHelpFile); }

void TMainForm::OperationsReferenceClick()
{
    OperationsReference reference(this);
    reference.exec();
}

void TMainForm::DNCUtilitiesClick()
{
    if (mUtilitiesForm)
        mUtilitiesForm->exec();
}

void TMainForm::AboutClick()
{
    if (mAboutBox)
        mAboutBox->exec();
}

} // namespace tw::app
