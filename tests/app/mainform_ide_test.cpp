// The workbench as an engineer expects an IDE to behave: unsaved changes are asked
// about, typed text is never lost, the status bar says how a run ended, templates
// run, NC files are guarded and remembered, the window keeps its layout.
#include "mainformfixture.h"

#include "app/settings.h"
#include "app/windowmemory.h"
#include "app/windowopshost.h"
#include "ide/scripteditor.h"
#include "ide/watchlist.h"
#include "scriptlib/tapewrightops.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <Qsci/qsciscintilla.h>
#include <QLabel>
#include "app/findbar.h"
#include "app/nceditor.h"
#include "app/ncfilecommands.h"

namespace tw::app::testing {
namespace {

using tw::ide::SaveChoice;
using tw::script::Language;

// Walks every top-level menu of the menu bar and returns the first submenu, one level down, whose
// caption matches once accelerator ampersands are dropped, so "Recent &NC Files" matches "Recent
// NC Files"; returns nullptr when no submenu matches, and deeper submenus are not searched.
QMenu* fileSubmenu(TMainForm& form, const QString& caption)
{
    for (QAction* top : form.menuBar()->actions())
        if (top->menu())
            for (QAction* a : top->menu()->actions())
                if (a->menu() && QString(a->text()).remove(u'&') == caption)
                    return a->menu();
    return nullptr;
}

// {===== Unsaved changes

TEST_F(MainFormTest, UnsavedChangesAreAskedAboutBeforeAnyCommandCouldLoseThem)
{
    // One row per File command and answer: the choice given to the unsaved-changes question,
    // whether the save dialogs that follow a Save get file names, and whether the command is then
    // expected to complete.
    struct Case {
        const char* command;
        SaveChoice choice;
        bool saveDialogAnswered;   // for Save: the unit's save dialog gets a name
        bool goesOn;               // the command does what it was asked
    };
    // A Save whose dialog gets no name stands for cancelling the save dialog and is expected to
    // stop the command just as Cancel does; New Project has no such row.
    const Case cases[] = {
        {"Close Project", SaveChoice::Save, true, true},
        {"Close Project", SaveChoice::Save, false, false},
        {"Close Project", SaveChoice::Discard, false, true},
        {"Close Project", SaveChoice::Cancel, false, false},
        {"New Project", SaveChoice::Save, true, true},
        {"New Project", SaveChoice::Discard, false, true},
        {"New Project", SaveChoice::Cancel, false, false},
        {"Exit", SaveChoice::Save, true, true},
        {"Exit", SaveChoice::Save, false, false},
        {"Exit", SaveChoice::Discard, false, true},
        {"Exit", SaveChoice::Cancel, false, false},
    };
    // Numbers the cases so each one types different text and saves under its own names, e.g. the
    // second case types "Note('typed 2')" and saves to Kept2.psc and Kept2.ssproj.
    int n = 0;
    for (const Case& c : cases) {
        // The trace names the command, the choice as its integer value and the dialog flag, so a
        // failure shows which row it came from.
        const QString what = QStringLiteral("%1, answer %2, dialog %3").arg(QLatin1String(c.command)).arg(int(c.choice)).arg(c.saveDialogAnswered);
        SCOPED_TRACE(what.toStdString());
        const QString typed = QStringLiteral("begin\n  Note('typed %1');\nend.\n").arg(++n);
        newMainUnit(QStringLiteral("begin\nend.\n"));
        form().show();
        // Replacing the whole text through the editor is what marks the unit modified; the
        // assertion checks that before any command runs.
        form().IDEMemo1()->selectAll(true);
        form().IDEMemo1()->replaceSelectedText(typed);
        ASSERT_TRUE(form().IDEEngine1().anyModified());
        // Questions are cleared so the count checked after the command covers this case only, and
        // saveChoices holds the single answer to the save question.
        dialogs.questions.clear();
        dialogs.saveChoices = {c.choice};
        const QString unitPath = tempDir.filePath(QStringLiteral("Kept%1.psc").arg(n));
        const QString projectPath = tempDir.filePath(QStringLiteral("Kept%1.ssproj").arg(n));
        dialogs.saveAnswers.clear();
        // The names are listed unit first, then project; without them the save dialogs get no
        // name, which the rows treat as a cancelled save.
        if (c.saveDialogAnswered)
            dialogs.saveAnswers = {unitPath, projectPath};
        // A New Project that goes on opens a modal dialog after the question; rejecting it still
        // leaves no file open, which the checks below expect.
        if (QLatin1String(c.command) == QLatin1String("New Project") && c.goesOn)
            withModal([](QDialog& d) { d.reject(); }, [&] { trigger(QStringLiteral("File"), QStringLiteral("New Project")); });
        else
            trigger(QStringLiteral("File"), QString::fromLatin1(c.command));

        // Each command asks exactly once, whatever the answer, because only Unit1 has changes.
        ASSERT_EQ(dialogs.questions.size(), 1);
        // The question names the unit and ends with what the command is about to do: "closing
        // Tapewright" for Exit, "starting a new project" for New Project, and "closing the
        // project" for Close Project.
        EXPECT_EQ(dialogs.questions.front(), QStringLiteral("Unit1 has unsaved changes. Save them before %1?")
                                                 .arg(QLatin1String(c.command) == QLatin1String("Exit") ? QStringLiteral("closing Tapewright")
                                                      : QLatin1String(c.command) == QLatin1String("New Project") ? QStringLiteral("starting a new project")
                                                                                                                   : QStringLiteral("closing the project")));
        if (c.choice == SaveChoice::Save && c.saveDialogAnswered) {
            // The unit is written with CRLF line ends, so "begin\n  Note('typed 1');\nend.\n" is
            // expected on disk as "begin\r\n  Note('typed 1');\r\nend.\r\n".
            EXPECT_EQ(readBytes(unitPath), typed.toUtf8().replace("\n", "\r\n"));
        }
        const bool exit = QLatin1String(c.command) == QLatin1String("Exit");
        // Going on means Exit hides the window, while Close Project and New Project leave no file
        // open.
        if (c.goesOn) {
            if (exit) {
                EXPECT_FALSE(form().isVisible());
            } else {
                EXPECT_EQ(form().IDEEngine1().fileCount(), 0);
            }
        } else {
            // Everything as it was: the unit, its text, its unsaved state, the window.
            EXPECT_TRUE(form().isVisible());
            ASSERT_EQ(form().IDEEngine1().fileCount(), 1);
            EXPECT_EQ(form().IDEMemo1()->text(), typed);
            EXPECT_TRUE(form().IDEEngine1().anyModified());
        }
        // Hidden again so the next case starts from the same state whether or not this one closed
        // the window.
        form().hide();
    }
}

// Close Project runs first so nothing unsaved is left, then Exit must close without asking
// anything.
TEST_F(MainFormTest, NothingUnsavedMeansNoQuestion)
{
    newMainUnit(QStringLiteral("begin\nend.\n"));
    trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
    form().show();
    trigger(QStringLiteral("File"), QStringLiteral("Exit"));
    EXPECT_TRUE(dialogs.questions.isEmpty());
    EXPECT_FALSE(form().isVisible());
}

// A modified unit shows " *" after its tab name and the caption gains a leading '*' while any unit
// is modified.
TEST_F(MainFormTest, TabsAndCaptionMarkUnsavedUnits)
{
    newMainUnit(QStringLiteral("begin\nend.\n"));
    EXPECT_EQ(form().TabControl1()->tabText(0), QStringLiteral("Unit1"));
    EXPECT_FALSE(form().windowTitle().startsWith(u'*'));
    form().IDEMemo1()->setFocus();
    QTest::keyClicks(form().IDEMemo1(), QStringLiteral("x"));
    EXPECT_EQ(form().TabControl1()->tabText(0), QStringLiteral("Unit1 *"));
    EXPECT_TRUE(form().windowTitle().startsWith(u'*')) << form().windowTitle().toStdString();

    // Another unit shown: the changed one keeps its mark, the new one has none.
    form().IDEEngine1().NewUnit(Language::Pascal);
    // The caption keeps its star while Unit1 is the changed one, even though the new, unchanged
    // Unit2 is shown.
    EXPECT_EQ(form().TabControl1()->tabText(0), QStringLiteral("Unit1 *"));
    EXPECT_EQ(form().TabControl1()->tabText(1), QStringLiteral("Unit2"));
    EXPECT_TRUE(form().windowTitle().startsWith(u'*'));

    // Unit1 is made active so Save File acts on it rather than on Unit2.
    form().IDEEngine1().setActiveFile(form().IDEEngine1().file(0));
    dialogs.saveAnswers = {tempDir.filePath(QStringLiteral("Marked.psc"))};
    trigger(QStringLiteral("File"), QStringLiteral("Save File"));
    // After saving as Marked.psc the tab shows the base name without extension and without the
    // mark, and the caption loses its star because Unit2 was never changed.
    EXPECT_EQ(form().TabControl1()->tabText(0), QStringLiteral("Marked"));
    EXPECT_FALSE(form().windowTitle().startsWith(u'*'));
}

// With no project, the editor takes typing as the start of a new main unit: the text
// runs, is asked about on closing, and Save File gives it a name.
TEST_F(MainFormTest, TextTypedWithNoProjectBecomesAnUnsavedMainUnit)
{
    // Closing the project leaves no unit, so the typing below is what creates one.
    trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
    ASSERT_EQ(form().IDEEngine1().fileCount(), 0);
    form().IDEMemo1()->setFocus();
    QTest::keyClicks(form().IDEMemo1(), QStringLiteral("Print \"typed\""));
    // The first key typed creates exactly one unit, which is both the active file and the main
    // unit.
    ASSERT_EQ(form().IDEEngine1().fileCount(), 1);
    const tw::ide::ProjectFile* unit = form().IDEEngine1().ActiveFile();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit, form().IDEEngine1().mainUnit());
    EXPECT_EQ(unit->language, form().IDEScripter1().DefaultLanguage());
    EXPECT_EQ(form().IDEMemo1()->text(), QStringLiteral("Print \"typed\"")) << "nothing typed is lost or moved";
    EXPECT_TRUE(form().IDEEngine1().anyModified());

    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    // The run prints "typed", so the new unit runs in the scripter's default language.
    EXPECT_EQ(form().printBuffer().lines(), QStringList{QStringLiteral("typed")});

    const QString path = tempDir.filePath(QStringLiteral("Typed.bsc"));
    dialogs.saveAnswers = {path};
    trigger(QStringLiteral("File"), QStringLiteral("Save File"));
    // The bytes are exactly what was typed: the text has no line end, so no CRLF is added.
    EXPECT_EQ(readBytes(path), QByteArray("Print \"typed\""));
}

// Closing the project while a script runs must end the run before the project goes away.
TEST_F(MainFormTest, CloseProjectStopsARunningScriptFirst)
{
    newMainUnit(QStringLiteral("begin\n  Global1 := 5;\n  while True do ;\nend.\n"));
    // Cleared so Close Project asks nothing and needs no save answers while the script is running.
    form().IDEMemo1()->setModified(false);
    // The loop never ends by itself: the run returns only because Close Project stopped it.
    QTimer::singleShot(30, [&] { trigger(QStringLiteral("File"), QStringLiteral("Close Project")); });
    // The timer fires from the event loop that the running script keeps processing, 30 ms after
    // the run starts.
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    // The global reads what Stop Script leaves behind, not the 5 the script assigned.
    EXPECT_EQ(OpsModule::instance().global(0).toString(), QStringLiteral("0")) << "stopped as Stop Script does";
    EXPECT_FALSE(form().IDEEngine1().isRunning());
    EXPECT_EQ(form().IDEEngine1().fileCount(), 0);
    EXPECT_TRUE(form().runStatusText().startsWith(QStringLiteral("Script stopped after"))) << form().runStatusText().toStdString();
}

// {===== Templates and feedback

TEST_F(MainFormTest, EveryNewUnitTemplateCompilesAndRunsInBothDialects)
{
    // For each dialect a project, a unit and a form are created in that language, and the main
    // unit's template is then run end to end.
    for (const Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(language == Language::Basic ? "Basic" : "Pascal");
        // Discard answers the unsaved-changes question that New Project asks when the previous
        // pass left anything changed.
        dialogs.saveChoices = {SaveChoice::Discard};
        withLanguage(language, QStringLiteral("New Project"));
        withLanguage(language, QStringLiteral("New Unit"));
        withLanguage(language, QStringLiteral("New Form"));
        // The main unit, the first form unit, the unit and the second form unit.
        ASSERT_EQ(form().IDEEngine1().fileCount(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(form().IDEEngine1().file(i)->language, language);
        // The NC lines are taken before the run to show that the templates leave the program
        // untouched.
        const QStringList before = ncLines();
        reports.clear();
        // The main unit shows the first form and waits until it is closed.
        QString shownForm;
        // The main unit waits while Form1 is shown; closing it from the callback lets the run
        // finish.
        whenScriptFormUp(QStringLiteral("Form1"), [&](QWidget& f) {
            shownForm = f.windowTitle();
            f.close();
        });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        EXPECT_EQ(shownForm, QStringLiteral("Form1"));
        EXPECT_EQ(form().IDEEngine1().lastError(), QString());
        EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
        EXPECT_TRUE(form().runStatusText().startsWith(QStringLiteral("Script finished in "))) << form().runStatusText().toStdString();
        EXPECT_EQ(ncLines(), before) << "the template reads the program and changes nothing";
    }
}

// A misspelled operation must be caught at compile time, before any NC line changes.
TEST_F(MainFormTest, AMisspelledOperationIsACompileErrorWithAQuickFix)
{
    newMainUnit(QStringLiteral("begin\n  SetLinee(1, 'X');\nend.\n"));
    const QStringList before = ncLines();
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(ncLines(), before) << "nothing ran";
    EXPECT_TRUE(form().statusText().startsWith(QStringLiteral("Compile error in unit Unit1, line 2, column 3: ")))
        << form().statusText().toStdString();
    EXPECT_TRUE(form().statusText().contains(QStringLiteral("SetLinee")));
    tw::ide::ScriptEditor* editor = form().IDEMemo1();
    EXPECT_EQ(editor->errorLine(), 2);
    int line = 0, index = 0;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(index, 2) << "the caret stands at the error's column";
    // The only quick fix offered is the known operation name closest to the misspelling.
    EXPECT_EQ(editor->quickFixes(), QStringList{QStringLiteral("SetLine")});

    EXPECT_TRUE(editor->applyQuickFix(QStringLiteral("SetLine")));
    // text(1) includes the line's "\n"; only the name changed and the arguments stay as typed.
    EXPECT_EQ(editor->text(1), QStringLiteral("  SetLine(1, 'X');\n"));
    EXPECT_TRUE(editor->quickFixes().isEmpty());
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_EQ(ncLines().value(0), QStringLiteral("X"));
}

// Clicks the button [name] of the first form a script shows, as soon as it shows.
void clickWhenShown(const QString& name)
{
    // The script's form is shown modally from inside trigger, so the click cannot be made after
    // it; instead a parentless timer polls every 5 ms from within the modal loop and clicks the
    // named button on the first visible top-level widget that has one.
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, name] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible())
                continue;
            if (auto* button = top->findChild<QPushButton*>(name)) {
                // The timer is stopped and scheduled for deletion before the click, because the
                // click runs the script's handler and the timer must not fire a second time
                // meanwhile.
                poll->stop();
                poll->deleteLater();
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
    });
    poll->start();
}

TEST_F(MainFormTest, TheStatusBarSaysHowEachRunEnded)
{
    // [status]: the first panel (errors); [run]: the run panel. [click]: the button of
    // that name on the form the script shows is clicked.
    struct Case { const char* what; QString source; QString status; QString run; const char* click; };
    // Every source ends any printing after its error or stop point, so an empty print buffer shows
    // that no run went on; the event-handler case must end the whole run before "after the form"
    // is printed.
    const Case cases[] = {
        {"finished", QStringLiteral("begin\n  SetLine(1, 'x');\nend.\n"), QString(), QStringLiteral("Script finished in "), nullptr},
        {"run-time error in the main code", QStringLiteral("var a: Integer;\nbegin\n  a := 0;\n  a := 1 div a;\nend.\n"),
         QStringLiteral("Run-time error in unit Unit1, line 4: "), QStringLiteral("Script ended by a run-time error after "), nullptr},
        {"run-time error in a routine", QStringLiteral("procedure P;\nbegin\n  SetLine(1, IntToStr(StrToInt('abc')));\nend;\nbegin\n  P;\nend.\n"),
         QStringLiteral("Run-time error in unit Unit1, line 3: "), QStringLiteral("Script ended by a run-time error after "), nullptr},
        {"run-time error in an event handler",
         QStringLiteral("var f: TForm; b: TButton;\n"
                        "procedure Go(Sender: TObject);\n"
                        "begin\n"
                        "  SetLine(1, IntToStr(StrToInt('abc')));\n"
                        "end;\n"
                        "begin\n"
                        "  f := TForm.Create(nil);\n"
                        "  b := TButton.Create(f);\n"
                        "  b.Name := 'Go';\n"
                        "  b.Parent := f;\n"
                        "  b.OnClick := 'Go';\n"
                        "  f.ShowModal;\n"
                        "  Print('after the form');\n"
                        "end.\n"),
         QStringLiteral("Run-time error in unit Unit1, line 4: "), QStringLiteral("Script ended by a run-time error after "), "Go"},
        {"halted by Stop", QStringLiteral("begin\n  Stop('Halt?');\n  Print('x');\nend.\n"), QString(),
         QStringLiteral("Script stopped after "), nullptr},
        {"compile error", QStringLiteral("begin\n  a := ;\nend.\n"), QStringLiteral("Compile error in unit Unit1, line 2, column "),
         QString(), nullptr},
    };
    // Answering Abort to every Stop question lets the "halted by Stop" case end without a dialog
    // and never reach Print('x').
    form().opsHost().setStopQuestion([](const QString&) { return tw::StopAnswer::Abort; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newMainUnit(c.source);
        // Stale text is put in the status first, so a finished run must clear it rather than
        // merely leave it.
        form().display_status(QStringLiteral("left over from before"));
        if (c.click)
            clickWhenShown(QString::fromLatin1(c.click));
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        // startsWith on an empty prefix always holds, so the empty cases are also checked for
        // equality below.
        EXPECT_TRUE(form().statusText().startsWith(c.status)) << form().statusText().toStdString();
        if (c.status.isEmpty()) {
            EXPECT_EQ(form().statusText(), QString());
        }
        EXPECT_TRUE(form().runStatusText().startsWith(c.run)) << form().runStatusText().toStdString();
        if (c.run.isEmpty()) {
            EXPECT_EQ(form().runStatusText(), QString()) << "a run that never started leaves no run text";
        }
        EXPECT_TRUE(form().printBuffer().lines().isEmpty()) << "no run went past its end";
    }

    // Stopped from the window.
    newMainUnit(QStringLiteral("begin\n  while True do ;\nend.\n"));
    // Stop Script fires from the event loop while the endless loop is running, as a user's click
    // would.
    QTimer::singleShot(30, [&] { trigger(QStringLiteral("Test"), QStringLiteral("Stop Script")); });
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_TRUE(form().runStatusText().startsWith(QStringLiteral("Script stopped after "))) << form().runStatusText().toStdString();

    // A compiled script that fails.
    newMainUnit(QStringLiteral("begin\n  SetLine(1, IntToStr(StrToInt('abc')));\nend.\n"));
    // The source is run and then saved as a compiled file, which fileAnswers names, before the
    // compiled file is run.
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    const QString pcu = tempDir.filePath(QStringLiteral("fails.pcu"));
    fileAnswers = {pcu};
    trigger(QStringLiteral("File"), QStringLiteral("Save Compiled File"));
    // The status is cleared so the error checked below can come only from the compiled run.
    form().display_status(QString());
    fileAnswers = {pcu};
    trigger(QStringLiteral("Test"), QStringLiteral("Run Compiled Script"));
    EXPECT_TRUE(form().statusText().startsWith(QStringLiteral("Run-time error in unit Unit1, line 2: "))) << form().statusText().toStdString();
    EXPECT_TRUE(form().runStatusText().startsWith(QStringLiteral("Script ended by a run-time error after ")))
        << form().runStatusText().toStdString();
}

TEST_F(MainFormTest, WatchesOfAnEndedRunAreStaleAndBlanksAddNone)
{
    // Each row gives a source, the 1-based line to break on, the watch expressions, and the values
    // they must show at the pause.
    struct Case { const char* what; Language language; QString source; int breakLine; QStringList watches; QStringList values; };
    // Breaking on "s := s + 1" (Pascal) or "s = s + 1" (Basic) pauses before that line runs, so s
    // still shows 7, and Factor * 2 shows 2.5 * 2 = 5.
    const Case cases[] = {
        {"Pascal", Language::Pascal,
         QStringLiteral("const Factor = 2.5;\nvar s: Integer;\nbegin\n  s := 7;\n  s := s + 1;\nend.\n"), 5,
         {QStringLiteral("s"), QStringLiteral("Factor"), QStringLiteral("Factor * 2")},
         {QStringLiteral("7"), QStringLiteral("2.5"), QStringLiteral("5")}},
        {"Basic", Language::Basic, QStringLiteral("Const Limit = 12\nDim s\ns = 7\ns = s + 1\n"), 4,
         {QStringLiteral("s"), QStringLiteral("Limit")}, {QStringLiteral("7"), QStringLiteral("12")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        newMainUnit(c.source, c.language);
        form().IDEEngine1().DebugToggleBreak(c.breakLine);
        tw::ide::WatchListView* watches = form().IDEWatchListView1();
        // Watches are cleared each pass so the row counts match this case's list.
        form().IDEEngine1().clearWatches();
        for (const QString& w : c.watches)
            form().IDEEngine1().addWatch(w);
        bool staleAtPause = true;
        QStringList valuesAtPause;
        // At the pause the watches must be current: row 0 is checked for staleness and every value
        // is recorded; the run then resumes from the event loop once the handler has returned.
        const QMetaObject::Connection pausedOnce = QObject::connect(&form().IDEEngine1(), &tw::ide::IdeEngine::paused, &form(), [&] {
            staleAtPause = watches->isRowStale(0);
            for (int row = 0; row < watches->watchCount(); ++row)
                valuesAtPause << watches->valueText(row);
            QTimer::singleShot(0, [&] { form().IDEEngine1().RunProject(); });
        });
        trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
        // Disconnected before the next pass, since the lambda refers by reference to locals of
        // this pass.
        QObject::disconnect(pausedOnce);
        EXPECT_EQ(valuesAtPause, c.values) << "a named constant shows its value";
        EXPECT_FALSE(staleAtPause);
        // Once the run has ended every row is marked stale while still showing its last value.
        for (int row = 0; row < watches->watchCount(); ++row)
            EXPECT_TRUE(watches->isRowStale(row)) << "the run has ended";
    }
    tw::ide::WatchListView* watches = form().IDEWatchListView1();
    const int watchCount = watches->watchCount();

    // A selection of blanks adds no watch and opens no dialog.
    form().IDEMemo1()->setText(QStringLiteral("   \n"));
    form().IDEMemo1()->setSelection(0, 0, 0, 3);
    trigger(QStringLiteral("Test"), QStringLiteral("Add Watch"));
    EXPECT_EQ(watches->watchCount(), watchCount);
    EXPECT_EQ(dialogs.watchDialogs, 0);
}

// {===== NC files

TEST_F(MainFormTest, BinaryFilesAreLoadedAsNcProgramsOnlyAfterAWarning)
{
    struct Case { const char* what; QByteArray bytes; bool warned; bool answer; bool loaded; };
    // 200 'G' bytes with a 0x02 control byte at every 20th position, ten in all, which triggers
    // the warning although there is no NUL.
    QByteArray controls(200, 'G');
    for (int i = 0; i < 10; ++i) controls[i * 20] = '\x02';
    // The UTF-16 row starts with the little-endian byte-order mark and is taken as text, so its
    // NUL bytes do not count against it.
    const Case cases[] = {
        {"text", "G00 X1.\r\nM30\r\n", false, false, true},
        {"utf-16 text", QByteArray("\xFF\xFEG\0" "0\0", 6), false, false, true},
        {"nul bytes, refused", QByteArray("G00\0\0\x01", 6), true, false, false},
        {"nul bytes, loaded anyway", QByteArray("G00\0\0\x01", 6), true, true, true},
        {"control characters, refused", controls, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = tempDir.filePath(QStringLiteral("file.nc"));
        writeBytes(path, c.bytes);
        // Each case starts from the same sample program, so "loaded" can be judged as the lines no
        // longer matching the sample.
        showSampleNcProgram(*form().Memo1());
        const QStringList sample = ncLines();
        dialogs.questions.clear();
        // The single confirm answer is used only when the warning is asked; text files never use
        // it.
        dialogs.confirmAnswers = {c.answer};
        fileAnswers = {path};
        trigger(QStringLiteral("File"), QStringLiteral("Load NC"));
        EXPECT_EQ(dialogs.questions.size(), c.warned ? 1 : 0);
        if (c.warned) {
            EXPECT_TRUE(dialogs.questions.value(0).contains(QStringLiteral("does not look like an NC program")));
        }
        // Compares a bool: true when the file replaced the sample.
        EXPECT_EQ(ncLines() != sample, c.loaded);
    }
}

// Reload NC with no file loaded yet reports through the status bar, not a dialog, and leaves the
// program as it was.
TEST_F(MainFormTest, ReloadNcBeforeAnyLoadSaysThereIsNothingToReload)
{
    const QStringList sample = ncLines();
    trigger(QStringLiteral("File"), QStringLiteral("Reload NC"));
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(form().statusText(), QStringLiteral("There is no NC file to reload: load one first (Load NC)"));
    EXPECT_EQ(ncLines(), sample);
}

TEST_F(MainFormTest, SaveNcOverwritesTheLoadedFileAfterOneConfirmation)
{
    const QString path = tempDir.filePath(QStringLiteral("part.nc"));
    writeBytes(path, "G00 X1.\r\nM30\r\n");
    fileAnswers = {path};
    trigger(QStringLiteral("File"), QStringLiteral("Load NC"));
    // replaceLine is 0-based: this replaces "G00 X1." on the first line.
    form().Memo1()->replaceLine(0, QStringLiteral("G01 X2."));

    dialogs.confirmAnswers = {false};
    // Declining the overwrite leaves the file byte for byte as it was loaded.
    trigger(QStringLiteral("File"), QStringLiteral("Save NC"));
    EXPECT_EQ(readBytes(path), QByteArray("G00 X1.\r\nM30\r\n")) << "no means no";
    dialogs.confirmAnswers = {true};
    trigger(QStringLiteral("File"), QStringLiteral("Save NC"));
    EXPECT_EQ(readBytes(path), QByteArray("G01 X2.\r\nM30\r\n"));
    // Two questions: the declined save and the accepted one both asked, so only an accepted
    // overwrite is remembered.
    EXPECT_EQ(dialogs.questions.size(), 2);
    EXPECT_TRUE(dialogs.questions.value(0).startsWith(QStringLiteral("Overwrite")));

    form().Memo1()->replaceLine(1, QStringLiteral("M02"));
    trigger(QStringLiteral("File"), QStringLiteral("Save NC"));
    // After one accepted overwrite, later saves to the same file write without asking again.
    EXPECT_EQ(dialogs.questions.size(), 2) << "asked the first time only";
    EXPECT_EQ(readBytes(path), QByteArray("G01 X2.\r\nM02\r\n"));
}

// {===== Conventions

TEST_F(MainFormTest, FindReplaceAndGoToLineWorkInBothEditors)
{
    // The script has four lines plus the empty one after its final newline, so Go to Line offers
    // 5; the NC program offers 3.
    newMainUnit(QStringLiteral("begin\n  Note('x1');\n  Note('X1 and x1');\nend.\n"));
    form().Memo1()->replaceAllLines({QStringLiteral("G00 X1."), QStringLiteral("G01 x1. Y2."), QStringLiteral("M30")});
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().activateWindow();
    struct Case { const char* name; QsciScintilla* editor; int lastLine; QStringList after; };
    const Case cases[] = {
        {"script editor", form().IDEMemo1(), 5,
         {QStringLiteral("begin"), QStringLiteral("  Note('Z9');"), QStringLiteral("  Note('Z9 and Z9');"), QStringLiteral("end."), QString()}},
        {"NC program", form().Memo1(), 3, {QStringLiteral("G00 Z9."), QStringLiteral("G01 Z9. Y2."), QStringLiteral("M30")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.editor->setFocus();
        // Waits until focus has moved and the form reports this editor as the one the search
        // commands act on.
        QTRY_COMPARE(form().activeEditor(), c.editor);
        // The NC program's lines are read through its buffer, which the widget shows later.
        const auto linesOf = [&] {
            if (c.editor == form().Memo1())
                return form().Memo1()->lines();
            QStringList lines;
            // The script editor's text(i) includes its line end, which is stripped so both editors
            // give bare lines.
            for (int i = 0; i < c.editor->lines(); ++i) lines << c.editor->text(i).remove(u'\n').remove(u'\r');
            return lines;
        };
        const QStringList original = linesOf();

        dialogs.lineAnswer = 2;
        trigger(QStringLiteral("Search"), QStringLiteral("Go to Line"));
        EXPECT_EQ(dialogs.lastLineOffered, c.lastLine);
        int line = -1, index = -1;
        c.editor->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 1);
        EXPECT_EQ(form().caretPanel()->text(), QStringLiteral("Ln 2, Col 1"));

        trigger(QStringLiteral("Search"), QStringLiteral("Find"));
        EXPECT_TRUE(form().findBar()->isVisible());
        EXPECT_EQ(form().findBar()->target(), c.editor);
        form().findBar()->setFindText(QStringLiteral("x1"));
        trigger(QStringLiteral("Search"), QStringLiteral("Find Next"));
        // Compared in lower case because either "x1" or "X1" may be the match.
        EXPECT_EQ(c.editor->selectedText().toLower(), QStringLiteral("x1"));
        c.editor->getCursorPosition(&line, &index);
        EXPECT_EQ(line, 1) << "the first match after the caret";

        form().findBar()->setFindText(QStringLiteral("nowhere"));
        trigger(QStringLiteral("Search"), QStringLiteral("Find Next"));
        EXPECT_EQ(form().findBar()->message(), QStringLiteral("\"nowhere\" not found"));

        trigger(QStringLiteral("Search"), QStringLiteral("Replace"));
        form().findBar()->setFindText(QStringLiteral("x1"));
        form().findBar()->setReplaceText(QStringLiteral("Z9"));
        // Matching ignores case: the script has "x1", "X1" and "x1" (3), and the NC program has
        // "X1." and "x1." (2).
        EXPECT_EQ(form().findBar()->replaceAll(), c.name == std::string("script editor") ? 3 : 2);
        EXPECT_EQ(linesOf(), c.after);
        // Replace All is one step back.
        c.editor->undo();
        EXPECT_EQ(linesOf(), original);
    }
}

// The keys pressed as keys in the window: Alt with a menu's letter opens it; in both
// editors Ctrl+Z undoes and Ctrl+Shift+Z redoes; Ctrl+Space offers the names.
TEST_F(MainFormTest, AltOpensTheMenusAndBothEditorsTakeTheUsualKeys)
{
    newMainUnit(QStringLiteral("begin\nend.\n"));
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().activateWindow();
    QTRY_VERIFY(form().isActiveWindow());

    // Qt key codes for letters equal their upper-case ASCII codes, so the menu's first letter,
    // such as 'F' for File, gives Qt::Key_F.
    for (const char* menu : {"File", "Edit", "Search", "Test", "Help"}) {
        SCOPED_TRACE(menu);
        form().IDEMemo1()->setFocus();
        QTest::keyClick(form().IDEMemo1(), Qt::Key(menu[0]), Qt::AltModifier);
        QMenu* popup = nullptr;
        // Polls until the menu opened by the Alt key becomes the active popup.
        QTRY_VERIFY((popup = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr);
        EXPECT_EQ(popup->title().remove(u'&'), QLatin1String(menu));
        popup->close();
        // Waits for the popup to be gone so the next Alt press is not taken by the open menu.
        QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
    }

    struct Case { const char* name; QsciScintilla* editor; };
    const Case cases[] = {{"script editor", form().IDEMemo1()}, {"NC program", form().Memo1()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.editor->setFocus();
        QTRY_COMPARE(form().activeEditor(), c.editor);
        c.editor->setCursorPosition(0, 0);
        const QString before = c.editor->text();
        // "Q7" is typed at the start of the text; a single Ctrl+Z is expected to undo both
        // characters together.
        QTest::keyClicks(c.editor, QStringLiteral("Q7"));
        const QString typed = c.editor->text();
        ASSERT_EQ(typed, QStringLiteral("Q7") + before);
        QTest::keyClick(c.editor, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c.editor->text(), before);
        QTest::keyClick(c.editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(c.editor->text(), typed);
    }

    form().IDEMemo1()->setFocus();
    form().IDEMemo1()->setCursorPosition(1, 0);
    // Typing "Sca" may open the completion list by itself; it is closed so the check below sees
    // the list that Ctrl+Space opens.
    QTest::keyClicks(form().IDEMemo1(), QStringLiteral("Sca"));
    form().IDEMemo1()->cancelList();
    QTest::keyClick(form().IDEMemo1(), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(form().IDEMemo1()->isListActive());
    form().IDEMemo1()->cancelList();
    form().hide();
}

// Ctrl+S on a changed unit without a name asks for one through the save dialog, writes the file
// and clears every modified flag.
TEST_F(MainFormTest, CtrlSSavesTheActiveFile)
{
    newMainUnit(QStringLiteral("begin\nend.\n"));
    form().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form()));
    form().activateWindow();
    form().IDEMemo1()->setFocus();
    QTest::keyClicks(form().IDEMemo1(), QStringLiteral("x"));
    const QString path = tempDir.filePath(QStringLiteral("Keys.psc"));
    dialogs.saveAnswers = {path};
    QTest::keyClick(form().IDEMemo1(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_FALSE(form().IDEEngine1().anyModified());
}

// {===== Memory between starts

TEST_F(MainFormTest, RecentFilesKeepTheLastEightNewestFirst)
{
    QStringList paths;
    // Nine NC files are loaded, one more than the list keeps.
    for (int i = 1; i <= 9; ++i) {
        paths << tempDir.filePath(QStringLiteral("p%1.nc").arg(i));
        writeBytes(paths.last(), "M30\r\n");
        fileAnswers = {paths.last()};
        trigger(QStringLiteral("File"), QStringLiteral("Load NC"));
    }
    QMenu* menu = fileSubmenu(form(), QStringLiteral("Recent NC Files"));
    ASSERT_NE(menu, nullptr);
    // The menu's entries are built when it is about to show; the signal is emitted by hand because
    // the menu is never opened.
    emit menu->aboutToShow();
    ASSERT_EQ(menu->actions().size(), 8);
    // Newest first: the front is p9 and the back p2, and p1, the oldest of nine, has been dropped;
    // entries are stored as cleaned paths.
    EXPECT_EQ(menu->actions().front()->data().toString(), QDir::cleanPath(paths.last()));
    EXPECT_EQ(menu->actions().back()->data().toString(), QDir::cleanPath(paths.at(1)));

    // Opening an entry loads it and brings it to the front; a vanished file leaves the list.
    writeBytes(paths.at(3), "G00 X4.\r\n");
    // The order is p9, p8, p7, p6, p5, p4, p3, p2, so index 5 is p4, that is paths.at(3), just
    // rewritten with new content.
    menu->actions().at(5)->trigger();
    EXPECT_EQ(ncLines(), QStringList{QStringLiteral("G00 X4.")});
    QFile::remove(paths.at(8));
    // p9 no longer exists, so opening it fails and removes it from the list; p4 stays in front.
    EXPECT_FALSE(form().openRecent(WindowMemory::Kind::NcFile, paths.at(8)));
    EXPECT_FALSE(form().windowMemory().recent(WindowMemory::Kind::NcFile).contains(QDir::cleanPath(paths.at(8))));
    EXPECT_EQ(form().windowMemory().recent(WindowMemory::Kind::NcFile).front(), QDir::cleanPath(paths.at(3)));

    // Projects and units saved or opened are remembered as well.
    newMainUnit(QStringLiteral("begin\nend.\n"));
    // Save All names the unit first and the project second, and each is remembered in its own
    // list.
    dialogs.saveAnswers = {tempDir.filePath(QStringLiteral("R.psc")), tempDir.filePath(QStringLiteral("R.ssproj"))};
    trigger(QStringLiteral("File"), QStringLiteral("Save All"));
    EXPECT_EQ(form().windowMemory().recent(WindowMemory::Kind::Project).value(0), QDir::cleanPath(tempDir.filePath(QStringLiteral("R.ssproj"))));
    EXPECT_EQ(form().windowMemory().recent(WindowMemory::Kind::Unit).value(0), QDir::cleanPath(tempDir.filePath(QStringLiteral("R.psc"))));
}

TEST_F(MainFormTest, WindowGeometryAndSplittersAreRestoredAtTheNextStart)
{
    form().show();
    // The splitter sizes are read back after processing events, because the splitter may adjust
    // the requested 180, 420 and 382 to fit the window.
    form().resize(1000, 600);
    form().mainSplitter()->setSizes({180, 420, 382});
    QApplication::processEvents();
    const QList<int> sizes = form().mainSplitter()->sizes();
    const QSize size = form().size();
    form().close();
    // Destroying the workbench after close stores the layout; the new one below must restore it.
    mWorkbench.reset();

    mWorkbench = std::make_unique<Workbench>();
    // The new form needs the dialogs stub attached again, since it was created without one.
    form().setIdeDialogs(&dialogs);
    form().show();
    QApplication::processEvents();
    EXPECT_EQ(form().size(), size);
    EXPECT_EQ(form().mainSplitter()->sizes(), sizes);

}

TEST_F(MainFormTest, ThePrintPageShowsTheLastRunsPrintBufferReadOnly)
{
    QTabWidget* pager = form().AdvOfficePager1();
    QStringList tabs;
    for (int i = 0; i < pager->count(); ++i) tabs << pager->tabText(i);
    // The Plot tab's caption keeps its ampersand.
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("NC Code"), QStringLiteral("File List"), QStringLiteral("Print"), QStringLiteral("&Plot")}));
    // The Print page is the third tab, index 2, and holds the read-only print view.
    EXPECT_EQ(pager->widget(2), form().PrintMemo());
    EXPECT_TRUE(form().PrintMemo()->isReadOnly());
    newMainUnit(QStringLiteral("begin\n  Print('one');\n  Print('two');\nend.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    // Each Print call gives one line, and the page shows them joined by "\n" with no line end
    // after the last.
    EXPECT_EQ(form().PrintMemo()->toPlainText(), QStringLiteral("one\ntwo"));
}

} // namespace
} // namespace tw::app::testing
