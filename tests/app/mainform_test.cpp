// The main window as start-up leaves it, its objects, menus and toolbar, the window
// operations, settings through New Unit and New Project, the edit and help commands
// and the error report.
#include "mainformfixture.h"

#include "app/aboutbox.h"
#include "app/behaviorlabel.h"
#include "app/utilities.h"
#include "app/appdata.h"
#include "app/dialogs.h"
#include "app/busywheel.h"
#include "app/errorreport.h"
#include "app/filelist.h"
#include "app/messagebox.h"
#include "app/namedmutex.h"
#include "app/ncfilecommands.h"
#include "app/nceditor.h"
#include "app/plotpage.h"
#include "app/settings.h"
#include "app/windowopshost.h"
#include "ide/scripteditor.h"
#include "ide/watchlist.h"
#include "scriptlib/tapewrightops.h"
#include "words/operror.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace tw::app::testing {
namespace {

using tw::script::Language;

// {===== Start-up and the initial state

TEST_F(MainFormTest, StartUpLeavesTheWindowInItsInitialState)
{
    // With no active file the title is the bare name with empty brackets.
    TMainForm& w = form();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tapewright()"));
    EXPECT_EQ(w.FilenameDisplayBox()->text(), QStringLiteral("---"));
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
    EXPECT_EQ(w.ncTestFileName(), QString());
    EXPECT_EQ(w.AdvOfficePager1()->tabText(w.AdvOfficePager1()->currentIndex()), QStringLiteral("NC Code"));
    EXPECT_TRUE(w.PrintMemo()->isReadOnly());
    EXPECT_NE(w.AdvOfficePager1()->indexOf(w.PrintMemo()), -1);
    // Hidden and disabled together: the idle state of the busy wheel.
    EXPECT_TRUE(w.AdvWiiProgressBar1()->isHidden());
    EXPECT_FALSE(w.AdvWiiProgressBar1()->isEnabled());
    EXPECT_FALSE(w.RunButtonImage()->isHidden());
    EXPECT_TRUE(w.AdvOfficeTabSet1()->isHidden()) << "no active file, so no Code/Form tabs";
    // The engine holds an empty project named Project1.
    EXPECT_EQ(w.IDEEngine1().ProjectName(), QStringLiteral("Project1"));
    EXPECT_EQ(w.IDEEngine1().fileCount(), 0);
    // The application data was settled before the window: the engine's base folder
    // and the help file come from it.
    EXPECT_EQ(w.IDEEngine1().BasePath(), userFilesFolder());
    EXPECT_EQ(w.helpFile(), userFilesFolder() + QStringLiteral("Tapewright.chm"));
    // The ops module reports through this window's host, which is how script operations reach the
    // window.
    EXPECT_EQ(&OpsModule::instance().host(), &w.opsHost());
    EXPECT_EQ(w.IDEWatchListView1()->columnWidth(0), 90);
    EXPECT_EQ(w.minimumSize(), QSize(700, 400));
    EXPECT_EQ(w.statusText(), QString());
    // No settings file: Basic, Option Explicit off.
    EXPECT_EQ(w.IDEScripter1().DefaultLanguage(), Language::Basic);
    EXPECT_FALSE(w.IDEScripter1().OptionExplicit());
}

// A settings file written before the window is made must win over the window's own default of
// Option Explicit off.
TEST_F(MainFormTest, TheSettingsDialogIsMadeAfterTheWindowAndAppliesTheFile)
{
    // The window switches Option Explicit off when it is made; the settings dialog,
    // made after it, switches it on again from the file.
    mWorkbench.reset();
    // LanguageType 0 is read as Pascal here; LanguageType=1 is the value written for Basic later.
    writeBytes(settingsFilePath(userFilesFolder()), "[Tapewright]\r\nLanguageType=0\r\nOptionExplicit=1\r\n");
    mWorkbench = std::make_unique<Workbench>();
    EXPECT_EQ(form().IDEScripter1().DefaultLanguage(), Language::Pascal);
    EXPECT_TRUE(form().IDEScripter1().OptionExplicit());
    EXPECT_TRUE(mWorkbench->settingsForm().PascalRadio->isChecked());
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Tapewright()"));
    // The fixture's dialog stub is set on the new window again.
    form().setIdeDialogs(&dialogs);
}

// Each named object is found under the form and is of its class.
TEST_F(MainFormTest, EveryObjectIsThereUnderItsName)
{
    struct Row {
        const char* name;
        const char* className;
    };
    const Row rows[] = {
        {"IDEEngine1", "tw::ide::IdeEngine"},
        {"IDEMemo1", "tw::ide::ScriptEditor"},
        {"Memo1", "tw::app::NcEditor"},
        {"PrintMemo", "QPlainTextEdit"},
        {"FileList", "tw::app::FileListView"},
        {"FilenameDisplayBox", "QLabel"},
        {"AdvOfficeStatusBar1", "QStatusBar"},
        {"AdvWiiProgressBar1", "tw::app::BusyWheel"},
        {"RunButtonImage", "QToolButton"},
        {"IDEWatchListView1", "tw::ide::WatchListView"},
        {"AdvOfficeTabSet1", "QTabBar"},
        {"AdvOfficeTabSet2", "QTabBar"},
        {"IDEComponentComboBox1", "tw::ide::ComponentSelector"},
        {"IDEInspector1", "tw::ide::ObjectInspector"},
        {"IDEFormDesignControl1", "tw::ide::FormSurface"},
        {"ComponentPalette", "tw::ide::ComponentPalette"},
        {"IDEPaletteToolbar1", "QToolBar"},
        {"TabControl1", "QTabBar"},
        {"EditPanel", "QWidget"},
        {"RightPanel", "QWidget"},
        {"Splitter2", "QSplitterHandle"},
        {"AdvOfficePager1", "QTabWidget"},
    };
    for (const Row& row : rows) {
        QObject* object = form().findChild<QObject*>(QString::fromLatin1(row.name));
        ASSERT_NE(object, nullptr) << row.name;
        // inherits() follows the Qt meta-object chain, so a subclass passes too. The message shows
        // the actual class on failure.
        EXPECT_TRUE(object->inherits(row.className)) << row.name << " is a " << object->metaObject()->className();
    }
    const QTabBar* codeForm = form().AdvOfficeTabSet1();
    ASSERT_EQ(codeForm->count(), 2);
    EXPECT_EQ(codeForm->tabText(0), QStringLiteral("Code"));
    EXPECT_EQ(codeForm->tabText(1), QStringLiteral("Form"));
    const QTabBar* inspector = form().AdvOfficeTabSet2();
    ASSERT_EQ(inspector->count(), 2);
    EXPECT_EQ(inspector->tabText(0), QStringLiteral("Properties"));
    EXPECT_EQ(inspector->tabText(1), QStringLiteral("Events"));
    const QTabWidget* pager = form().AdvOfficePager1();
    // Four pages: NC Code, File List, Print and Plot.
    ASSERT_EQ(pager->count(), 4);
    EXPECT_EQ(pager->tabText(0), QStringLiteral("NC Code"));
    EXPECT_EQ(pager->tabText(1), QStringLiteral("File List"));
    EXPECT_EQ(pager->tabText(2), QStringLiteral("Print"));
    EXPECT_EQ(pager->indexOf(form().plotPage()), 3);
    // The Plot caption carries an ampersand, which marks its mnemonic letter.
    EXPECT_EQ(pager->tabText(3), QStringLiteral("&Plot"));
    EXPECT_TRUE(form().RightPanel()->isAncestorOf(form().Memo1()));
    EXPECT_TRUE(form().RightPanel()->isAncestorOf(form().FilenameDisplayBox()));
    EXPECT_TRUE(form().EditPanel()->isAncestorOf(form().IDEMemo1()));
    EXPECT_EQ(form().RunButtonImage()->toolTip(), QStringLiteral("Run Script"));
    // One status panel with this name, 500 pixels wide.
    QList<QLabel*> panels = form().AdvOfficeStatusBar1()->findChildren<QLabel*>(QStringLiteral("StatusPanel0"));
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0]->width(), 500);
}

// {===== Menus and toolbar

TEST_F(MainFormTest, MenusHaveTheirCaptionsShortcutsAndSeparators)
{
    // "-" is a separator; a caption followed by "|" and a shortcut has that shortcut.
    const std::vector<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("&File"),
         {"New Project", "Open Project", "Close Project", "Open Unit", "-", "SaveProjectAs", "Save File|Ctrl+S",
          "Save File As", "Save All", "Save Compiled File", "-", "New Unit", "New Form", "-", "Load NC",
          "Reload NC|Ctrl+F6", "Save NC", "Save NC As", "-", "Recent Projects", "Recent Units", "Recent NC Files", "-",
          "Exit"}},
        {QStringLiteral("&Edit"), {"Cut", "Copy", "Paste", "Select All", "-", "Remove Unit", "-", "DNC Utilities"}},
        {QStringLiteral("&Search"), {"Find|Ctrl+F", "Replace|Ctrl+H", "Find Next|F3", "Go to Line|Ctrl+G"}},
        {QStringLiteral("&Test"),
         {"Run Script|F9", "Pause Script", "Stop Script|Ctrl+F2", "-", "Step Into|F7", "Step Over|F8",
          "ToggleBreakpoint", "Clear All Breakpoints|F10", "Add Watch|Ctrl+F9", "-", "Run Compiled Script"}},
        {QStringLiteral("&Help"), {"Index|F1", "Operations Reference", "About..."}},
    };
    // The top-level menus must come in the order of the expected list, no more and no fewer.
    const QList<QAction*> menus = form().menuBar()->actions();
    ASSERT_EQ(menus.size(), qsizetype(expected.size()));
    for (size_t m = 0; m < expected.size(); ++m) {
        EXPECT_EQ(menus[m]->text(), expected[m].first);
        QStringList actual;
        for (QAction* a : menus[m]->menu()->actions()) {
            // Each menu entry is turned into the same string form as the expected list.
            if (a->isSeparator())
                actual << QStringLiteral("-");
            else if (a->shortcut().isEmpty())
                actual << a->text();
            else
                actual << a->text() + u'|' + a->shortcut().toString(QKeySequence::PortableText);
        }
        EXPECT_EQ(actual, expected[m].second) << expected[m].first.toStdString();
    }
    // New Form and DNC Utilities are enabled even with no project open.
    EXPECT_TRUE(menuAction(QStringLiteral("File"), QStringLiteral("New Form"))->isEnabled());
    EXPECT_TRUE(menuAction(QStringLiteral("Edit"), QStringLiteral("DNC Utilities"))->isEnabled());
}

// The toolbar's tooltips must come in order, with "-" for separators.
TEST_F(MainFormTest, ToolbarHasItsHintsInOrder)
{
    const QStringList expected = {
        "Open Project", "New Project", "Save All", "-", "New Unit", "New Form", "Open Unit", "Save File", "-",
        "Cut", "Copy", "Paste", "-", "Run Script", "Pause Script", "Reset Script", "-", "Step Over", "Step Into", "-",
        "Toggle Breakpoint", "Add Watch", "Load NC"};
    QStringList actual;
    for (QAction* a : form().commandToolBar()->actions())
        actual << (a->isSeparator() ? QStringLiteral("-") : a->toolTip());
    EXPECT_EQ(actual, expected);
    // Held down, Step Over repeats, while Step Into does not.
    auto* stepOver = qobject_cast<QToolButton*>(form().commandToolBar()->widgetForAction(toolAction(QStringLiteral("Step Over"))));
    ASSERT_NE(stepOver, nullptr);
    EXPECT_TRUE(stepOver->autoRepeat());
    auto* stepInto = qobject_cast<QToolButton*>(form().commandToolBar()->widgetForAction(toolAction(QStringLiteral("Step Into"))));
    ASSERT_NE(stepInto, nullptr);
    EXPECT_FALSE(stepInto->autoRepeat());
}

// {===== The window operations

TEST_F(MainFormTest, SetTitleNamesTheActiveFileAndItsLanguage)
{
    // The title is "name(language)" for the active file, or the bare program name when there is
    // none.
    TMainForm& w = form();
    tw::ide::IdeEngine& ide = w.IDEEngine1();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tapewright()"));

    // New units are numbered in order: Unit1, then Unit2.
    ide.NewUnit(Language::Basic, true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Unit1(BASIC)"));
    ide.NewUnit(Language::Pascal, true);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Unit2(Pascal)"));

    // A saved unit shows its folder relative to the base folder.
    QDir(userFilesFolder()).mkpath(tempDir.dirName() + QStringLiteral("/Scripts"));
    ASSERT_TRUE(ide.saveActiveFileAs(tempDir.filePath(QStringLiteral("Scripts/Probe.psc"))));
    // The title is set again explicitly after the save, before it is read.
    w.set_title();
    EXPECT_EQ(w.windowTitle(), tempDir.dirName() + QStringLiteral("/Scripts/Probe(Pascal)"));

    // A new project has no active file, so the bare title comes back.
    ide.NewProject();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tapewright()"));
}

// Switching the Code/Form tabs with no file, or with a unit, must leave the window as it is.
TEST_F(MainFormTest, FormTabsWithoutAnActiveFileDoNotFail)
{
    TMainForm& w = form();
    // Closing the project leaves no active file for set_form_tab to look at.
    trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
    w.set_form_tab();
    EXPECT_TRUE(w.AdvOfficeTabSet1()->isHidden());
    w.AdvOfficeTabSet1()->setCurrentIndex(1);
    w.AdvOfficeTabSet1()->setCurrentIndex(0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tapewright()"));

    // A unit has no form: the tabs stay hidden and "Code" is selected.
    w.IDEEngine1().NewUnit(Language::Pascal, true);
    w.set_form_tab();
    EXPECT_TRUE(w.AdvOfficeTabSet1()->isHidden());
    EXPECT_EQ(w.AdvOfficeTabSet1()->currentIndex(), 0);
    // Selecting "Code" leaves the engine in unit view.
    EXPECT_EQ(w.IDEEngine1().viewMode(), tw::ide::ViewMode::vmUnit);
}

// A new status text replaces the old one, and progress_wheel flips the wheel and the run button as
// a pair.
TEST_F(MainFormTest, StatusBusyIndicatorAndFileNameOperations)
{
    TMainForm& w = form();
    w.display_status(QStringLiteral("first"));
    w.display_status(QStringLiteral("second"));
    EXPECT_EQ(w.statusText(), QStringLiteral("second"));
    w.display_filename(QStringLiteral("C:\\NC\\part.nc"));
    EXPECT_EQ(w.FilenameDisplayBox()->text(), QStringLiteral("C:\\NC\\part.nc"));

    // On: wheel shown and enabled, run button hidden. Off reverses all three.
    w.progress_wheel(true);
    EXPECT_FALSE(w.AdvWiiProgressBar1()->isHidden());
    EXPECT_TRUE(w.AdvWiiProgressBar1()->isEnabled());
    EXPECT_TRUE(w.RunButtonImage()->isHidden());
    w.progress_wheel(false);
    EXPECT_TRUE(w.AdvWiiProgressBar1()->isHidden());
    EXPECT_FALSE(w.AdvWiiProgressBar1()->isEnabled());
    EXPECT_FALSE(w.RunButtonImage()->isHidden());
}

// When the window narrows, the script editor loses the width. The NC pane is given room only when
// it is below 100 pixels.
TEST_F(MainFormTest, ResizeGivesTheNcPaneItsRoomBackOnlyWhenSqueezedAtTheRightEdge)
{
    TMainForm& w = form();
    w.show();
    w.resize(1000, 500);
    QSplitter* splitter = w.mainSplitter();
    QTRY_COMPARE(w.width(), 1000);

    // The pane wide enough: the rule leaves it alone; the script editor gives up
    // what the window loses.
    splitter->setSizes({154, 300, 500});
    const QList<int> wide = splitter->sizes();
    // 10 pixels narrower: only the middle pane shrinks, to 300 − 10 = 290.
    w.resize(990, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(splitter->sizes(), (QList<int>{wide[0], wide[1] - 10, wide[2]}));

    // The second splitter dragged near the right edge, the pane narrower than 100.
    splitter->setSizes({154, 760, 50});
    QCoreApplication::processEvents();
    ASSERT_LT(w.RightPanel()->width(), 100);
    w.resize(980, 500);
    QCoreApplication::processEvents();
    // The frame width includes the window border, and the editor panel is set from it minus 300.
    const int outer = w.frameGeometry().width();
    EXPECT_EQ(w.EditPanel()->width(), outer - 300);
    // After the resize the pager has at least 100 pixels again.
    EXPECT_GE(w.AdvOfficePager1()->width(), 100);
    w.hide();
}

// On growth the middle pane takes all the extra width, and on shrink it gives it back. The side
// panes keep their widths.
TEST_F(MainFormTest, TheScriptEditorGrowsWithTheWindowFromTheDesignLayout)
{
    TMainForm& w = form();
    w.show();
    QSplitter* splitter = w.mainSplitter();
    // The first start: the design widths of the left panel and the editor panel,
    // the NC pane the rest of the 804 pixels.
    EXPECT_EQ(splitter->sizes(), (QList<int>{154, 300, 804 - 154 - 300 - 2 * 9}));
    const QList<int> design = splitter->sizes();
    for (const int grow : {200, 450}) {
        // Growing by 200 gives the editor 300 + 200 = 500, then 750 on the 450 pass.
        w.resize(w.width() + grow, w.height() + 100);
        QTRY_COMPARE(splitter->sizes().value(1), design[1] + grow);
        EXPECT_EQ(splitter->sizes()[0], design[0]) << "the left panel keeps its width";
        EXPECT_EQ(splitter->sizes()[2], design[2]) << "the NC pane keeps its width";
        w.resize(w.width() - grow, w.height() - 100);
        // Shrinking back by the same amount restores the exact first layout.
        QTRY_COMPARE(splitter->sizes(), design);
    }
    w.hide();
}

// Each library operation appears among the editor's completions in both languages, with its hints.
TEST_F(MainFormTest, TheScriptEditorCompletesTheOperationsWithTheirHints)
{
    for (Language language : {Language::Pascal, Language::Basic}) {
        newMainUnit(QString(), language);
        const QList<tw::ide::CompletionEntry>& entries = form().IDEMemo1()->completions();
        // Every operation of the library is offered with the hints of the method table.
        for (const OpsMethod& m : OpsMethodTable()) {
            const QString name = QString::fromLatin1(m.name);
            auto it = std::find_if(entries.begin(), entries.end(),
                                   [&](const tw::ide::CompletionEntry& e) { return e.name == name; });
            ASSERT_NE(it, entries.end()) << m.name;
            // Only the part of the hints before the first semicolon is looked for in the call tip.
            // Operations without hint text are checked only for presence.
            if (*m.hints) {
                EXPECT_TRUE(it->callTip.contains(QString::fromLatin1(m.hints).section(u';', 0, 0))) << it->callTip.toStdString();
            }
        }
    }
}

// {===== Settings through the commands that create units

TEST_F(MainFormTest, NewUnitShowsTheSettingsDialogAndCreatesInTheChosenLanguage)
{
    // After each New Unit, the chosen language decides both the new unit's language and the file
    // written.
    const QString ini = settingsFilePath(userFilesFolder());
    withLanguage(Language::Basic, QStringLiteral("New Unit"));
    ASSERT_EQ(form().IDEEngine1().fileCount(), 1);
    EXPECT_EQ(form().IDEEngine1().ActiveFile()->language, Language::Basic);
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("(BASIC)"))) << form().windowTitle().toStdString();
    // The whole file is checked, with its section name, CRLF line ends and both keys.
    EXPECT_EQ(QString::fromUtf8(readBytes(ini)), QStringLiteral("[Tapewright]\r\nLanguageType=1\r\nOptionExplicit=0\r\n"));

    withLanguage(Language::Pascal, QStringLiteral("New Unit"));
    ASSERT_EQ(form().IDEEngine1().fileCount(), 2);
    EXPECT_EQ(form().IDEEngine1().ActiveFile()->language, Language::Pascal);
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("(Pascal)")));
    EXPECT_TRUE(QString::fromUtf8(readBytes(ini)).contains(QStringLiteral("LanguageType=0")));

    // Cancel creates nothing and writes nothing.
    withModal([](QDialog& d) { d.reject(); }, [&] { trigger(QStringLiteral("File"), QStringLiteral("New Unit")); });
    EXPECT_EQ(form().IDEEngine1().fileCount(), 2);
    EXPECT_TRUE(QString::fromUtf8(readBytes(ini)).contains(QStringLiteral("LanguageType=0")));
}

TEST_F(MainFormTest, NewProjectWithCancelLeavesAnEmptyProjectAndAsksNothing)
{
    // New Project, cancelled, empties the project without asking anything. Accepted, it makes a
    // main unit and a form unit.
    form().IDEEngine1().NewUnit(Language::Pascal, true);
    form().IDEMemo1()->setText(QStringLiteral("begin end."));
    // Saved as it stands: unsaved changes would be asked about first (tested with
    // the other questions about unsaved changes).
    form().IDEMemo1()->setModified(false);
    // Rejecting the settings dialog still closes the old project, but makes nothing new.
    withModal([](QDialog& d) { d.reject(); }, [&] { trigger(QStringLiteral("File"), QStringLiteral("New Project")); });
    EXPECT_EQ(form().IDEEngine1().fileCount(), 0);
    EXPECT_EQ(form().IDEEngine1().ProjectName(), QStringLiteral("Project1"));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_EQ(dialogs.saveDialogs, 0);
    EXPECT_EQ(form().windowTitle(), QStringLiteral("Tapewright()"));

    // BitBtn1 is the dialog's OK button here, as the comment below reads it.
    withModal([](QDialog& d) { dynamic_cast<TSettingsForm&>(d).BitBtn1->click(); },
              [&] { trigger(QStringLiteral("File"), QStringLiteral("New Project")); });
    // OK: the main unit and a first form unit; the main unit is active.
    ASSERT_EQ(form().IDEEngine1().fileCount(), 2);
    EXPECT_EQ(form().IDEEngine1().mainUnit(), form().IDEEngine1().ActiveFile());
    EXPECT_FALSE(form().IDEEngine1().file(0)->IsForm());
    EXPECT_TRUE(form().IDEEngine1().file(1)->IsForm());
}

// {===== Edit and Help

TEST_F(MainFormTest, EditCommandsActOnTheScriptEditorWhereverTheFocusIs)
{
    // Cut, Copy, Paste and Select All go to the script editor even when the NC editor has the
    // focus and a selection.
    TMainForm& w = form();
    w.IDEEngine1().NewUnit(Language::Pascal, true);
    w.show();
    // The unit has its tab above the editor.
    EXPECT_EQ(w.TabControl1()->count(), 1);
    QTRY_VERIFY(w.TabControl1()->height() > 0);
    w.IDEMemo1()->setText(QStringLiteral("alpha beta"));
    // Columns 6 to 10 select "beta" in "alpha beta".
    w.IDEMemo1()->setSelection(0, 6, 0, 10);
    w.Memo1()->setFocus();
    // A one-character selection in the NC editor, made through the base editor's call, which Copy
    // must ignore.
    w.Memo1()->QsciScintilla::setSelection(0, 0, 0, 1);
    trigger(QStringLiteral("Edit"), QStringLiteral("Copy"));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("beta"));
    trigger(QStringLiteral("Edit"), QStringLiteral("Cut"));
    EXPECT_EQ(w.IDEMemo1()->text(), QStringLiteral("alpha "));
    // Pasting the cut text at the cursor restores the original line.
    trigger(QStringLiteral("Edit"), QStringLiteral("Paste"));
    EXPECT_EQ(w.IDEMemo1()->text(), QStringLiteral("alpha beta"));
    trigger(QStringLiteral("Edit"), QStringLiteral("Select All"));
    EXPECT_EQ(w.IDEMemo1()->selectedText(), QStringLiteral("alpha beta"));
    EXPECT_EQ(ncLines(), sampleNcProgramLines()) << "the NC editor is not touched";
    w.hide();
}

// With no help file, a box shows the full path where it was looked for.
TEST_F(MainFormTest, HelpIndexWithoutTheHelpFileSaysWhereItWasLookedFor)
{
    QString title, body;
    withModal([&](QDialog& d) {
        auto& box = dynamic_cast<TMy&>(d);
        title = box.TitleLabel->text();
        body = box.BodyLabel->text();
        box.reject();
    }, [&] { trigger(QStringLiteral("Help"), QStringLiteral("Index")); });
    EXPECT_EQ(title, QStringLiteral("Cannot Find Help File"));
    // The body is the help path as SpaceBackslashes formats it.
    EXPECT_EQ(body, SpaceBackslashes(userFilesFolder() + QStringLiteral("Tapewright.chm")));
}

// The reference dialog lists one row per operation. The About box plays in its two labels on its
// own timers.
TEST_F(MainFormTest, HelpOffersTheOperationsReferenceAndTheAboutBox)
{
    int operations = 0;
    withModal([&](QDialog& d) {
        auto& reference = dynamic_cast<OperationsReference&>(d);
        operations = reference.visibleRowCount();
        d.accept();
    }, [&] { trigger(QStringLiteral("Help"), QStringLiteral("Operations Reference")); });
    // One visible row for each entry of the method table.
    EXPECT_EQ(operations, int(OpsMethodTable().size()));

    // The box's own timers play the first label in, then the second.
    QString product, version;
    withModal([&](QDialog& d) {
        auto& about = dynamic_cast<TAboutBox&>(d);
        // Up to 2 seconds for the first label, then up to 10 seconds for the second label to
        // appear.
        QTRY_VERIFY_WITH_TIMEOUT(!about.JvBehaviorLabel1->text().isEmpty(), 2000);
        product = about.JvBehaviorLabel1->text();
        QTRY_VERIFY_WITH_TIMEOUT(about.JvBehaviorLabel2->isVisible(), 10000);
        version = about.JvBehaviorLabel2->text();
        d.accept();
    }, [&] { trigger(QStringLiteral("Help"), QStringLiteral("About...")); });
    const AppData& data = applicationData();
    // The product text joins the product name, "By" and the company, and the trademark line, on
    // separate lines.
    EXPECT_EQ(product, data.ProductName + QStringLiteral("\nBy ") + data.CompanyName + u'\n' + data.TrademarkLine);
    EXPECT_EQ(version, QStringLiteral("Ver. ") + data.FileVersion + u'\n' + makerWebAddress());
}

// DNC Utilities shows the same dialog object each time, so a cell edit survives closing and
// reopening.
TEST_F(MainFormTest, DncUtilitiesIsMadeOnceAndKeepsItsEditsBetweenOpenings)
{
    TUtilitiesForm& made = mWorkbench->utilitiesForm();
    // The dialog was made with the workbench and points at the utilities folder under the
    // installation's user files.
    EXPECT_EQ(made.folder(), utilitiesFolder(installationUserFilesPath()));
    withModal([&](QDialog& d) {
        auto& utilities = dynamic_cast<TUtilitiesForm&>(d);
        EXPECT_EQ(&utilities, &made);
        utilities.StringGrid1->setCell(1, 2, QStringLiteral("Drill"));
        // BitBtn2 closes the dialog after the edit.
        utilities.BitBtn2->click();
    }, [&] { trigger(QStringLiteral("Edit"), QStringLiteral("DNC Utilities")); });
    QString kept;
    withModal([&](QDialog& d) {
        kept = dynamic_cast<TUtilitiesForm&>(d).StringGrid1->cell(1, 2);
        d.reject();
    }, [&] { trigger(QStringLiteral("Edit"), QStringLiteral("DNC Utilities")); });
    EXPECT_EQ(kept, QStringLiteral("Drill"));
}

// F9 runs the project, Reset Script clears the globals, and a click on the wheel runs the project
// again.
TEST_F(MainFormTest, ShortcutsAndToolbarButtonsReachTheirCommands)
{
    TMainForm& w = form();
    w.show();
    // The window is made active, so the F9 shortcut reaches its action.
    QApplication::setActiveWindow(&w);
    newMainUnit(QStringLiteral("begin\n  SetLine(1, 'by key');\nend.\n"));
    QTest::keyClick(&w, Qt::Key_F9);
    EXPECT_EQ(ncLines().value(0), QStringLiteral("by key"));

    // "Reset Script" on the toolbar is Stop Script: the globals become 0.
    OpsModule::instance().global(4) = tw::script::Value(QStringLiteral("x"));
    toolAction(QStringLiteral("Reset Script"))->trigger();
    EXPECT_EQ(OpsModule::instance().global(4).toString(), QStringLiteral("0"));

    // A click on the busy indicator runs the project.
    showSampleNcProgram(*w.Memo1());
    // The wheel is shown and enabled, so it can take the click.
    w.progress_wheel(true);
    QTest::mouseClick(w.AdvWiiProgressBar1(), Qt::LeftButton);
    EXPECT_EQ(ncLines().value(0), QStringLiteral("by key"));
    w.progress_wheel(false);
    w.hide();
}

// A settings file that cannot be written is reported, and the New Unit command still makes its
// unit.
TEST_F(MainFormTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheUnitIsStillMade)
{
    // A folder where the settings file should be: it cannot be written.
    const QString ini = settingsFilePath(userFilesFolder());
    // A folder under the settings file's own path makes writing the file fail.
    ASSERT_TRUE(QDir().mkpath(ini));
    withModal([](QDialog& d) { dynamic_cast<TSettingsForm&>(d).BitBtn1->click(); },
              [&] { trigger(QStringLiteral("File"), QStringLiteral("New Unit")); });
    // The blocking folder is removed before the checks, so a failed check cannot leave it behind.
    QDir(ini).removeRecursively();
    // The fixture collects reports. Exactly one is expected, prefixed "Settings: ".
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].startsWith(QStringLiteral("Settings: "))) << reports[0].toStdString();
    EXPECT_EQ(form().IDEEngine1().fileCount(), 1);
}

// {===== The error report

TEST_F(MainFormTest, AnUnhandledErrorIsShownInADialogAndTheProgramGoesOn)
{
    // An empty presenter, so the report appears in the real dialog that the modal handler
    // inspects.
    ErrorReport::setPresenter({});
    QString shown;
    // The fixture's open-file answer names a file that does not exist, so Load NC fails.
    fileAnswers = {tempDir.filePath(QStringLiteral("missing.nc"))};
    withModal([&](QDialog& d) {
        auto& box = dynamic_cast<QMessageBox&>(d);
        EXPECT_EQ(box.objectName(), QStringLiteral("ErrorReportDialog"));
        shown = box.text();
        box.accept();
    }, [&] { trigger(QStringLiteral("File"), QStringLiteral("Load NC")); });
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Load NC: "))) << shown.toStdString();
    // The failed load leaves the program, and the "---" name display, as they were.
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
    EXPECT_EQ(form().FilenameDisplayBox()->text(), QStringLiteral("---"));

    // An exception that a command lets escape is reported the same way.
    int before = ErrorReport::reportCount();
    withModal([&](QDialog& d) {
        shown = dynamic_cast<QMessageBox&>(d).text();
        d.accept();
    }, [&] {
        // guarded returns false when its body throws. The message is the command name, a colon and
        // the error text.
        EXPECT_FALSE(guarded(QStringLiteral("Probe"), [] { throw tw::OpError(QStringLiteral("List index out of bounds (7)")); }));
    });
    EXPECT_EQ(shown, QStringLiteral("Probe: List index out of bounds (7)"));
    EXPECT_EQ(ErrorReport::reportCount(), before + 1);
    // The window still works.
    form().display_status(QStringLiteral("still here"));
    EXPECT_EQ(form().statusText(), QStringLiteral("still here"));
}

// Two holders of one name can both be open at the same time, each keeping the name it was given.
TEST(NamedMutexTest, ASecondHolderOfTheSameNameStartsToo)
{
    NamedMutex first(QStringLiteral("TapewrightMutexTest"));
    NamedMutex second(QStringLiteral("TapewrightMutexTest"));
    EXPECT_TRUE(first.isOpen()) << first.errorString().toStdString();
    EXPECT_TRUE(second.isOpen()) << second.errorString().toStdString();
    EXPECT_EQ(second.name(), QStringLiteral("TapewrightMutexTest"));
}

} // namespace
} // namespace tw::app::testing
