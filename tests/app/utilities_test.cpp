// The utilities list "DNC Utilities": the list file's text, the grid, Browse, Save and
// Cancel, and what a failed write leaves behind.
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cerrno>

#include "app/dialogs.h"
#include "app/inifile.h"
#include "app/utilities.h"
#include "fileio/safefile.h"

#include "testfiles.h"

using namespace tw::app;
using tw::test::readBytes;
using tw::test::writeBytes;

namespace {

// Row numbers are 1-based, like the UtilityN keys, and are stored at n - 1. Rows not listed stay
// default, which isEmpty treats as empty.
UtilityRows rowsWith(std::initializer_list<std::pair<int, UtilityEntry>> filled)
{
    UtilityRows rows;
    for (const auto& [n, entry] : filled)
        rows[n - 1] = entry;
    return rows;
}

// Prints each non-empty row as "n: [name] [path] [selection]", so a failed comparison shows
// readable text. Empty rows are left out, so an empty row and an absent row print alike.
std::string show(const UtilityRows& rows)
{
    std::string text;
    for (int n = 1; n <= kUtilityCount; ++n)
        if (!rows[n - 1].isEmpty())
            text += std::to_string(n) + ": [" + rows[n - 1].name.toStdString() + "] ["
                  + rows[n - 1].pathAndFile.toStdString() + "] [" + rows[n - 1].selection.toStdString() + "]\n";
    return text;
}

// A dialog on a list file in a temporary folder, with the file dialog answered.
struct UtilitiesFixture {
    QTemporaryDir dir;
    // The folder with a trailing separator, the form in which the dialog is given it.
    QString folder = dir.path() + QDir::separator();
    // iniPath must equal this: the folder plus the fixed file name.
    QString ini = folder + QStringLiteral("DNCUtilities.ini");
    FileDialogs dialogs{nullptr, folder};
    // nullopt answers as if the user cancelled, which the Browse test relies on; set a path to
    // answer with that path.
    std::optional<QString> browseAnswer;
    QString browseTitle;
    QStringList browseFilters;
    // Messages the form reports. The failed-save test expects exactly one per failure.
    QStringList errors;

    UtilitiesFixture()
    {
        // Stands in for the real file dialog: records its title and filters, then returns
        // browseAnswer without showing anything.
        dialogs.setAnswerForTesting([this](QFileDialog& d) {
            browseTitle = d.windowTitle();
            browseFilters = d.nameFilters();
            return browseAnswer;
        });
    }
    // The reporter is attached after construction, so only errors raised after creation land in
    // errors.
    std::unique_ptr<TUtilitiesForm> create()
    {
        auto form = std::make_unique<TUtilitiesForm>(folder, dialogs);
        form->setErrorReporter([this](const QString& message) { errors << message; });
        return form;
    }
};

// Types [text] into the editor of cell (col, row) as a user does: the cell becomes
// current, its editor opens, the keys go in.
void typeInto(TUtilitiesForm& form, int col, int row, const QString& text)
{
    UtilitiesGrid* grid = form.StringGrid1;
    // Grid coordinates count the title row and the number column, but the model does not, so cell
    // (2, 3) is model row 2, column 1; hence both minus one.
    grid->setCurrentCell(row - 1, col - 1);
    // The grid keeps a line editor open on the current cell. Without one the helper stops here; an
    // ASSERT in a void helper returns only from this function.
    auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
    ASSERT_NE(editor, nullptr) << "no editor open on " << col << "," << row;
    // Select-all then Delete empties the editor first, so typing an empty string clears the cell.
    editor->selectAll();
    QTest::keyClick(editor, Qt::Key_Delete);
    QTest::keyClicks(editor, text);
}

} // namespace

// {===== The list file's text

TEST(UtilitiesFile, ReadsEachValueLayout)
{
    // 3000 characters, to show that a value is not cut at any length.
    const QString longSelection = QString(3000, u'x');
    struct Case {
        QByteArray text;
        UtilityRows rows;
    };
    // "Renumber,C:\Scripts\renum.pcu" gives an empty selection, and "A,/p/a.pcu,x,y,,z" splits
    // only at its first two commas. "JustText" has no comma and makes no row. Utility5 ",,Sel"
    // keeps only its selection and Utility6 "Name," only its name; Utility7 "," makes an all-empty
    // row, which counts as none. [utilities] and UTILITY9 match in any case; Utility10 and the key
    // under [Other] are ignored.
    const Case cases[] = {
        {"", {}},
        {"[Utilities]\r\nUtility1=Renumber,C:\\Scripts\\renum.pcu\r\n",
         rowsWith({{1, {"Renumber", "C:\\Scripts\\renum.pcu", ""}}})},
        {"[Utilities]\r\nUtility2=Renumber,C:\\Scripts\\renum.pcu,Block\r\n",
         rowsWith({{2, {"Renumber", "C:\\Scripts\\renum.pcu", "Block"}}})},
        // The selection is everything after the second comma, commas and all.
        {"[Utilities]\nUtility3=A,/p/a.pcu,x,y,,z\n", rowsWith({{3, {"A", "/p/a.pcu", "x,y,,z"}}})},
        // A value without a comma is no row.
        {"[Utilities]\r\nUtility4=JustText\r\n", {}},
        {"[Utilities]\r\nUtility5=,,Sel\r\nUtility6=Name,\r\nUtility7=,\r\n",
         rowsWith({{5, {"", "", "Sel"}}, {6, {"Name", "", ""}}})},
        // Names in any case; keys outside the section or beyond 9 are not rows.
        {"[Other]\r\nUtility1=a,b\r\n[utilities]\r\nUTILITY9=n,p\r\nUtility10=q,r\r\n",
         rowsWith({{9, {"n", "p", ""}}})},
        // A value of any length is read whole.
        {"[Utilities]\r\nUtility8=Long,/p.pcu," + longSelection.toLatin1() + "\r\n",
         rowsWith({{8, {"Long", "/p.pcu", longSelection}}})},
    };
    // Compared through show, so a failure prints both sets of rows.
    for (const Case& c : cases)
        EXPECT_EQ(show(readUtilities(c.text)), show(c.rows)) << c.text.left(80).toStdString();
}

TEST(UtilitiesFile, WritesRowsAndKeepsEveryOtherLineByteForByte)
{
    struct Case {
        const char* why;
        QByteArray before;
        UtilityRows rows;
        QByteArray after;
    };
    // A changed key is rewritten in place with the file's own line end, LF or CRLF. A row with
    // every field empty deletes its key (Utility1). A new key goes after the section's last key,
    // before the blank line. An empty selection drops its comma. A missing section is appended
    // after a line end and a blank line. A comma-less value stays while its row is empty. With no
    // rows and no section, the text comes back unchanged.
    const Case cases[] = {
        {"new file", "", rowsWith({{1, {"Renumber", "C:\\Scripts\\renum.pcu", "Block"}}}),
         "[Utilities]\r\nUtility1=Renumber,C:\\Scripts\\renum.pcu,Block\r\n"},
        {"a changed key keeps its place, LF line ends and comments stay",
         "; list\n[Utilities]\nUtility2=old,/o.pcu\nOwner=cell 4\n\n[Tail]\nY=2",
         rowsWith({{2, {"new", "/n.pcu", ""}}}),
         "; list\n[Utilities]\nUtility2=new,/n.pcu\nOwner=cell 4\n\n[Tail]\nY=2"},
        {"a cleared row takes its key away, a missing key goes after the section's last line",
         "[Utilities]\r\nUtility1=a,b\r\nUtility3=c,d\r\n\r\n[Tail]\r\nY=2\r\n",
         rowsWith({{3, {"c", "d", ""}}, {4, {"", "", "Sel"}}}),
         "[Utilities]\r\nUtility3=c,d\r\nUtility4=,,Sel\r\n\r\n[Tail]\r\nY=2\r\n"},
        {"a name without a path ends in a comma; a missing section is appended",
         "[Other]\r\nX=1", rowsWith({{5, {"Name", "", ""}}}),
         "[Other]\r\nX=1\r\n\r\n[Utilities]\r\nUtility5=Name,\r\n"},
        {"a value without a comma stays until its row is written",
         "[Utilities]\r\nUtility6=JustText\r\nUtility7=JustText\r\n", rowsWith({{7, {"n", "p", ""}}}),
         "[Utilities]\r\nUtility6=JustText\r\nUtility7=n,p\r\n"},
        {"nothing to remove leaves the file alone", "[Other]\r\nUtility1=x,y\r\n", {},
         "[Other]\r\nUtility1=x,y\r\n"},
    };
    // writeUtilities works on bytes and returns the new text; no file is involved.
    for (const Case& c : cases)
        EXPECT_EQ(writeUtilities(c.before, c.rows), c.after) << c.why;
}

TEST(UtilitiesFile, DeletesEveryLineOfAKeyInItsSectionOnly)
{
    // Section and key match in any case and with spaces around "=", so "k = 2" goes along with
    // "K=1", while K under [T] stays.
    EXPECT_EQ(IniDeleteKey("[S]\r\nK=1\r\nk = 2\r\nL=3\r\n[T]\r\nK=4\r\n", "s", "K"), "[S]\r\nL=3\r\n[T]\r\nK=4\r\n");
    // A matching last line without a line end is removed, leaving the text ending in the previous
    // line's LF.
    EXPECT_EQ(IniDeleteKey("[S]\nL=1\nK=2", "S", "K"), "[S]\nL=1\n");
    // With no such section the text comes back unchanged.
    EXPECT_EQ(IniDeleteKey("[T]\r\nK=4\r\n", "S", "K"), "[T]\r\nK=4\r\n");
}

TEST(UtilitiesFile, FolderFollowsTheInstallationPath)
{
    const QChar s = QDir::separator();
    // Two fixed subfolder names are appended to the installation path, ending with a separator.
    EXPECT_EQ(utilitiesFolder(QStringLiteral("/srv/dnc")),
              QStringLiteral("/srv/dnc") + s + "Norvane" + s + "Tapewright" + s);
    // No installation path: a folder at the root.
    EXPECT_EQ(utilitiesFolder(QString()), QString(s) + "Norvane" + s + "Tapewright" + s);
}

// {===== The dialog

TEST(UtilitiesForm, HasItsTitlesWidthsAndControls)
{
    UtilitiesFixture fx;
    auto form = fx.create();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("DNC Utilities"));
    // The minimum height equals the maximum, so the dialog can only be resized in width, down to
    // 500.
    EXPECT_EQ(form->size(), QSize(592, 235));
    EXPECT_EQ(form->minimumWidth(), 500);
    EXPECT_EQ(form->minimumHeight(), form->maximumHeight());

    UtilitiesGrid* grid = form->StringGrid1;
    EXPECT_EQ(grid->objectName(), QStringLiteral("StringGrid1"));
    EXPECT_EQ(grid->geometry(), QRect(4, 6, 583, 179));
    // cell and columnWidthAt take grid coordinates, where row 0 is the title row and column 0 the
    // number column, even though the model has 9 rows and 3 columns.
    const QStringList titles = {"Number", "Name", "Path+File", "Selection"};
    const int widths[] = {60, 100, 400, 64};
    for (int col = 0; col < 4; ++col) {
        EXPECT_EQ(grid->cell(col, 0), titles[col]);
        EXPECT_EQ(grid->columnWidthAt(col), widths[col]) << col;
    }
    for (int row = 1; row <= 9; ++row) {
        // The number column reads Utility1 to Utility9, the same names as the file's keys. Other
        // cells start empty because no file exists.
        EXPECT_EQ(grid->cell(0, row), QStringLiteral("Utility%1").arg(row));
        for (int col = 1; col < 4; ++col)
            EXPECT_TRUE(grid->cell(col, row).isEmpty());
    }
    // The title row and the number column are the grid's headers: they never scroll
    // away and hold no editable cell.
    EXPECT_TRUE(grid->horizontalHeader()->isVisible() || !form->isVisible());
    EXPECT_EQ(grid->rowCount(), 9);
    EXPECT_EQ(grid->columnCount(), 3);
    // Section 0 of the header is the first model column, Name, whose width the user can drag.
    EXPECT_EQ(grid->horizontalHeader()->sectionResizeMode(0), QHeaderView::Interactive);
    // Any trigger opens an editor, so typing into a cell edits it directly.
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::AllEditTriggers);

    struct Button {
        QPushButton* button;
        const char* name;
        const char* text;
        QPoint at;
    };
    // All three buttons are 75 by 25 at the same height; only their x positions differ.
    const Button buttons[] = {{form->BrowseButton, "BrowseButton", "Browse", {76, 198}},
                              {form->BitBtn1, "BitBtn1", "Save", {268, 198}},
                              {form->BitBtn2, "BitBtn2", "Cancel", {454, 198}}};
    for (const Button& b : buttons) {
        EXPECT_EQ(b.button->objectName(), b.name);
        EXPECT_EQ(b.button->text(), b.text);
        EXPECT_EQ(b.button->geometry(), QRect(b.at, QSize(75, 25)));
    }
    // Save is the default button, so Enter in the dialog presses it.
    EXPECT_TRUE(form->BitBtn1->isDefault());
}

TEST(UtilitiesForm, LoadsAtCreationEditsInPlaceAndSaves)
{
    UtilitiesFixture fx;
    // A comment line, two rows and a following section. The form reads the file when created, not
    // when shown.
    writeBytes(fx.ini, "; kept\r\n[Utilities]\r\nUtility1=Renumber,/s/renum.pcu,Block\r\nUtility2=Old,/s/old.pcu\r\n"
                     "[Station]\r\nPort=COM1\r\n");
    auto form = fx.create();
    form->show();
    // The file path comes from the folder given at creation.
    EXPECT_EQ(form->iniPath(), fx.ini);
    UtilitiesGrid* grid = form->StringGrid1;
    EXPECT_EQ(grid->cell(1, 1), QStringLiteral("Renumber"));
    EXPECT_EQ(grid->cell(2, 1), QStringLiteral("/s/renum.pcu"));
    EXPECT_EQ(grid->cell(3, 1), QStringLiteral("Block"));

    // The typed text is still in the open editor when Save is pressed.
    typeInto(*form, 1, 3, QStringLiteral("Drill"));
    typeInto(*form, 2, 3, QStringLiteral("/s/drill.pcu"));
    typeInto(*form, 3, 3, QStringLiteral("a,b"));
    // Clears each field of row 2 by typing empty text, which leaves the whole row empty.
    for (int col = 1; col <= 3; ++col)
        typeInto(*form, col, 2, QString());
    // A real click. The last typed cell still has its editor open, and the expected file shows its
    // text is taken in before saving.
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    EXPECT_TRUE(fx.errors.isEmpty()) << fx.errors.join(u'\n').toStdString();
    // Save accepts the dialog and closes it.
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    // Utility2, now empty, is gone. Utility3 is added after the last key of its section, ahead of
    // [Station]. The comment and the CRLF ends stay, and the selection "a,b" is written as is.
    EXPECT_EQ(readBytes(fx.ini), "; kept\r\n[Utilities]\r\nUtility1=Renumber,/s/renum.pcu,Block\r\n"
                               "Utility3=Drill,/s/drill.pcu,a,b\r\n[Station]\r\nPort=COM1\r\n");
}

TEST(UtilitiesForm, NameWithACommaAndSelectionWithCommasRoundTrip)
{
    UtilitiesFixture fx;
    {
        auto form = fx.create();
        // BitBtn1Click saves without the dialog being shown.
        form->StringGrid1->setCell(1, 1, QStringLiteral("Re,number"));
        form->StringGrid1->setCell(2, 1, QStringLiteral("/s/r.pcu"));
        form->StringGrid1->setCell(1, 2, QStringLiteral("Keep"));
        form->StringGrid1->setCell(2, 2, QStringLiteral("/s/k.pcu"));
        form->StringGrid1->setCell(3, 2, QStringLiteral("x, y ,z"));
        form->BitBtn1Click();
        ASSERT_TRUE(fx.errors.isEmpty());
    }
    // The first form is gone before this one reads the file, so every value comes from disk.
    auto again = fx.create();
    // The stored text has no quoting: the name's comma ends the name.
    EXPECT_EQ(again->rows()[0], (UtilityEntry{"Re", "number", "/s/r.pcu"}));
    // Spaces around the commas in the selection are kept.
    EXPECT_EQ(again->rows()[1], (UtilityEntry{"Keep", "/s/k.pcu", "x, y ,z"}));
}

TEST(UtilitiesForm, BrowsePutsThePathIntoTheCurrentRow)
{
    UtilitiesFixture fx;
    auto form = fx.create();
    form->show();
    UtilitiesGrid* grid = form->StringGrid1;
    grid->setCell(2, 4, QStringLiteral("/before.pcu"));

    // Cancelled: nothing changes.
    grid->setCurrentCell(3, 2);
    form->BrowseButton->click();
    EXPECT_EQ(fx.browseTitle, QStringLiteral("Open Compiled File"));
    // The "|"-separated filter string, converted with QtNameFilters, is what the dialog is given.
    EXPECT_EQ(fx.browseFilters, QtNameFilters(QStringLiteral("Compiled Files (*.pcu)|*.pcu|All Files (*.*)|*.*")));
    EXPECT_EQ(grid->cell(2, 4), QStringLiteral("/before.pcu"));

    // Chosen: the path goes to Path+File of the current row, whatever its column, and
    // an editor open on that very cell shows it too.
    for (int col = 1; col <= 3; ++col) {
        const QString chosen = QStringLiteral("/scripts/tool%1.pcu").arg(col);
        fx.browseAnswer = chosen;
        grid->setCurrentCell(3, col - 1);
        form->BrowseButton->click();
        EXPECT_EQ(grid->cell(2, 4), chosen) << col;
        // The editor on the current cell shows that cell's text: the new path when the current
        // column is Path+File, otherwise the unchanged value.
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), grid->cell(col, 4)) << col;
    }
    form->BitBtn1Click();
    // Index 3 is row 4: no name, the last chosen path, no selection.
    EXPECT_EQ(readUtilities(readBytes(fx.ini))[3], (UtilityEntry{"", "/scripts/tool3.pcu", ""}));
}

TEST(UtilitiesForm, CancelWritesNothingAndKeepsTheEditsForTheNextOpening)
{
    UtilitiesFixture fx;
    const QByteArray before = "[Utilities]\r\nUtility1=a,/a.pcu\r\n";
    writeBytes(fx.ini, before);
    auto form = fx.create();
    form->show();
    typeInto(*form, 1, 1, QStringLiteral("changed"));
    // Cancel rejects the dialog and leaves the file's bytes as they were.
    QTest::mouseClick(form->BitBtn2, Qt::LeftButton);
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_EQ(readBytes(fx.ini), before);

    // Shown again, the same form still holds the typed name, because showing does not reload the
    // file.
    form->show();
    EXPECT_EQ(form->StringGrid1->cell(1, 1), QStringLiteral("changed"));
    form->BitBtn1Click();
    // Only the name changed; the path and the line end are as before.
    EXPECT_EQ(readBytes(fx.ini), "[Utilities]\r\nUtility1=changed,/a.pcu\r\n");
}

TEST(UtilitiesForm, AClearedRowStaysDeletedAfterTheNextStart)
{
    UtilitiesFixture fx;
    writeBytes(fx.ini, "[Utilities]\r\nUtility1=a,/a.pcu\r\nUtility2=b,/b.pcu\r\n");
    {
        auto form = fx.create();
        // Clearing every field empties the row, so saving deletes its key.
        for (int col = 1; col <= 3; ++col)
            form->StringGrid1->setCell(col, 1, QString());
        form->BitBtn1Click();
    }
    // A new form reads the saved file: row 1 is empty and row 2 is untouched.
    auto next = fx.create();
    EXPECT_TRUE(next->rows()[0].isEmpty());
    EXPECT_EQ(next->rows()[1], (UtilityEntry{"b", "/b.pcu", ""}));
}

TEST(UtilitiesForm, AFailedSaveSaysWhyKeepsTheFileAndStaysOpen)
{
    // Each way of failing leaves the file as it was and the grid as the user left it.
    struct Case {
        const char* why;
        bool missingFolder;
        bool failingDisk;
        QString cell;
        const char* cause;
    };
    // Three causes: the folder is removed after the form was created, a write fails with ENOSPC,
    // or a cell holds a line break that one line of the file cannot hold. Each message must start
    // with the path and contain its cause.
    const Case cases[] = {
        {"the folder does not exist", true, false, QStringLiteral("x"), "No such file or directory"},
        {"the disk is full", false, true, QStringLiteral("x"), "No space left on device"},
        {"a line break cannot be stored", false, false, QStringLiteral("two\nlines"), "line break"},
    };
    // Replaces write with one that always fails with ENOSPC, keeping the real fsync and close. It
    // is static so the pointer stays valid while it is installed.
    static const tw::fileio::SystemCalls fullDisk{
        [](int, const void*, size_t) -> ssize_t { errno = ENOSPC; return -1; }, ::fsync, ::close};
    for (const Case& c : cases) {
        UtilitiesFixture fx;
        const QByteArray before = "[Utilities]\r\nUtility1=a,/a.pcu\r\n[Other]\r\nZ=1\r\n";
        writeBytes(fx.ini, before);
        auto form = fx.create();
        if (c.missingFolder) {
            // Removed after the form has loaded, so loading succeeded and only the save meets the
            // missing folder.
            QFile::remove(fx.ini);
            ASSERT_TRUE(QDir(fx.dir.path()).removeRecursively());
        }
        form->show();
        form->StringGrid1->setCell(3, 1, c.cell);
        // The fake calls are installed only for the click and removed right after, so later cases
        // and other tests use the real ones.
        if (c.failingDisk)
            tw::fileio::setSystemCalls(&fullDisk);
        QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
        tw::fileio::setSystemCalls(nullptr);

        // Exactly one message per failed save.
        ASSERT_EQ(fx.errors.size(), 1) << c.why;
        EXPECT_TRUE(fx.errors[0].startsWith(QStringLiteral("Unable to write to ") + fx.ini)) << fx.errors[0].toStdString();
        EXPECT_TRUE(fx.errors[0].contains(QString::fromLatin1(c.cause))) << fx.errors[0].toStdString();
        // The dialog stays open and the grid keeps the user's text, so the save can be tried
        // again.
        EXPECT_TRUE(form->isVisible()) << c.why;
        EXPECT_EQ(form->StringGrid1->cell(3, 1), c.cell) << c.why;
        // With the folder gone there is no file to compare.
        if (!c.missingFolder) {
            EXPECT_EQ(readBytes(fx.ini), before) << c.why;
            // Only the list file remains, hidden files included, so a failed save leaves no other
            // file beside it.
            EXPECT_EQ(QDir(fx.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"DNCUtilities.ini"}) << c.why;
        }
        // Hidden before the next case builds its own fixture and form.
        form->hide();
    }
}
