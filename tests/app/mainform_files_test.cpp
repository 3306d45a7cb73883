// The file commands of the main window: the NC test file (Load NC, Reload NC, Save NC
// As and the label), projects and units, the save commands and closing the window
// with unsaved changes, and compiled scripts.
#include "mainformfixture.h"

#include "app/messagebox.h"

#include "app/dialogs.h"
#include "app/nceditor.h"
#include "app/ncfilecommands.h"
#include "app/progresspanel.h"
#include "ide/scripteditor.h"
#include "scriptlib/tapewrightops.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

namespace tw::app::testing {
namespace {

using tw::script::Language;

// {===== NC test file

TEST_F(MainFormTest, LoadSaveAndReloadNcFollowTheLabelRules)
{
    const QString part = tempDir.filePath(QStringLiteral("part.nc"));
    const QString copy = tempDir.filePath(QStringLiteral("copy.nc"));
    // The bytes hold a tab and trailing blanks: loading turns the tab after G00 into four spaces
    // ("G00    X1.") and keeps the three blanks after M30, which only Save NC As strips.
    writeBytes(part, "%\r\nG00\tX1.\r\nM30   \r\n%\r\n");

    // The next file dialog is answered with the path of part.nc, and its title is recorded in
    // fileDialogTitles.
    fileAnswers = {part};
    toolAction(QStringLiteral("Load NC"))->trigger();
    EXPECT_EQ(fileDialogTitles.value(0), QStringLiteral("Open NC File"));
    EXPECT_EQ(form().fileDialogs().openFilter(), QStringLiteral("NC Files (*.nc)|*.nc|All Files (*.*)|*.*"));
    EXPECT_EQ(form().fileDialogs().openInitialDir(), userFilesFolder());
    EXPECT_EQ(ncLines(), (QStringList{"%", "G00    X1.", "M30   ", "%"}));
    // After Load NC the label shows the whole path, while after Save NC As it shows only the file
    // name; ncTestFileName holds the whole path in both cases.
    EXPECT_EQ(form().FilenameDisplayBox()->text(), part);
    EXPECT_EQ(form().ncTestFileName(), part);

    fileAnswers = {copy};
    trigger(QStringLiteral("File"), QStringLiteral("Save NC As"));
    // The saved bytes keep CRLF line ends and the four spaces, but M30 loses its trailing blanks.
    EXPECT_EQ(readBytes(copy), QByteArray("%\r\nG00    X1.\r\nM30\r\n%\r\n"));
    EXPECT_EQ(ncLines().value(2), QStringLiteral("M30")) << "trailing blanks go from the editor too";
    EXPECT_EQ(form().FilenameDisplayBox()->text(), QStringLiteral("copy.nc"));
    EXPECT_EQ(form().ncTestFileName(), copy);

    // Reload reads the recorded name (the copy) and discards edits; the label stays.
    form().Memo1()->replaceLine(0, QStringLiteral("edited"));
    // The file on disk changes after the edit, so the reloaded "O1" can only come from reading the
    // file again and not from the editor's text.
    writeBytes(copy, "O1\r\n");
    trigger(QStringLiteral("File"), QStringLiteral("Reload NC"));
    EXPECT_EQ(ncLines(), QStringList{QStringLiteral("O1")});
    EXPECT_EQ(form().FilenameDisplayBox()->text(), QStringLiteral("copy.nc"));
    // reports collects every error report, so an empty list means none of the three commands
    // reported a failure.
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

TEST_F(MainFormTest, NcCommandsThatFailOrAreCancelledChangeNothing)
{
    // One command run with one answer to its file dialog, where std::nullopt means the dialog is
    // cancelled, plus whether an error report is expected.
    struct Case {
        const char* command;
        std::optional<QString> answer;
        bool reported;
    };
    const QString missing = tempDir.filePath(QStringLiteral("missing.nc"));
    // The folders on this path do not exist, so writing the file must fail.
    const QString unwritable = tempDir.filePath(QStringLiteral("no/such/folder/out.nc"));
    const Case cases[] = {
        {"Reload NC", std::nullopt, false},   // before any Load NC: the status bar says there is nothing to reload
        {"Load NC", std::nullopt, false},     // cancelled
        {"Load NC", missing, true},           // unreadable
        {"Save NC As", std::nullopt, false},  // cancelled
        {"Save NC As", unwritable, true},     // cannot be written
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the check below sees only that command's reports.
        reports.clear();
        fileAnswers = {c.answer};
        trigger(QStringLiteral("File"), QString::fromLatin1(c.command));
        EXPECT_EQ(!reports.isEmpty(), c.reported) << c.command;
        // Every case must leave the sample program, the "---" label and the empty recorded name
        // exactly as they were before any NC command.
        EXPECT_EQ(ncLines(), sampleNcProgramLines()) << c.command;
        EXPECT_EQ(form().FilenameDisplayBox()->text(), QStringLiteral("---")) << c.command;
        EXPECT_EQ(form().ncTestFileName(), QString()) << c.command;
    }
    // The failed save leaves no file behind.
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}

TEST_F(MainFormTest, ALoadCancelledInTheStatusBarKeepsTheProgram)
{
    // About 5 MB: read, split and taken in by the editor in several steps.
    const QString big = tempDir.filePath(QStringLiteral("big.nc"));
    QByteArray bytes;
    // Each line is numbered N1 to N120000 and i % 977 keeps X between 0 and 976, for example i =
    // 978 gives "N978 G01 X1.125 Y-5.5 F250.".
    for (int i = 1; i <= 120000; ++i)
        bytes += "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i % 977) + ".125 Y-5.5 F250.\r\n";
    writeBytes(big, bytes);
    ProgressPanel* panel = form().progressPanel();
    ASSERT_TRUE(form().AdvOfficeStatusBar1()->isAncestorOf(panel));
    // A delay of zero makes the panel appear as soon as the load starts.
    panel->setShowDelay(0);
    bool sawBar = false;
    // Acts from the first progress report of 200 permille or more; once the panel was seen visible
    // it returns at once, but while it is hidden each later report clicks Cancel again.
    const auto connection = QObject::connect(panel, &ProgressPanel::moved, [&](int permille) {
        if (sawBar || permille < 200)
            return;
        // Shown in the status bar (the window of the test itself is not on screen).
        sawBar = !panel->isHidden();
        QTest::mouseClick(panel->cancelButton(), Qt::LeftButton);
    });
    fileAnswers = {big};
    toolAction(QStringLiteral("Load NC"))->trigger();
    // Disconnected here, while the locals that the lambda captures by reference still exist.
    QObject::disconnect(connection);
    EXPECT_TRUE(sawBar);
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
    EXPECT_EQ(form().FilenameDisplayBox()->text(), QStringLiteral("---"));
    EXPECT_EQ(form().ncTestFileName(), QString());
    // A cancelled load is not an error: the status bar says "cancelled" and no report is made.
    EXPECT_TRUE(form().statusText().contains(QStringLiteral("cancelled"))) << form().statusText().toStdString();
    EXPECT_TRUE(reports.isEmpty()) << reports.join(u'\n').toStdString();
}

// {===== Projects and units

TEST_F(MainFormTest, ProjectsAndUnitsOpenSaveAndClose)
{
    tw::ide::IdeEngine& ide = form().IDEEngine1();
    newMainUnit(QStringLiteral("begin\nend.\n"));
    const QString unit = tempDir.filePath(QStringLiteral("Main.psc"));
    const QString project = tempDir.filePath(QStringLiteral("Job.ssproj"));
    // The save dialog of Save File is answered with Main.psc.
    dialogs.saveAnswers = {unit};
    trigger(QStringLiteral("File"), QStringLiteral("Save File"));
    EXPECT_TRUE(QFileInfo::exists(unit));
    // New Project cleared the base folder: the caption shows the whole folder.
    EXPECT_EQ(form().windowTitle(), QDir::toNativeSeparators(tempDir.absolutePath() + u'/') + QStringLiteral("Main(Pascal)"));
    dialogs.saveAnswers = {project};
    trigger(QStringLiteral("File"), QStringLiteral("SaveProjectAs"));
    EXPECT_TRUE(QFileInfo::exists(project));

    // Everything was saved, so Close Project empties the engine and the editor without asking any
    // question.
    trigger(QStringLiteral("File"), QStringLiteral("Close Project"));
    EXPECT_EQ(ide.fileCount(), 0);
    EXPECT_EQ(form().IDEMemo1()->text(), QString());
    EXPECT_TRUE(dialogs.questions.isEmpty());

    dialogs.openAnswers = {project};
    trigger(QStringLiteral("File"), QStringLiteral("Open Project"));
    ASSERT_EQ(ide.fileCount(), 1);
    // The project name comes from the file name Job.ssproj.
    EXPECT_EQ(ide.ProjectName(), QStringLiteral("Job"));
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("Main(Pascal)")));

    const QString basic = tempDir.filePath(QStringLiteral("Helper.bsc"));
    // A BASIC unit with CRLF line ends; Open Unit adds it as a second unit with its own tab.
    writeBytes(basic, "Sub Hello\r\nEnd Sub\r\n");
    dialogs.openAnswers = {basic};
    toolAction(QStringLiteral("Open Unit"))->trigger();
    ASSERT_EQ(ide.fileCount(), 2);
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("Helper(BASIC)")));
    EXPECT_EQ(form().TabControl1()->count(), 2);

    // Remove Unit asks first; "no" keeps the unit.
    dialogs.confirmAnswers = {false, true};
    trigger(QStringLiteral("Edit"), QStringLiteral("Remove Unit"));
    EXPECT_EQ(ide.fileCount(), 2);
    trigger(QStringLiteral("Edit"), QStringLiteral("Remove Unit"));
    EXPECT_EQ(ide.fileCount(), 1);
}

// {===== Saving and closing with unsaved changes

TEST_F(MainFormTest, SaveFileKeepsTheModifiedFlagWhenItsDialogIsCancelled)
{
    newMainUnit(QStringLiteral("begin\nend.\n"));
    form().IDEMemo1()->insert(QStringLiteral(" "));   // an edit: the editor is modified
    // No save answer is queued, so the one save dialog is taken as cancelled.
    trigger(QStringLiteral("File"), QStringLiteral("Save File"));
    EXPECT_EQ(dialogs.saveDialogs, 1);
    EXPECT_TRUE(form().IDEMemo1()->isModified()) << "nothing was saved, so the changes are still unsaved";

    const QString unit = tempDir.filePath(QStringLiteral("Kept.psc"));
    dialogs.saveAnswers = {unit};
    trigger(QStringLiteral("File"), QStringLiteral("Save File"));
    EXPECT_FALSE(form().IDEMemo1()->isModified());
    EXPECT_TRUE(QFileInfo::exists(unit));
}

TEST_F(MainFormTest, ClosingAsksBeforeLosingChangesToUnitsNotShown)
{
    // Cancel keeps the window open and Discard lets it close; the loop runs the two choices in
    // that order.
    for (const bool closeAnyway : {false, true}) {
        newMainUnit(QStringLiteral("begin\nend.\n"));
        tw::ide::ProjectFile* main = form().IDEEngine1().ActiveFile();
        form().IDEMemo1()->setText(QStringLiteral("begin\n  Note('changed');\nend.\n"));
        form().IDEMemo1()->setModified(true);
        // NewUnit shows a new unit, and clearing the editor's flag leaves only main->modified set,
        // so the question can only come from a unit that is not shown.
        form().IDEEngine1().NewUnit(tw::script::Language::Pascal);   // the main unit is no longer shown
        form().IDEMemo1()->setModified(false);
        ASSERT_TRUE(main->modified);
        // Shown, so that isVisible tells whether the close went through.
        form().show();
        dialogs.questions.clear();
        // One save choice per question, and exactly one question is expected.
        dialogs.saveChoices = {closeAnyway ? tw::ide::SaveChoice::Discard : tw::ide::SaveChoice::Cancel};
        trigger(QStringLiteral("File"), QStringLiteral("Exit"));
        ASSERT_EQ(dialogs.questions.size(), 1) << closeAnyway;
        EXPECT_TRUE(dialogs.questions.front().startsWith(main->UnitName + QStringLiteral(" has unsaved changes")))
            << dialogs.questions.front().toStdString();
        EXPECT_EQ(form().isVisible(), !closeAnyway);
        form().hide();
    }
}

TEST_F(MainFormTest, ClosingStopsARunningScript)
{
    // The script sets Global1 and then loops forever, so only closing the window can end the run.
    newMainUnit(QStringLiteral("begin\n  Global1 := 5;\n  while True do ;\nend.\n"));
    form().IDEMemo1()->setModified(false);
    form().show();
    // The close comes from the event loop 30 ms after Run Script starts, while the run is still
    // going.
    QTimer::singleShot(30, [&] { form().close(); });
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    EXPECT_FALSE(form().IDEEngine1().isRunning());
    EXPECT_FALSE(form().isVisible());
    // Global1 reads "0" afterwards, not the 5 the script set.
    EXPECT_EQ(OpsModule::instance().global(0).toString(), QStringLiteral("0"));
}

// {===== Compiled scripts

TEST_F(MainFormTest, SaveCompiledFileAndRunCompiledScript)
{
    const QString pcu = tempDir.filePath(QStringLiteral("job.pcu"));
    // Nothing compiled yet: reported, nothing written.
    fileAnswers = {pcu};
    // Before anything is compiled, the dialog still opens with its title and filter, but the
    // command reports one error and writes nothing.
    trigger(QStringLiteral("File"), QStringLiteral("Save Compiled File"));
    EXPECT_EQ(fileDialogTitles.value(0), QStringLiteral("Save Compiled Script File"));
    // The filter is a list of description and pattern pairs separated by "|".
    EXPECT_EQ(form().fileDialogs().saveFilter(), QStringLiteral("Compiled Script Files (*.pcu)|*.pcu|All Files (*.*)|*.*"));
    EXPECT_EQ(reports.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(pcu));

    newMainUnit(QStringLiteral("begin\n  SetLine(2, 'compiled');\n  Print('p');\nend.\n"));
    // Run Script compiles the unit, so Save Compiled File now has code to write.
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    fileAnswers = {pcu};
    trigger(QStringLiteral("File"), QStringLiteral("Save Compiled File"));
    EXPECT_TRUE(QFileInfo::exists(pcu));

    showSampleNcProgram(*form().Memo1());
    fileAnswers = {pcu};
    trigger(QStringLiteral("Test"), QStringLiteral("Run Compiled Script"));
    EXPECT_EQ(fileDialogTitles.last(), QStringLiteral("Open Compiled Script File"));
    EXPECT_EQ(form().fileDialogs().openFilter(), QStringLiteral("Compiled Script Files (*.pcu)|*.pcu|All Files (*.*)|*.*"));
    EXPECT_EQ(ncLines().value(1), QStringLiteral("compiled"));
    // The count is still 1 from the first attempt: running the compiled script added no report.
    EXPECT_EQ(reports.size(), 1);

    // A file that is no compiled script: reported, nothing runs.
    const QString bogus = tempDir.filePath(QStringLiteral("bogus.pcu"));
    writeBytes(bogus, "not compiled code");
    showSampleNcProgram(*form().Memo1());
    fileAnswers = {bogus};
    trigger(QStringLiteral("Test"), QStringLiteral("Run Compiled Script"));
    // Only the report for bogus.pcu is added, and the NC program is left as it was.
    EXPECT_EQ(reports.size(), 2);
    EXPECT_TRUE(reports.last().contains(QStringLiteral("bogus.pcu"))) << reports.last().toStdString();
    EXPECT_EQ(ncLines(), sampleNcProgramLines());
}

// {===== Files given to the program

TEST_F(MainFormTest, FilesOpenByTheirType)
{
    // NC programs under any of their names go to the NC pane.
    for (const char* name : {"a.nc", "b.TAP", "c.ngc", "d.cnc", "e.mpf"}) {
        const QString file = tempDir.filePath(QString::fromLatin1(name));
        writeBytes(file, QByteArray("N10 G0 X1\r\nN20 (") + name + ")\r\n");
        // openFile picks the pane by the file's extension; each NC file also becomes the recorded
        // test file.
        form().openFile(file);
        // The CRLF line ends are gone from the lines in the editor.
        EXPECT_EQ(ncLines(), (QStringList{"N10 G0 X1", QStringLiteral("N20 (%1)").arg(QString::fromLatin1(name))})) << name;
        EXPECT_EQ(form().ncTestFileName(), file) << name;
    }
    // Units go to the script editor.
    const QString unit = tempDir.filePath(QStringLiteral("Opened.psc"));
    writeBytes(unit, "begin\nend.\n");
    form().openFile(unit);
    ASSERT_NE(form().IDEEngine1().ActiveFile(), nullptr);
    EXPECT_TRUE(form().windowTitle().endsWith(QStringLiteral("Opened(Pascal)"))) << form().windowTitle().toStdString();

    // A compiled script runs only after a yes.
    newMainUnit(QStringLiteral("begin\n  SetLine(1, 'ran');\nend.\n"));
    trigger(QStringLiteral("Test"), QStringLiteral("Run Script"));
    // The script is compiled by a run and then saved, so there is a .pcu file to open.
    const QString pcu = tempDir.filePath(QStringLiteral("opened.pcu"));
    fileAnswers = {pcu};
    trigger(QStringLiteral("File"), QStringLiteral("Save Compiled File"));
    ASSERT_TRUE(QFileInfo::exists(pcu));
    for (const bool yes : {false, true}) {
        showSampleNcProgram(*form().Memo1());
        QString question;
        // The first lambda handles the modal question that the second lambda's openFile raises;
        // Button2 answers yes and Button3 no.
        withModal([&](QDialog& d) {
            auto& box = dynamic_cast<TMy&>(d);
            question = box.BodyLabel->text();
            (yes ? box.Button2 : box.Button3)->click();
        }, [&] { form().openFile(pcu); });
        EXPECT_TRUE(question.contains(QStringLiteral("opened.pcu"))) << question.toStdString();
        EXPECT_EQ(ncLines().value(0) == QStringLiteral("ran"), yes);
    }
}

} // namespace
} // namespace tw::app::testing
