/*
 * Exercises the IDE engine's project model through IdeFixture, which pairs an IdeEngine with one
 * shared script editor, a script engine with its debugger, a watch view and a dialog object whose
 * answers the tests preset and whose prompts it records in asked. Units are created, made active
 * and removed, and on each change of active file the editor's text and modified flag are stored
 * into the old ProjectFile and loaded from the new one. Projects are written and read as sectioned
 * .ssproj listings with CRLF line ends and unit paths relative to the listing's folder. Failures
 * go out through fileError and lastError and leave the open project as it was. Dialog-driven
 * commands stop at the first cancelled prompt.
 */
#include "idetestsupport.h"

#include "forms/sfmformat.h"

#include <QSignalSpy>

using namespace tw::ide;
using namespace tw::ide::test;
using tw::script::Language;

namespace {

// Returns the platform's directory separator as a one-character string, so the expected FilePath
// values below hold on any platform; FilePath is given in native separators.
QString sep() { return QString(QDir::separator()); }

} // namespace

// NewUnit names units Unit1, Unit2, and so on in creation order, and the first one created becomes
// the main unit; the language decides the script class name.
TEST(IdeProject, NewUnitsAreNumberedAndTheFirstIsTheMainUnit)
{
    IdeFixture fx;
    EXPECT_EQ(fx.ide.ProjectName(), QStringLiteral("Project1"));
    EXPECT_EQ(fx.ide.fileCount(), 0);
    EXPECT_EQ(fx.ide.ActiveFile(), nullptr);

    ProjectFile* main = fx.ide.NewUnit(Language::Basic);
    ProjectFile* second = fx.ide.NewUnit(Language::Pascal, false);
    ProjectFile* third = fx.ide.NewUnit(Language::Pascal);
    // Table-driven check: SCOPED_TRACE labels each failure with the unit's expected name.
    struct Row { ProjectFile* file; const char* name; Language language; const char* className; };
    const Row rows[] = {
        {main, "Unit1", Language::Basic, "TatBasicScript"},
        {second, "Unit2", Language::Pascal, "TatPascalScript"},
        {third, "Unit3", Language::Pascal, "TatPascalScript"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.file->UnitName, QString::fromLatin1(r.name));
        EXPECT_EQ(r.file->language, r.language);
        EXPECT_EQ(r.file->scriptClassName(), QString::fromLatin1(r.className));
        EXPECT_FALSE(r.file->IsForm());
        // A new unit has no folder and counts as unsaved until it is written to disk.
        EXPECT_TRUE(r.file->FilePath.isEmpty());
        EXPECT_FALSE(r.file->isSaved());
    }
    EXPECT_EQ(fx.ide.mainUnit(), main);
    EXPECT_EQ(fx.ide.ActiveFile(), third);   // makeActive false left Unit1 active until Unit3
    // The editor shows the active file's text and is switched to that file's language.
    EXPECT_EQ(fx.editor.text(), third->text);
    EXPECT_EQ(fx.editor.scriptLanguage(), Language::Pascal);

    // A removed unit's name is free again.
    fx.ide.setActiveFile(second);
    // removeActiveFile drops Unit2 without asking, and numbering takes the lowest free number, so
    // the next unit is Unit2 again rather than Unit4.
    fx.ide.removeActiveFile();
    EXPECT_EQ(fx.ide.NewUnit(Language::Basic)->UnitName, QStringLiteral("Unit2"));
}

TEST(IdeProject, SwitchingTheActiveFileKeepsEachFilesTextAndModifiedState)
{
    IdeFixture fx;
    // Each NewUnit below makes its unit active, so the two creations account for the first 2
    // signals.
    QSignalSpy activeChanged(&fx.ide, &IdeEngine::activeFileChanged);
    ProjectFile* a = fx.ide.NewUnit(Language::Pascal);
    ProjectFile* b = fx.ide.NewUnit(Language::Basic);
    EXPECT_EQ(activeChanged.count(), 2);

    // Typing changes only the editor; switching away stores the editor's text and modified flag
    // into b and loads a's.
    fx.editor.setText(QStringLiteral("x = 1\n"));   // typing in b
    EXPECT_TRUE(fx.editor.isModified());
    fx.ide.setActiveFile(a);
    EXPECT_EQ(fx.editor.scriptLanguage(), Language::Pascal);
    // a was never edited, so its own unmodified state comes back although the editor was modified
    // just before.
    EXPECT_FALSE(fx.editor.isModified());
    fx.editor.setText(QStringLiteral("begin end."));
    // Clearing the flag before switching stores a as unmodified.
    fx.editor.setModified(false);
    fx.ide.setActiveFile(b);
    EXPECT_EQ(fx.editor.text(), QStringLiteral("x = 1\n"));
    // b's modified flag returns together with its text.
    EXPECT_TRUE(fx.editor.isModified());
    EXPECT_EQ(fx.editor.scriptLanguage(), Language::Basic);
    fx.ide.setActiveFile(a);
    EXPECT_EQ(fx.editor.text(), QStringLiteral("begin end."));
    EXPECT_EQ(b->text, QStringLiteral("x = 1\n"));
    // Three switches after the two creations: 2 + 3 = 5.
    EXPECT_EQ(activeChanged.count(), 5);

    // Making the active file active again changes nothing and says nothing.
    fx.ide.setActiveFile(a);
    EXPECT_EQ(activeChanged.count(), 5);
}

// NewProject drops units, breakpoints and base path with no prompt, even over unsaved editor text.
TEST(IdeProject, NewProjectEmptiesEverythingWithoutAsking)
{
    IdeFixture fx;
    fx.ide.setBasePath(QStringLiteral("/tmp/user"));
    fx.ide.NewUnit(Language::Pascal);
    fx.ide.NewUnit(Language::Basic);
    fx.editor.setText(QStringLiteral("unsaved work"));
    ASSERT_EQ(fx.ide.DebugToggleBreak(1), 1);
    QSignalSpy nameChanged(&fx.ide, &IdeEngine::projectNameChanged);
    QSignalSpy activeChanged(&fx.ide, &IdeEngine::activeFileChanged);

    fx.ide.NewProject();
    EXPECT_EQ(fx.ide.fileCount(), 0);
    EXPECT_EQ(fx.ide.ActiveFile(), nullptr);
    EXPECT_EQ(fx.ide.mainUnit(), nullptr);
    EXPECT_EQ(fx.ide.ProjectName(), QStringLiteral("Project1"));
    EXPECT_TRUE(fx.ide.BasePath().isEmpty());
    EXPECT_TRUE(fx.editor.text().isEmpty());
    // Breakpoints go from both places: the editor's margin and the debugger's own list.
    EXPECT_TRUE(fx.editor.breakpointLines().isEmpty());
    EXPECT_TRUE(fx.engine.debugger().BreakPoints().empty());
    EXPECT_TRUE(fx.dialogs.asked.isEmpty());
    // One signal, for the move from Unit2 to no active file.
    EXPECT_EQ(activeChanged.count(), 1);
    EXPECT_EQ(nameChanged.count(), 0);   // it was Project1 already
}

TEST(IdeProject, SavedProjectOpensAgainFromAnotherFolderWithRelativePaths)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path() + QStringLiteral("/work");
    // The lib subfolder must exist before Helper can be saved into it.
    QDir().mkpath(root + QStringLiteral("/lib"));
    {
        IdeFixture fx;
        fx.ide.NewUnit(Language::Pascal);
        fx.editor.setText(QStringLiteral("uses Helper;\nbegin\n  WriteLn(Twice(2));\nend.\n"));
        ProjectFile* helper = fx.ide.NewUnit(Language::Basic);
        fx.editor.setText(QStringLiteral("Function Twice(x)\n  Twice = 2 * x\nEnd Function\n"));
        // Saving the Basic unit as .../Helper renames it to Helper and adds .bsc.
        ASSERT_TRUE(fx.ide.saveActiveFileAs(root + QStringLiteral("/lib/Helper")));   // extension added
        EXPECT_EQ(helper->UnitName, QStringLiteral("Helper"));
        EXPECT_TRUE(helper->fileName.endsWith(QStringLiteral("/lib/Helper.bsc")));
        QSignalSpy nameChanged(&fx.ide, &IdeEngine::projectNameChanged);
        // saveProjectAs takes the project name from the file's base name and also writes the
        // never-saved main unit.
        ASSERT_TRUE(fx.ide.saveProjectAs(root + QStringLiteral("/Drilling.ssproj"))) << fx.ide.lastError().toStdString();
        EXPECT_EQ(fx.ide.ProjectName(), QStringLiteral("Drilling"));
        EXPECT_EQ(nameChanged.count(), 1);
        // The never-saved main unit went beside the project file.
        EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/Unit1.psc")));
        // Name, then Main as a 1-based unit number; units are numbered from 1 with paths relative
        // to the listing's folder in forward slashes, each line ending in CRLF.
        EXPECT_EQ(readBytes(root + QStringLiteral("/Drilling.ssproj")),
                  QByteArray("[Project]\r\nName=Drilling\r\nMain=1\r\n[Units]\r\n1=Unit1.psc\r\n2=lib/Helper.bsc\r\n"));
        // The unit text was typed with LF line ends and is written with CRLF.
        EXPECT_EQ(readBytes(root + QStringLiteral("/lib/Helper.bsc")),
                  QByteArray("Function Twice(x)\r\n  Twice = 2 * x\r\nEnd Function\r\n"));
    }
    const QString moved = tmp.path() + QStringLiteral("/moved");
    // Renaming the whole folder shows that the relative paths resolve against the listing's new
    // location.
    ASSERT_TRUE(QDir().rename(root, moved));

    IdeFixture fx;
    // With the temporary root as base, each unit's FilePath is given relative to it.
    fx.ide.setBasePath(tmp.path());
    ASSERT_TRUE(fx.ide.openProject(moved + QStringLiteral("/Drilling.ssproj"))) << fx.ide.lastError().toStdString();
    ASSERT_EQ(fx.ide.fileCount(), 2);
    EXPECT_EQ(fx.ide.ProjectName(), QStringLiteral("Drilling"));
    // Main=1 in the listing is the file at index 0.
    EXPECT_EQ(fx.ide.mainUnit(), fx.ide.file(0));
    EXPECT_EQ(fx.ide.ActiveFile(), fx.ide.file(0));
    EXPECT_EQ(fx.editor.text(), QStringLiteral("uses Helper;\nbegin\n  WriteLn(Twice(2));\nend.\n"));
    // Folders relative to the base folder, ending in a separator.
    struct Row { int index; const char* unit; QString folder; Language language; };
    const Row rows[] = {
        {0, "Unit1", QStringLiteral("moved") + sep(), Language::Pascal},
        {1, "Helper", QStringLiteral("moved") + sep() + QStringLiteral("lib") + sep(), Language::Basic},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.unit);
        EXPECT_EQ(fx.ide.file(r.index)->UnitName, QString::fromLatin1(r.unit));
        EXPECT_EQ(fx.ide.file(r.index)->FilePath, r.folder);
        EXPECT_EQ(fx.ide.file(r.index)->language, r.language);
        EXPECT_FALSE(fx.ide.file(r.index)->modified);
    }
    // The base folder itself gives an empty folder path; no base gives the full folder.
    fx.ide.setBasePath(moved);
    // FilePath is worked out from the current base path each time, so changing the base changes it
    // at once.
    EXPECT_EQ(fx.ide.file(0)->FilePath, QString());
    EXPECT_EQ(fx.ide.file(1)->FilePath, QStringLiteral("lib") + sep());
    fx.ide.setBasePath(QString());
    EXPECT_EQ(fx.ide.file(0)->FilePath, QDir::toNativeSeparators(moved + u'/'));

    // Save All writes both units and the project again.
    fx.editor.setText(QStringLiteral("begin end."));
    // saveAll writes both units and the listing, and clears the editor's modified flag.
    ASSERT_TRUE(fx.ide.saveAll()) << fx.ide.lastError().toStdString();
    EXPECT_EQ(readBytes(moved + QStringLiteral("/Unit1.psc")), QByteArray("begin end."));
    EXPECT_FALSE(fx.editor.isModified());
}

// Each malformed listing must make openProject fail with exactly one fileError holding the
// listing's path and a specific reason, while the project already open stays unchanged.
TEST(IdeProject, ProjectFileErrorsNameTheFileAndLeaveTheProjectAsItWas)
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    writeBytes(dir + QStringLiteral("/A.psc"), "begin end.");
    writeBytes(dir + QStringLiteral("/B.psc"), "// B");
    writeBytes(dir + QStringLiteral("/Bad.sfm"), "object Form1: TForm1\r\n  Colour = clRed\r\nend\r\n");
    writeBytes(dir + QStringLiteral("/F1.sfm"), "object Form1: TForm1\r\nend\r\n");
    struct Case { const char* name; QByteArray content; const char* expectInMessage; };
    // Line numbers in the messages count listing lines from 1; units must be numbered 1, 2, ...
    // with no gap, and each [Forms] key must be a listed unit with one form file.
    const Case cases[] = {
        {"no project section", "[Units]\r\n1=A.psc\r\n", "no [Project] section"},
        {"gap in numbers", "[Project]\r\nMain=1\r\n[Units]\r\n2=A.psc\r\n", "expected unit number 1"},
        {"main not listed", "[Project]\r\nMain=3\r\n[Units]\r\n1=A.psc\r\n", "main unit 3 is not listed"},
        {"main not a number", "[Project]\r\nMain=x\r\n[Units]\r\n1=A.psc\r\n", "line 2: Main must be a unit number"},
        {"line outside a section", "Main=1\r\n", "line 1: expected key=value"},
        {"unknown section", "[Project]\r\n[Other]\r\n", "line 2: unknown section"},
        {"form of no unit", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n[Forms]\r\n2=B.sfm\r\n", "line 6: unit 2 is not listed"},
        {"two forms for a unit", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n[Forms]\r\n1=A.sfm\r\n1=B.sfm\r\n",
         "line 7: unit 1 has a form already"},
        {"form without a file", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n[Forms]\r\n1=\r\n", "line 6: the form of unit 1 has no file name"},
        {"missing form file", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n[Forms]\r\n1=gone.sfm\r\n", "gone.sfm"},
        {"bad form file", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n[Forms]\r\n1=Bad.sfm\r\n", "Bad.sfm, line 2:"},
        {"two forms of one name", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n2=B.psc\r\n[Forms]\r\n1=F1.sfm\r\n2=F1.sfm\r\n",
         "two forms are named Form1"},
        {"missing unit file", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n2=gone/B.bsc\r\n", "B.bsc"},
        {"not a unit", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.txt\r\n", "is not a unit file"},
        {"same unit twice", "[Project]\r\nMain=1\r\n[Units]\r\n1=A.psc\r\n2=./A.psc\r\n", "two units are named A"},
        // Without a mark such bytes are Windows-1252; a mark that they break is an error.
        {"not text", QByteArray("\xEF\xBB\xBF[Project]\r\nName=\xff\r\n"), "not valid UTF-8 text"},
    };
    // The single Unit1 opened here must still be there and active after every failed open.
    IdeFixture fx;
    fx.ide.NewUnit(Language::Basic);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir + QStringLiteral("/bad.ssproj");
        writeBytes(path, c.content);
        // A new spy for each case, so the count covers only this attempt.
        QSignalSpy errors(&fx.ide, &IdeEngine::fileError);
        EXPECT_FALSE(fx.ide.openProject(path));
        ASSERT_EQ(errors.count(), 1);
        const QString message = errors.at(0).at(0).toString();
        EXPECT_TRUE(message.contains(path)) << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.expectInMessage))) << message.toStdString();
        // lastError holds the same text the signal carried.
        EXPECT_EQ(fx.ide.lastError(), message);
        EXPECT_EQ(fx.ide.fileCount(), 1);
        EXPECT_EQ(fx.ide.ActiveFile()->UnitName, QStringLiteral("Unit1"));
    }
    QSignalSpy errors(&fx.ide, &IdeEngine::fileError);
    // A listing that does not exist also fails with one error naming it.
    EXPECT_FALSE(fx.ide.openProject(dir + QStringLiteral("/none.ssproj")));
    ASSERT_EQ(errors.count(), 1);
    EXPECT_TRUE(errors.at(0).at(0).toString().contains(QStringLiteral("none.ssproj")));
}

// readUnitText reports the encoding it found and turns any line ends into LF; writeUnitText writes
// back in that encoding with CRLF.
TEST(IdeProject, UnitFilesAreWrittenBackInTheEncodingTheyWereReadInWithCrLf)
{
    using tw::script::UnitEncoding;
    QTemporaryDir tmp;
    const QString text = QStringLiteral("// \u00e9t\u00e9 \u2192\nbegin end.\n");
    const QString crlfText = QString(text).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    // Builds UTF-16LE bytes by hand: the mark, then for each character its low byte followed by
    // its high byte.
    QByteArray utf16le("\xff\xfe", 2);
    for (QChar c : crlfText) {
        utf16le.append(char(c.unicode() & 0xff));
        utf16le.append(char(c.unicode() >> 8));
    }
    struct Case { const char* name; QByteArray bytes; UnitEncoding encoding; QByteArray written; };
    // Unmarked UTF-8 reads as Utf8 and marked as Utf8Bom; lone CR line ends read as LF and are
    // written as CRLF, so that case writes the same bytes as the LF case.
    const Case cases[] = {
        {"utf8 lf", text.toUtf8(), UnitEncoding::Utf8, crlfText.toUtf8()},
        {"utf8 crlf with mark", QByteArray("\xef\xbb\xbf") + crlfText.toUtf8(), UnitEncoding::Utf8Bom,
         QByteArray("\xef\xbb\xbf") + crlfText.toUtf8()},
        {"utf16 le with mark", utf16le, UnitEncoding::Utf16LeBom, utf16le},
        {"old mac cr", QString(text).replace(u'\n', u'\r').toUtf8(), UnitEncoding::Utf8, crlfText.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = tmp.filePath(QStringLiteral("U.psc"));
        writeBytes(path, c.bytes);
        QString read, error;
        // readUnitText fills in the encoding passed by reference.
        UnitEncoding encoding{};
        ASSERT_TRUE(readUnitText(path, read, encoding, error)) << error.toStdString();
        EXPECT_EQ(read, text);
        EXPECT_EQ(encoding, c.encoding);
        ASSERT_TRUE(writeUnitText(path, read, encoding, error));
        EXPECT_EQ(readBytes(path), c.written);
    }
}

// A unit from an 8-bit station (Windows-1252, no mark) opens with its characters, as
// the headless runner reads it, and is saved back byte for byte; once it holds a
// character that code page lacks it is saved as UTF-8 rather than lose it.
TEST(IdeProject, AWindows1252UnitOpensAndIsSavedInItsOwnBytes)
{
    using tw::script::UnitEncoding;
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("Latin.PSC"));
    // Unmarked bytes that are not valid UTF-8, so they read as Windows-1252; the expected text
    // below shows the characters they read as.
    const QByteArray bytes("// caf\xe9 \x80\r\nbegin WriteLn('\xfc'); end.\r\n");
    writeBytes(path, bytes);
    QString read, error;
    UnitEncoding encoding{};
    ASSERT_TRUE(readUnitText(path, read, encoding, error)) << error.toStdString();
    EXPECT_EQ(read, QStringLiteral("// caf\u00e9 \u20ac\nbegin WriteLn('\u00fc'); end.\n"));
    EXPECT_EQ(encoding, UnitEncoding::Windows1252);
    ASSERT_TRUE(writeUnitText(path, read, encoding, error));
    EXPECT_EQ(readBytes(path), bytes);

    // A character the code page lacks makes writeUnitText switch to UTF-8 and report Utf8 back
    // through the encoding argument.
    ASSERT_TRUE(writeUnitText(path, read + QStringLiteral("// \u2192\n"), encoding, error));
    EXPECT_EQ(encoding, UnitEncoding::Utf8);
    EXPECT_EQ(readBytes(path), (QString(read).replace(u'\n', QStringLiteral("\r\n")) + QStringLiteral("// \u2192\r\n")).toUtf8());

    // Through the IDE engine: the unit opens with its language from the extension.
    IdeFixture fx;
    writeBytes(path, bytes);
    // openUnit decodes the same way, and the upper-case .PSC extension still gives Pascal.
    ProjectFile* f = fx.ide.openUnit(path);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->language, Language::Pascal);
    EXPECT_EQ(f->text, QStringLiteral("// caf\u00e9 \u20ac\nbegin WriteLn('\u00fc'); end.\n"));
}

// Unit names must be unique in a project; each failed open or save returns nullptr or false and
// emits one fileError naming the file.
TEST(IdeProject, OpeningAndSavingUnitsKeepsNamesUnique)
{
    QTemporaryDir tmp;
    const QString a = tmp.filePath(QStringLiteral("Tools.bsc"));
    const QString b = tmp.filePath(QStringLiteral("sub/Tools.psc"));
    writeBytes(a, "x = 1\r\n");
    writeBytes(b, "begin end.");
    IdeFixture fx;
    ProjectFile* tools = fx.ide.openUnit(a);
    ASSERT_NE(tools, nullptr);
    // The first unit opened into an empty project becomes its main unit.
    EXPECT_EQ(fx.ide.mainUnit(), tools);
    EXPECT_EQ(fx.editor.text(), QStringLiteral("x = 1\n"));
    // ./Tools.bsc is the same file by another spelling, so the unit already open is returned and
    // nothing is added.
    EXPECT_EQ(fx.ide.openUnit(tmp.filePath(QStringLiteral("./Tools.bsc"))), tools);   // already open
    EXPECT_EQ(fx.ide.fileCount(), 1);

    QSignalSpy errors(&fx.ide, &IdeEngine::fileError);
    // The clash is on the name alone, whatever the folder or extension.
    EXPECT_EQ(fx.ide.openUnit(b), nullptr);   // a second unit named Tools
    EXPECT_EQ(fx.ide.openUnit(tmp.filePath(QStringLiteral("missing.psc"))), nullptr);
    EXPECT_EQ(fx.ide.openUnit(tmp.filePath(QStringLiteral("notes.txt"))), nullptr);
    fx.ide.NewUnit(Language::Basic);
    EXPECT_FALSE(fx.ide.saveActiveFileAs(tmp.filePath(QStringLiteral("Tools.bsc"))));   // Tools is taken
    EXPECT_FALSE(fx.ide.saveActiveFileAs(tmp.filePath(QStringLiteral("Other.psc"))));   // a Basic unit as .psc
    EXPECT_FALSE(fx.ide.saveActiveFileAs(tmp.filePath(QStringLiteral("no/such/folder/X.bsc"))));
    // Six failures, one error each, in call order; the loop matches each message to the file it
    // must name.
    ASSERT_EQ(errors.count(), 6);
    const QString expectedNames[] = {QStringLiteral("Tools.psc"), QStringLiteral("missing.psc"), QStringLiteral("notes.txt"),
                                     QStringLiteral("Tools.bsc"), QStringLiteral("Other.psc"), QStringLiteral("X.bsc")};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(errors.at(i).at(0).toString().contains(expectedNames[i])) << errors.at(i).at(0).toString().toStdString();
    // Tools and the new Basic unit remain, and the failed saves left the Basic unit unsaved.
    EXPECT_EQ(fx.ide.fileCount(), 2);
    EXPECT_FALSE(fx.ide.ActiveFile()->isSaved());
}

TEST(IdeProject, RemovingUnitsMovesTheMainUnitAndTheActiveFile)
{
    IdeFixture fx;
    ProjectFile* main = fx.ide.NewUnit(Language::Pascal);
    ProjectFile* second = fx.ide.NewUnit(Language::Basic);
    fx.editor.setText(QStringLiteral("' second"));
    fx.ide.setActiveFile(main);

    // confirmAnswers are consumed in order as replies to confirm prompts; asked records each
    // prompt as kind:text.
    fx.dialogs.confirmAnswers = {false};
    EXPECT_FALSE(fx.ide.DlgRemoveActiveFile());
    EXPECT_EQ(fx.ide.fileCount(), 2);
    EXPECT_EQ(fx.dialogs.asked, QStringList{QStringLiteral("confirm:Remove unit Unit1 from the project?")});

    fx.dialogs.confirmAnswers = {true};
    // Removing the main unit makes the remaining unit main and active, and the editor shows the
    // text typed into it before the switch.
    EXPECT_TRUE(fx.ide.DlgRemoveActiveFile());
    ASSERT_EQ(fx.ide.fileCount(), 1);
    EXPECT_EQ(fx.ide.mainUnit(), second);
    EXPECT_EQ(fx.ide.ActiveFile(), second);
    EXPECT_EQ(fx.editor.text(), QStringLiteral("' second"));

    // The variant that does not ask, on the last unit, leaves no main or active file and an empty
    // editor.
    fx.ide.removeActiveFile();
    EXPECT_EQ(fx.ide.fileCount(), 0);
    EXPECT_EQ(fx.ide.ActiveFile(), nullptr);
    EXPECT_EQ(fx.ide.mainUnit(), nullptr);
    EXPECT_TRUE(fx.editor.text().isEmpty());
    EXPECT_FALSE(fx.ide.DlgRemoveActiveFile());   // nothing to remove, nothing asked
}

// With no answers preset, each command here asks one prompt, returns false and changes neither
// files, names, editor nor watches.
TEST(IdeProject, CancelledDialogsChangeNothing)
{
    QTemporaryDir tmp;
    IdeFixture fx;
    fx.ide.NewUnit(Language::Pascal);
    fx.editor.setText(QStringLiteral("begin end."));
    // std::function lets commands of different return types share one loop; DlgOpenFile's unit
    // pointer is turned into a bool.
    struct Case { const char* name; std::function<bool()> command; const char* asked; };
    // Saving a never-saved unit goes straight to the Save As prompt, and Save All asks first for
    // Unit1 by name.
    const Case cases[] = {
        {"open project", [&] { return fx.ide.DlgOpenProject(); }, "open:Open Project"},
        {"open unit", [&] { return fx.ide.DlgOpenFile() != nullptr; }, "open:Open Unit"},
        {"save project as", [&] { return fx.ide.DlgSaveProjectAs(); }, "save:Save Project As"},
        {"save never-saved file", [&] { return fx.ide.DlgSaveActiveFile(); }, "save:Save Unit As"},
        {"save file as", [&] { return fx.ide.DlgSaveActiveFileAs(); }, "save:Save Unit As"},
        {"save all", [&] { return fx.ide.DlgSaveAll(); }, "save:Save Unit Unit1 As"},
        {"add watch", [&] { return fx.ide.DlgAddWatch(); }, "watch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fx.dialogs.asked.clear();
        EXPECT_FALSE(c.command());
        EXPECT_EQ(fx.dialogs.asked, QStringList{QString::fromLatin1(c.asked)});
        EXPECT_EQ(fx.ide.fileCount(), 1);
        EXPECT_FALSE(fx.ide.ActiveFile()->isSaved());
        EXPECT_EQ(fx.ide.ProjectName(), QStringLiteral("Project1"));
        EXPECT_TRUE(fx.editor.isModified());
        EXPECT_EQ(fx.editor.text(), QStringLiteral("begin end."));
        EXPECT_EQ(fx.watches.watchCount(), 0);
        EXPECT_TRUE(fx.ide.projectFileName().isEmpty());
    }
    // No cancelled command wrote anything into the temporary folder.
    EXPECT_TRUE(QDir(tmp.path()).isEmpty());
}

TEST(IdeProject, DialogsSaveEveryUnitThenTheProjectAndStopAtTheFirstCancel)
{
    QTemporaryDir tmp;
    IdeFixture fx;
    fx.ide.NewUnit(Language::Pascal);
    fx.ide.NewUnit(Language::Basic);
    fx.ide.NewUnit(Language::Pascal);

    // The second unit's dialog is cancelled: the first is saved, nothing after it.
    fx.dialogs.fileAnswers = {tmp.filePath(QStringLiteral("Main.psc")), QString()};
    EXPECT_FALSE(fx.ide.DlgSaveAll());
    EXPECT_TRUE(fx.ide.file(0)->isSaved());
    EXPECT_FALSE(fx.ide.file(1)->isSaved());
    EXPECT_FALSE(fx.ide.file(2)->isSaved());

    fx.dialogs.asked.clear();
    // Unit1 is named now, so only Unit2, Unit3 and the project are asked; C and Job get .psc and
    // .ssproj added, and the project takes the name Job.
    fx.dialogs.fileAnswers = {tmp.filePath(QStringLiteral("B.bsc")), tmp.filePath(QStringLiteral("C")),
                              tmp.filePath(QStringLiteral("Job"))};
    EXPECT_TRUE(fx.ide.DlgSaveAll()) << fx.ide.lastError().toStdString();
    EXPECT_EQ(fx.dialogs.asked, (QStringList{QStringLiteral("save:Save Unit Unit2 As"), QStringLiteral("save:Save Unit Unit3 As"),
                                             QStringLiteral("save:Save Project As")}));
    EXPECT_EQ(fx.ide.ProjectName(), QStringLiteral("Job"));
    EXPECT_EQ(readBytes(tmp.filePath(QStringLiteral("Job.ssproj"))),
              QByteArray("[Project]\r\nName=Job\r\nMain=1\r\n[Units]\r\n1=Main.psc\r\n2=B.bsc\r\n3=C.psc\r\n"));

    // Now every file has a name: saving asks nothing.
    fx.dialogs.asked.clear();
    // Every unit and the project have files, so neither command prompts.
    EXPECT_TRUE(fx.ide.DlgSaveAll());
    EXPECT_TRUE(fx.ide.DlgSaveActiveFile());
    EXPECT_TRUE(fx.dialogs.asked.isEmpty());

    // Open Project and Open Unit through their dialogs.
    IdeFixture other;
    other.dialogs.fileAnswers = {tmp.filePath(QStringLiteral("Job.ssproj"))};
    EXPECT_TRUE(other.ide.DlgOpenProject());
    EXPECT_EQ(other.ide.fileCount(), 3);
    other.ide.NewProject();
    other.dialogs.fileAnswers = {tmp.filePath(QStringLiteral("B.bsc"))};
    ProjectFile* unit = other.ide.DlgOpenFile();
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->UnitName, QStringLiteral("B"));
    EXPECT_EQ(other.ide.ActiveFile(), unit);
}

// The view mode is stored per file; with no active file setViewMode is ignored and viewMode
// reports vmUnit.
TEST(IdeProject, ViewModeBelongsToTheActiveFile)
{
    IdeFixture fx;
    QSignalSpy changed(&fx.ide, &IdeEngine::viewModeChanged);
    fx.ide.setViewMode(ViewMode::vmForm);   // no active file: nothing to change
    EXPECT_EQ(fx.ide.viewMode(), ViewMode::vmUnit);
    ProjectFile* a = fx.ide.NewUnit(Language::Pascal);
    fx.ide.setViewMode(ViewMode::vmForm);
    // Setting the mode the file already has emits nothing, so the count stays 1.
    fx.ide.setViewMode(ViewMode::vmForm);
    EXPECT_EQ(changed.count(), 1);
    fx.ide.NewUnit(Language::Pascal);
    // A new unit starts in unit view; switching back to a brings back its form view.
    EXPECT_EQ(fx.ide.viewMode(), ViewMode::vmUnit);
    fx.ide.setActiveFile(a);
    EXPECT_EQ(fx.ide.viewMode(), ViewMode::vmForm);
}

TEST(IdeProject, ProjectListingsKeepUnusualUnitPaths)
{
    ProjectListing written;
    written.name = QStringLiteral("Fr\u00e4sen 2");
    // Paths with non-ASCII letters, an equals sign, spaces and a parent folder must all come back
    // unchanged.
    written.units = {QStringLiteral("\u00dcber/Haupt.psc"), QStringLiteral("a=b.bsc"), QStringLiteral("dir with space/U 1.psc"),
                     QStringLiteral("../shared/Lib.bsc")};
    // ProjectListing counts mainIndex from 0 and the file from 1: main=2 in the hand-edited text
    // below reads as 1, and 2 written here comes back as 2.
    written.mainIndex = 2;
    ProjectListing read;
    QString error;
    ASSERT_TRUE(readProjectListing(writeProjectListing(written), read, error)) << error.toStdString();
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.units, written.units);
    EXPECT_EQ(read.mainIndex, 2);

    // Hand-edited files: LF line ends, comments, blank lines, keys in any case.
    ASSERT_TRUE(readProjectListing("; made by hand\n[project]\nmain=2\n\n[UNITS]\n1=A.psc\n2=B.bsc\n", read, error));
    EXPECT_EQ(read.mainIndex, 1);
    EXPECT_EQ(read.units, (QStringList{QStringLiteral("A.psc"), QStringLiteral("B.bsc")}));
    // With no Name key the name stays empty.
    EXPECT_TRUE(read.name.isEmpty());
}

TEST(IdeProject, FormUnitsAreSavedBesideTheirUnitsListedAndReadBack)
{
    for (Language language : {Language::Pascal, Language::Basic}) {
        SCOPED_TRACE(language == Language::Basic ? "Basic" : "Pascal");
        QTemporaryDir tmp;
        IdeFixture fx;
        QSignalSpy modified(&fx.ide, &IdeEngine::modifiedChanged);
        // CreateMainUnits makes a main unit plus the form unit Unit2 holding Form1 of class
        // TForm1; the main text shows the form, and only the Pascal main names Unit2 in a uses
        // clause.
        ProjectFile* main = fx.ide.CreateMainUnits(language);
        ASSERT_EQ(fx.ide.fileCount(), 2);
        ProjectFile* formUnit = fx.ide.file(1);
        EXPECT_EQ(fx.ide.mainUnit(), main);
        EXPECT_EQ(fx.ide.ActiveFile(), main);
        EXPECT_FALSE(main->IsForm());
        ASSERT_TRUE(formUnit->IsForm());
        EXPECT_EQ(formUnit->form->name, QStringLiteral("Form1"));
        EXPECT_EQ(formUnit->form->className, QStringLiteral("TForm1"));
        EXPECT_EQ(formUnit->language, language);
        EXPECT_TRUE(main->text.contains(QStringLiteral("Form1.ShowModal")));
        EXPECT_EQ(main->text.contains(QStringLiteral("uses Unit2;")), language == Language::Pascal);
        // Each file gets its own serial.
        EXPECT_NE(main->serial, formUnit->serial);

        // A new form takes the next free unit and form names, in form view.
        ProjectFile* second = fx.ide.NewFormUnit(language);
        EXPECT_EQ(second->UnitName, QStringLiteral("Unit3"));
        EXPECT_EQ(second->form->name, QStringLiteral("Form2"));
        EXPECT_EQ(fx.ide.ActiveFile(), second);
        EXPECT_EQ(fx.ide.viewMode(), ViewMode::vmForm);

        // What the designer hands back marks the unit changed, and back.
        tw::forms::Component changed = *formUnit->form;
        changed.setProperty(QStringLiteral("Caption"), tw::forms::PropertyValue::fromString(QStringLiteral("Offset")), true);
        modified.clear();
        fx.ide.setFormDesign(formUnit, changed, true);
        EXPECT_TRUE(fx.ide.isModified(formUnit));
        EXPECT_EQ(modified.count(), 1);

        const QString dir = tmp.path();
        // Saving the project writes each form beside its unit as UnitN.sfm and lists it under
        // [Forms] by unit number; unit 1 has no form, so it has no entry.
        ASSERT_TRUE(fx.ide.saveProjectAs(dir + QStringLiteral("/Job.ssproj"))) << fx.ide.lastError().toStdString();
        EXPECT_FALSE(fx.ide.isModified(formUnit));
        EXPECT_TRUE(readBytes(dir + QStringLiteral("/Job.ssproj")).endsWith("[Units]\r\n1=Unit1" + ProjectFile::extensionFor(language).toLatin1() + "\r\n2=Unit2" + ProjectFile::extensionFor(language).toLatin1() + "\r\n3=Unit3" + ProjectFile::extensionFor(language).toLatin1() + "\r\n[Forms]\r\n2=Unit2.sfm\r\n3=Unit3.sfm\r\n"))
            << readBytes(dir + QStringLiteral("/Job.ssproj")).toStdString();
        // The .sfm file holds exactly what writeSfm makes of the component.
        EXPECT_EQ(readBytes(dir + QStringLiteral("/Unit2.sfm")), tw::forms::writeSfm(changed));

        IdeFixture other;
        // A fresh fixture reads back an equal component and opens the project unmodified.
        ASSERT_TRUE(other.ide.openProject(dir + QStringLiteral("/Job.ssproj"))) << other.ide.lastError().toStdString();
        ASSERT_EQ(other.ide.fileCount(), 3);
        ASSERT_TRUE(other.ide.file(1)->IsForm());
        EXPECT_EQ(*other.ide.file(1)->form, changed);
        EXPECT_FALSE(other.ide.file(0)->IsForm());
        EXPECT_FALSE(other.ide.anyModified());

        // Save As carries the form to the unit's new name; the project lists it there.
        other.ide.setActiveFile(other.ide.file(1));
        // Save As of the form unit to Offset writes Offset.sfm too; saveAll then rewrites the
        // listing with the form's new path.
        ASSERT_TRUE(other.ide.saveActiveFileAs(dir + QStringLiteral("/Offset") + ProjectFile::extensionFor(language)));
        EXPECT_EQ(readBytes(dir + QStringLiteral("/Offset.sfm")), tw::forms::writeSfm(changed));
        ASSERT_TRUE(other.ide.saveAll());
        EXPECT_TRUE(readBytes(dir + QStringLiteral("/Job.ssproj")).contains("[Forms]\r\n2=Offset.sfm\r\n"));
    }
}
