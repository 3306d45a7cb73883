// The file dialog routines, the message box, help and the shell "Open" routine.
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

#include "app/dialogs.h"

using namespace tw::app;

// QtNameFilters turns Windows-style "description|patterns" pairs into Qt entries "description
// (patterns)". The description is kept exactly, even its own parentheses and a leading blank. ";"
// between patterns becomes a space and "*.*" becomes "*". For example, "Scripts|*.psc;*.bsc" gives
// "Scripts (*.psc *.bsc)", and an empty string gives an empty list.
TEST(FileDialogs, FiltersInQtsForm)
{
    struct Case {
        const char* windows;
        QStringList qt;
    };
    const Case cases[] = {
        {"NC Files (*.nc)|*.nc|All Files (*.*)|*.*", {"NC Files (*.nc) (*.nc)", "All Files (*.*) (*)"}},
        {"All Files (*.*)|*.*", {"All Files (*.*) (*)"}},
        {"Scripts|*.psc;*.bsc", {"Scripts (*.psc *.bsc)"}},
        {" Files (*.x)|*.x", {" Files (*.x) (*.x)"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QtNameFilters(c.windows), c.qt) << c.windows;
}

// The titles are "Open <kind> File" and "Save <kind> File", so an empty kind leaves two spaces.
// With an empty kind the open filter drops the typed entry and keeps only All Files, but the save
// filter still has " Files (*.x)".
TEST(FileDialogs, RoutinesSetTitleFilterAndDefaultExtension)
{
    struct Case {
        const char* kind;
        const char* ext;
        const char* openTitle;
        const char* openFilter;
        const char* saveTitle;
        const char* saveFilter;
    };
    const Case cases[] = {
        {"NC", "nc", "Open NC File", "NC Files (*.nc)|*.nc|All Files (*.*)|*.*",
         "Save NC File", "NC Files (*.nc)|*.nc|All Files (*.*)|*.*"},
        {"Compiled Script", "pcu", "Open Compiled Script File",
         "Compiled Script Files (*.pcu)|*.pcu|All Files (*.*)|*.*", "Save Compiled Script File",
         "Compiled Script Files (*.pcu)|*.pcu|All Files (*.*)|*.*"},
        {"", "x", "Open  File", "All Files (*.*)|*.*", "Save  File", " Files (*.x)|*.x|All Files (*.*)|*.*"},
    };
    QTemporaryDir userFiles;
    const QString folder = userFiles.path() + QDir::separator();
    for (const Case& c : cases) {
        // A fresh FileDialogs per case keeps one case's settings from leaking into the next.
        FileDialogs dialogs(nullptr, folder);
        QFileDialog* seen = nullptr;
        // The hook receives the dialog in place of running it, and returning nullopt answers as a
        // cancel. Recording the dialog lets its settings be checked afterwards.
        dialogs.setAnswerForTesting([&](QFileDialog& d) -> std::optional<QString> {
            seen = &d;
            return std::nullopt;
        });
        QString name;
        EXPECT_FALSE(dialogs.openFile(c.kind, c.ext, name));
        // The same member dialog object is reused, so its address must match OpenDialog1().
        ASSERT_EQ(seen, &dialogs.OpenDialog1());
        EXPECT_EQ(seen->windowTitle(), c.openTitle);
        EXPECT_EQ(seen->nameFilters(), QtNameFilters(c.openFilter));
        EXPECT_EQ(seen->defaultSuffix(), c.ext);
        // Comparing canonical paths drops the trailing separator passed in and resolves any
        // symbolic links in the temporary path.
        EXPECT_EQ(QDir(seen->directory()).canonicalPath(), QDir(userFiles.path()).canonicalPath());
        EXPECT_EQ(seen->acceptMode(), QFileDialog::AcceptOpen);

        EXPECT_FALSE(dialogs.saveFile(c.kind, c.ext, name));
        ASSERT_EQ(seen, &dialogs.SaveDialog1());
        EXPECT_EQ(seen->windowTitle(), c.saveTitle);
        // Qt's dialog trims each entry, so the leading blank of the entry for an empty
        // kind lives on in saveFilter() only.
        QStringList saveEntries = QtNameFilters(c.saveFilter);
        for (QString& e : saveEntries)
            e = e.simplified();
        EXPECT_EQ(seen->nameFilters(), saveEntries);
        EXPECT_EQ(seen->defaultSuffix(), c.ext);
        EXPECT_EQ(seen->acceptMode(), QFileDialog::AcceptSave);

        // Both keep their settings after the routine.
        EXPECT_EQ(dialogs.openTitle(), c.openTitle);
        EXPECT_EQ(dialogs.openFilter(), c.openFilter);
        EXPECT_EQ(dialogs.openDefaultExt(), c.ext);
        // The stored initial folder keeps the trailing separator exactly as it was given.
        EXPECT_EQ(dialogs.openInitialDir(), folder);
        EXPECT_EQ(dialogs.saveTitle(), c.saveTitle);
        EXPECT_EQ(dialogs.saveFilter(), c.saveFilter);
        EXPECT_EQ(dialogs.saveDefaultExt(), c.ext);
        EXPECT_EQ(dialogs.SaveDialog1().windowTitle(), c.saveTitle);
        // Both routines were cancelled, so the empty name passed in stays empty.
        EXPECT_TRUE(name.isEmpty());
    }
}

// On cancel each routine returns false and leaves the name as passed. On acceptance it returns
// true and stores the chosen path with native separators.
TEST(FileDialogs, TheChosenPathOrTheNamePassedWhenCancelled)
{
    QTemporaryDir dir;
    FileDialogs dialogs(nullptr, dir.path() + QDir::separator());
    std::optional<QString> answer;
    // answer is captured by reference, so each later assignment changes what the next dialog
    // returns.
    dialogs.setAnswerForTesting([&](QFileDialog&) { return answer; });

    QString name = QStringLiteral("as passed");
    EXPECT_FALSE(dialogs.openFile("NC", "nc", name));
    EXPECT_EQ(name, "as passed");
    EXPECT_FALSE(dialogs.saveFile("NC", "nc", name));
    EXPECT_EQ(name, "as passed");

    answer = dir.filePath("a.nc");
    EXPECT_TRUE(dialogs.openFile("NC", "nc", name));
    EXPECT_EQ(name, QDir::toNativeSeparators(dir.filePath("a.nc")));
    answer = dir.filePath("b.pcu");
    // The name is cleared so the check shows that saveFile wrote it, not that an old value
    // survived.
    name.clear();
    EXPECT_TRUE(dialogs.saveFile("Compiled Script", "pcu", name));
    EXPECT_EQ(name, QDir::toNativeSeparators(dir.filePath("b.pcu")));
}

TEST(FileDialogs, TheUserSeesTheDescriptionsAsWritten)
{
    QTemporaryDir dir;
    FileDialogs dialogs(nullptr, dir.path() + QDir::separator());
    QStringList shown;
    dialogs.setAnswerForTesting([&](QFileDialog& d) -> std::optional<QString> {
        // fileTypeCombo exists only in Qt's widget-based dialog. Without it nothing is collected
        // and the comparison below fails. The expected texts show the dialog listing the
        // descriptions without the pattern Qt's form appends.
        if (auto* types = d.findChild<QComboBox*>("fileTypeCombo")) {
            for (int i = 0; i < types->count(); ++i)
                shown.append(types->itemText(i));
        }
        return std::nullopt;
    });
    QString name;
    dialogs.openFile("NC", "nc", name);
    EXPECT_EQ(shown, (QStringList{"NC Files (*.nc)", "All Files (*.*)"}));
}

TEST(FileDialogs, SaveLeavesTheFolderWhereItWas)
{
    QTemporaryDir userFiles, elsewhere;
    FileDialogs dialogs(nullptr, userFiles.path() + QDir::separator());
    dialogs.setAnswerForTesting([](QFileDialog&) { return std::nullopt; });
    // The save dialog is pointed elsewhere before either routine runs. Neither opening with the
    // initial folder nor saving afterwards may move it back.
    dialogs.SaveDialog1().setDirectory(elsewhere.path());
    QString name;
    dialogs.openFile("NC", "nc", name);
    dialogs.saveFile("NC", "nc", name);
    EXPECT_EQ(QDir(dialogs.SaveDialog1().directory()).canonicalPath(), QDir(elsewhere.path()).canonicalPath());
}

// ---------------------------------------------------------------------------------
// Message box

namespace {

// Runs [action] on the modal message box once it is shown.
void whenShown(std::function<void(TMy&)> action)
{
    // A zero-delay timer fires inside the modal loop that the message box starts, so the action
    // sees the box once it is shown.
    QTimer::singleShot(0, [action] {
        auto* box = qobject_cast<TMy*>(QApplication::activeModalWidget());
        // ASSERT_NE returns only from this lambda; the test goes on but is marked failed.
        ASSERT_NE(box, nullptr);
        action(*box);
        if (box->isVisible())
            box->done(-100);  // the test failed to close it; do not hang
    });
}

} // namespace

TEST(MessageBox, BackslashesGetASpaceBeforeThem)
{
    struct Case {
        const char* body;
        const char* shown;
    };
    const Case cases[] = {
        {"C:\\A\\B.chm", "C: \\A \\B.chm"},
        {"C:\\Data\\x.ini", "C: \\Data \\x.ini"},
        {"\\\\server\\share", " \\ \\server \\share"},
        {"no separators / here", "no separators / here"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpaceBackslashes(c.body), c.shown) << c.body;

    TMy box;
    // prepare passes the body through the same spacing into BodyLabel.
    box.prepare("T", "C:\\A\\B.chm", 0);
    EXPECT_EQ(box.BodyLabel->text(), "C: \\A \\B.chm");
}

TEST(MessageBox, Parts)
{
    TMy box;
    EXPECT_TRUE(box.windowTitle().isEmpty());
    // The box has fixed geometry and an 11-pixel font. The three pictures share one rectangle, so
    // at most one is meant to be visible.
    EXPECT_EQ(box.size(), QSize(397, 149));
    EXPECT_EQ(box.font().pixelSize(), 11);
    EXPECT_EQ(box.ImageWarning->geometry(), QRect(18, 18, 50, 50));
    EXPECT_EQ(box.ImageStop->geometry(), box.ImageWarning->geometry());
    EXPECT_EQ(box.ImageQuestion->geometry(), box.ImageWarning->geometry());
    EXPECT_EQ(box.TitleLabel->geometry(), QRect(88, 14, 297, 37));
    EXPECT_TRUE(box.TitleLabel->font().bold());
    EXPECT_EQ(box.BodyLabel->geometry(), QRect(88, 54, 297, 45));
    EXPECT_EQ(box.Button1->geometry(), QRect(19, 102, 75, 25));
    EXPECT_EQ(box.Button2->geometry(), QRect(161, 102, 75, 25));
    EXPECT_EQ(box.Button3->geometry(), QRect(303, 102, 75, 25));
    for (const char* name : {"ImageWarning", "ImageStop", "ImageQuestion", "TitleLabel", "BodyLabel"})
        EXPECT_NE(box.findChild<QLabel*>(name), nullptr) << name;
    for (const char* name : {"Button1", "Button2", "Button3"})
        EXPECT_NE(box.findChild<QPushButton*>(name), nullptr) << name;
}

// The results follow the Windows dialog IDs: OK 1, Cancel 2, Yes 6, No 7. Button1 is never shown.
// Types 0, 2, 5 and -1 all give the single OK button with the warning picture, 1 gives Yes/No with
// the question picture, 3 gives Yes/No with the stop picture, and 4 gives OK/Cancel with the stop
// picture.
TEST(MessageBox, LayoutsAndResults)
{
    struct Case {
        int type;
        const char* caption2;  // "" hidden
        int result2;
        const char* caption3;
        int result3;
        const char* picture;
    };
    const Case cases[] = {
        {0, "", 0, "OK", 1, "ImageWarning"},
        {1, "Yes", 6, "No", 7, "ImageQuestion"},
        {2, "", 0, "OK", 1, "ImageWarning"},
        {3, "Yes", 6, "No", 7, "ImageStop"},
        {4, "OK", 1, "Cancel", 2, "ImageStop"},
        {5, "", 0, "OK", 1, "ImageWarning"},
        {-1, "", 0, "OK", 1, "ImageWarning"},
    };
    for (const Case& c : cases) {
        // Press each visible button in turn, then close the box with its close box.
        for (int press : {2, 3, 0}) {
            // Button2 is hidden for OK-only types, so it cannot be pressed there.
            if (press == 2 && !*c.caption2)
                continue;
            // Mess is modal and returns after each press, so every press gets a new box.
            TMy box;
            whenShown([&](TMy& shown) {
                EXPECT_EQ(&shown, &box);
                // Mess sets the window title to "Tapewright", although a new box has an empty
                // title.
                EXPECT_EQ(shown.windowTitle(), "Tapewright");
                EXPECT_EQ(shown.TitleLabel->text(), "Title");
                EXPECT_FALSE(shown.Button1->isVisible()) << c.type;
                EXPECT_EQ(shown.Button2->isVisible(), *c.caption2 != 0) << c.type;
                if (*c.caption2) {
                    EXPECT_EQ(shown.Button2->text(), c.caption2) << c.type;
                }
                EXPECT_TRUE(shown.Button3->isVisible()) << c.type;
                EXPECT_EQ(shown.Button3->text(), c.caption3) << c.type;
                for (const char* picture : {"ImageWarning", "ImageStop", "ImageQuestion"})
                    EXPECT_EQ(shown.findChild<QLabel*>(picture)->isVisible(), QString(picture) == c.picture)
                        << c.type << " " << picture;
                if (press == 2)
                    QTest::mouseClick(shown.Button2, Qt::LeftButton);
                else if (press == 3)
                    QTest::mouseClick(shown.Button3, Qt::LeftButton);
                else
                    shown.close();
            });
            // Closing through the window's close box returns 2 for every type, even when no Cancel
            // button is shown.
            const int expected = press == 2 ? c.result2 : press == 3 ? c.result3 : 2;
            EXPECT_EQ(box.Mess("Title", "Body", c.type), expected) << "type " << c.type << " press " << press;
        }
    }
}

TEST(MessageBox, EscapeAnswersCancel)
{
    TMy box;
    whenShown([](TMy& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    // Escape answers 2 on a Yes/No box, the same as closing it.
    EXPECT_EQ(box.Mess("T", "B", 1), 2);
}

// When the help file is missing, helpIndex shows an OK-only warning box parented to the owner. Its
// body is the path with spaced backslashes.
TEST(Help, AMissingHelpFileIsReportedWithItsPath)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("Tapewright.chm");
    QWidget owner;
    bool shown = false;
    whenShown([&](TMy& box) {
        shown = true;
        EXPECT_EQ(box.parentWidget(), &owner);
        EXPECT_EQ(box.TitleLabel->text(), "Cannot Find Help File");
        EXPECT_EQ(box.BodyLabel->text(), SpaceBackslashes(help));
        EXPECT_TRUE(box.ImageWarning->isVisible());
        EXPECT_FALSE(box.Button2->isVisible());
        EXPECT_EQ(box.Button3->text(), "OK");
        QTest::mouseClick(box.Button3, Qt::LeftButton);
    });
    // helpIndex does not return until the scheduled action clicks OK.
    helpIndex(&owner, help);
    EXPECT_TRUE(shown);
}

namespace {
// setUrlHandler calls the slot by the name passed to it, so the slot must be named open and
// declared under public slots.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};
} // namespace

TEST(Help, AnExistingHelpFileGoesToTheDesktopHandler)
{
    QTemporaryDir dir;
    const QString help = dir.filePath("Tapewright.chm");
    QFile f(help);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    UrlCatcher catcher;
    // Handling the file scheme here keeps a real viewer from starting. It is unset straight away
    // so later tests open URLs normally.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    helpIndex(nullptr, help);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(help));
    // No message box may be left open when the file exists.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(ShellOpen, StartsAProgramWithOneArgumentInTheFolderGiven)
{
    QTemporaryDir dir, work;
    const QString script = dir.filePath("probe.sh");
    const QString out = dir.filePath("out.txt");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script writes the argument count, the first argument and the working folder to a
        // temporary file, then renames it. The output file therefore appears only when complete,
        // and the polling below never reads half of it.
        f.write("#!/bin/sh\nprintf '%s|%s|%s' \"$#\" \"$1\" \"$(pwd)\" > \"" + out.toUtf8() + ".tmp\"\nmv \"" + out.toUtf8()
                + ".tmp\" \"" + out.toUtf8() + "\"\n");
        f.close();
        // The execute bits let the script be started directly as a program.
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }
    struct Case {
        const char* params;
        bool inFolder;
    };
    // The parameters go through as exactly one argument, quotes included. Even an empty string
    // arrives as one empty argument, so $# is 1 in both cases.
    const Case cases[] = {{"a \"b\" c", true}, {"", false}};
    for (const Case& c : cases) {
        // The old output is removed so the poll waits for this run's file.
        QFile::remove(out);
        shellOpen(script, c.params, c.inFolder ? work.path() : QString(), 1);
        // The output is polled for up to 10 s, since the test does not assume shellOpen waits for
        // the program to finish.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList fields = QString::fromUtf8(f.readAll()).split('|');
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields[0], "1");
        EXPECT_EQ(fields[1], c.params);
        if (c.inFolder) {
            EXPECT_EQ(QDir(fields[2]).canonicalPath(), QDir(work.path()).canonicalPath());
        }
    }
}

TEST(OperationsReference, ListsTheMethodTableAndFilters)
{
    const QList<OperationReferenceEntry> entries = operationReferenceEntries();
    ASSERT_EQ(entries.size(), 80);
    // When no entry has the name, find returns a default entry, so the checks fail instead of
    // reading past the list.
    auto find = [&](const QString& name) {
        for (const auto& e : entries)
            if (e.name == name)
                return e;
        return OperationReferenceEntry{};
    };
    EXPECT_EQ(find("GetValue").parameters, "Address: string");
    EXPECT_EQ(find("GetValue").result, "value");
    EXPECT_EQ(find("Punch").result, "none");
    for (const auto& e : entries)
        EXPECT_FALSE(e.description.isEmpty()) << e.name.toStdString();

    OperationsReference dialog;
    EXPECT_EQ(dialog.OperationList->topLevelItemCount(), 80);
    EXPECT_EQ(dialog.visibleRowCount(), 80);
    // Typing filters case-insensitively on the name in column 0 or the text in column 3.
    // "getvalue" leaves at least two rows, but not all 80.
    QTest::keyClicks(dialog.SearchEdit, "getvalue");
    const int shown = dialog.visibleRowCount();
    EXPECT_GE(shown, 2);
    EXPECT_LT(shown, 80);
    for (int i = 0; i < dialog.OperationList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = dialog.OperationList->topLevelItem(i);
        if (item->isHidden())
            continue;
        EXPECT_TRUE(item->text(0).contains("GetValue", Qt::CaseInsensitive)
                        || item->text(3).contains("getvalue", Qt::CaseInsensitive));
    }
    // An empty filter text shows every row again.
    dialog.setFilterText("");
    EXPECT_EQ(dialog.visibleRowCount(), 80);
}

#include "services_dialogs_test.moc"
