// The version block built into program files, its reader TEPInfoExe, and the
// application data worked out from it.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/appdata.h"
#include "app/versionblock.h"

using namespace tw::app;

namespace {

// Writes the bytes and hands the path straight back, so a call can sit inside another expression.
// If the file cannot be opened, this records a test failure naming the path, and the caller still
// gets the path.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
    return path;
}

// Bytes that look like a program around a block: filler before and after.
QByteArray programWith(const QByteArray& block)
{
    // Puts the block at offset 1000, between 0x90 filler and 300 zero bytes. A reader that only
    // looked at the start of the file, or expected the block to end it, would miss it.
    return QByteArray(1000, '\x90') + block + QByteArray(300, '\0');
}

// Wraps the entries in a table whose id is "040904E4". The language test below shows that a reader
// with LangId "0409" reads this table, and not one that shares those four digits but ends
// differently.
VersionStringTable usTable(QList<QPair<QString, QString>> entries)
{
    return {QStringLiteral("040904E4"), std::move(entries)};
}

} // namespace

TEST(VersionBlock, RoundTripsAndSkipsBrokenCandidates)
{
    // Two tables in a fixed order. The first holds an empty value, to show an empty string
    // survives the round trip. The second holds a value built from UTF-8 bytes outside ASCII, to
    // show that text is not narrowed on the way.
    const QList<VersionStringTable> tables = {
        usTable({{"CompanyName", "Acme"}, {"Comments", ""}}),
        {QStringLiteral("040704E4"), {{"CompanyName", QString::fromUtf8("Acme Gmbh \xc3\xa4")}}},
    };
    const QByteArray block = BuildVersionBlock(tables);
    const QByteArray marker = VersionBlockMarker();
    // Every case below depends on this. A lone marker, a marker with stray bytes after it, and a
    // cut block all begin like a real block, so they are candidates the scanner must reject before
    // it reaches a good one.
    ASSERT_TRUE(block.startsWith(marker));

    // One input, and whether FindVersionBlock is expected to return tables for it; `what` is
    // printed on failure.
    struct Case {
        const char* what;
        QByteArray bytes;
        bool found;
    };
    // The first four cases each end in an intact block. A marker followed by four arbitrary bytes,
    // or a block missing its last 3 bytes, is a candidate that fails, and the scan goes on. The
    // last four have no intact block at all; for example, a block cut by one byte leaves a
    // candidate that runs past the end of the data.
    const Case cases[] = {
        {"block alone", block, true},
        {"inside other bytes", programWith(block), true},
        {"after a stray marker", marker + QByteArray("\xff\xff\xff\x7f", 4) + block, true},
        {"after a truncated block", block.left(block.size() - 3) + block, true},
        {"marker only", marker, false},
        {"length past the end", block.left(block.size() - 1), false},
        {"no bytes", QByteArray(), false},
        {"no marker", QByteArray(5000, 'x'), false},
    };
    for (const Case& c : cases) {
        const auto found = FindVersionBlock(c.bytes);
        ASSERT_EQ(found.has_value(), c.found) << c.what;
        if (!found)
            continue;
        // Whichever candidate was taken, the result holds both tables in the order they were
        // built, with their ids and entries, including the empty value and the non-ASCII text.
        ASSERT_EQ(found->size(), 2) << c.what;
        EXPECT_EQ((*found)[0].id, "040904E4");
        EXPECT_EQ((*found)[0].entries, tables[0].entries) << c.what;
        EXPECT_EQ((*found)[1].entries, tables[1].entries) << c.what;
    }
}

TEST(TEPInfoExe, ReadsTheBlockBuiltIntoThisProgramAndAnother)
{
    // This test program and the probe program both link the application services.
    for (const QString& program : {QCoreApplication::applicationFilePath(), QStringLiteral(TW_PROBE_PROGRAM)}) {
        // A fresh reader for each program, so no value from the first program can stand in for the
        // second. Execute reports whether a block was read, as the missing-block test below shows.
        TEPInfoExe info;
        info.ExeName = program;
        ASSERT_TRUE(info.Execute()) << program.toStdString();
        // The probe is a separate executable, so this also checks that the block is found in a
        // file other than the running one.
        EXPECT_EQ(info.CompanyName(), "Norvane Software");
        EXPECT_EQ(info.FileDescription(), "Tapewright");
        // The project's version, the one --version and the package show.
        EXPECT_EQ(info.FileVersion(), TW_VERSION);
        EXPECT_EQ(info.ProductName(), "Tapewright");
        // Only non-empty is checked; the exact text is not fixed here.
        EXPECT_FALSE(info.InternalName().isEmpty());
        EXPECT_FALSE(info.LegalCopyright().isEmpty());
        // The block stores LegalTrademarks; the reader asks for LegalTradeMarks.
        EXPECT_TRUE(info.LegalTradeMarks().contains("2014")) << info.LegalTradeMarks().toStdString();
        EXPECT_EQ(info.Comments(), TW_HOMEPAGE);
        // The built-in block gives no value for this name, so the getter returns an empty string
        // rather than failing.
        EXPECT_TRUE(info.LastCompiledTime().isEmpty());
    }
}

TEST(TEPInfoExe, FindsABareNameInTheApplicationFolder)
{
    TEPInfoExe info;
    // Only the file name, with no folder, so resolvedFileName has to look for it in the
    // application folder.
    info.ExeName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The resolved name is the absolute path, which Execute then opens.
    EXPECT_EQ(info.resolvedFileName(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    ASSERT_TRUE(info.Execute());
    EXPECT_EQ(info.CompanyName(), "Norvane Software");

    // A name found nowhere resolves to an empty string, not to the name itself.
    info.ExeName = QStringLiteral("no-such-program-4711");
    EXPECT_TRUE(info.resolvedFileName().isEmpty());
}

TEST(TEPInfoExe, ReadsAnotherFilesBlockByLanguageWithNamesInAnyCase)
{
    QTemporaryDir dir;
    // Three tables in one block, placed after filler: the "0407" table, the "0409" table with its
    // names in other cases, and a table that shares the "0409" digits but has another ending and
    // holds the only ProductName.
    const QString crafted = writeFile(dir.filePath("other.bin"), programWith(BuildVersionBlock({
        {QStringLiteral("040704E4"), {{"CompanyName", "Deutsch"}}},
        usTable({{"COMPANYNAME", "Other Co"},
                 {"legaltrademarks", "Mark"},
                 {"FileVersion", "2.5.1.0"},
                 {"lastcompiledtime", "today"}}),
        // The same language with another code page is never read.
        {QStringLiteral("040904B0"), {{"ProductName", "Unicode table"}}},
    })));

    struct Case {
        const char* langId;
        const char* company;
        const char* trademarks;
        const char* version;
        const char* compiled;
    };
    // For "0409", COMPANYNAME answers CompanyName, legaltrademarks answers LegalTradeMarks and
    // lastcompiledtime answers LastCompiledTime, so names match in any case. "0407" finds only its
    // CompanyName. "0c0a" matches no table, yet Execute still returns true: true means a block was
    // read, not that the language was in it.
    const Case cases[] = {
        {"0409", "Other Co", "Mark", "2.5.1.0", "today"},
        {"0407", "Deutsch", "", "", ""},
        {"0c0a", "", "", "", ""},  // no such table: every value empty
    };
    for (const Case& c : cases) {
        TEPInfoExe info;
        // LangId is set before Execute, because the table is chosen while reading.
        info.LangId = QString::fromLatin1(c.langId);
        info.ExeName = crafted;
        ASSERT_TRUE(info.Execute());
        EXPECT_EQ(info.CompanyName(), c.company) << c.langId;
        EXPECT_EQ(info.LegalTradeMarks(), c.trademarks) << c.langId;
        EXPECT_EQ(info.FileVersion(), c.version) << c.langId;
        EXPECT_EQ(info.LastCompiledTime(), c.compiled) << c.langId;
        // ProductName exists only in the table with the other ending, so an empty result for every
        // LangId shows that table is never read.
        EXPECT_EQ(info.ProductName(), "") << c.langId;
    }
}

TEST(TEPInfoExe, WithoutABlockOrAFileEveryValueKeepsWhatItHeld)
{
    QTemporaryDir dir;
    // 4096 bytes with no marker: the file opens but holds no block.
    const QString plain = writeFile(dir.filePath("plain.bin"), QByteArray(4096, 'A'));
    const QString empty = writeFile(dir.filePath("empty.bin"), QByteArray());

    // Four ways to fail: a file without a block, an empty file, a file that does not exist, and an
    // empty name. Each Execute must return false.
    for (const QString& name : {plain, empty, dir.filePath("missing.bin"), QString()}) {
        TEPInfoExe fresh;
        fresh.ExeName = name;
        EXPECT_FALSE(fresh.Execute()) << name.toStdString();
        EXPECT_TRUE(fresh.CompanyName().isEmpty());
        EXPECT_TRUE(fresh.FileVersion().isEmpty());

        // This reader first reads this program, then is pointed at a failing name. The failed
        // Execute leaves every value from the earlier read in place, so a caller that reuses one
        // reader must check the result, not the values.
        TEPInfoExe used;
        used.ExeName = QCoreApplication::applicationFilePath();
        ASSERT_TRUE(used.Execute());
        used.ExeName = name;
        EXPECT_FALSE(used.Execute());
        EXPECT_EQ(used.CompanyName(), "Norvane Software") << name.toStdString();
        EXPECT_EQ(used.FileVersion(), TW_VERSION);
    }
}

// ---------------------------------------------------------------------------------
// Application data

namespace {

// A program folder and a documents folder in a temporary folder, and an
// installation whose values a test sets and whose questions it records.
struct AppDataFixture {
    // Members are initialised in declaration order, so root must stay above programFile and
    // documents, whose initialisers call root.filePath. Everything under root is removed with the
    // fixture.
    QTemporaryDir root;
    // Only its folder is created below; the file itself is never written.
    QString programFile = root.filePath("bin/tapewright");
    QString documents = root.filePath("docs");
    // The values the fake installation returns. QMap::value gives an empty string for any key not
    // set.
    QMap<QString, QString> installed;
    // Every key asked for, in order and with repeats kept, so a test can check exactly which keys
    // were read.
    QStringList asked;

    // Creates bin and docs but none of the subfolders under them; each test makes the ones it
    // needs.
    AppDataFixture()
    {
        QDir(root.path()).mkpath("bin");
        QDir(root.path()).mkpath("docs");
    }

    // `shared` is the documents folder the platform would report, or nullopt for none. `version`
    // becomes the entries of the version block the program is said to carry.
    AppDataInputs inputs(std::optional<QString> shared, QMap<QString, QString> version = {})
    {
        AppDataInputs in;
        in.programFile = programFile;
        in.sharedDocumentsFolder = std::move(shared);
        // Captures this, so the returned inputs must not be used after the fixture is gone.
        in.installation = [this](const QString& key) {
            asked.append(key);
            return installed.value(key);
        };
        // Captures the map by value. Each call writes a file holding only the block, with one
        // "040904E4" table, and runs Execute on it. An empty map gives a table with no entries, so
        // every getter returns empty.
        in.readVersion = [version](TEPInfoExe& info) {
            QList<QPair<QString, QString>> entries;
            for (auto it = version.begin(); it != version.end(); ++it)
                entries.append({it.key(), it.value()});
            // The file and its folder are removed when the lambda returns; the values Execute read
            // stay in info.
            QTemporaryDir dir;
            QFile f(dir.filePath("p"));
            f.open(QIODevice::WriteOnly);
            f.write(BuildVersionBlock({usTable(entries)}));
            f.close();
            info.ExeName = f.fileName();
            info.Execute();
        };
        return in;
    }

    // The expected fallback: the program's folder in native separators, with one trailing
    // separator.
    QString binFolder() const { return QDir::toNativeSeparators(root.filePath("bin")) + QDir::separator(); }
};

} // namespace

TEST(ApplicationData, ValuesFromTheVersionBlockOrTheirDefaults)
{
    AppDataFixture fx;
    struct Case {
        QMap<QString, QString> block;
        const char* fileVersion;
        const char* shortVersion;
        const char* product;
        const char* company;
        const char* trademark;  // nullptr: the default line
    };
    const Case cases[] = {
        {{{"FileVersion", "1.0.0.0"}, {"ProductName", "P"}, {"CompanyName", "C"}, {"LegalTrademarks", "TM"}},
         "1.0.0.0", "1.0", "P", "C", "TM"},
        {{{"FileVersion", "12.4.1.9"}}, "12.4.1.9", "12.", "Tapewright", "Norvane Software", nullptr},
        {{{"FileVersion", "7"}}, "7", "7", "Tapewright", "Norvane Software", nullptr},
        {{}, "", "", "Tapewright", "Norvane Software", nullptr},
    };
    for (const Case& c : cases) {
        // One fixture serves every case; only the version block changes, and the documents folder
        // is always reported.
        const AppData data = computeApplicationData(fx.inputs(fx.documents, c.block));
        EXPECT_EQ(data.FileVersion, c.fileVersion);
        EXPECT_EQ(data.ShortVersion, c.shortVersion) << c.fileVersion;
        EXPECT_EQ(data.ProductName, c.product);
        EXPECT_EQ(data.CompanyName, c.company);
        EXPECT_EQ(data.TrademarkLine, c.trademark ? QString::fromLatin1(c.trademark) : DefaultTrademarkLine());
    }
}

TEST(ApplicationData, UserFilesFolderRule)
{
    const QChar sep = QDir::separator();
    struct Case {
        const char* what;
        bool shared;            // the platform reports a shared documents folder
        bool sharedSubfolder;   // docs/Norvane/Tapewright exists
        const char* installed;  // the installation's UserFilesPath: "" none, "inst" a folder
        bool installedSubfolder;
        const char* expected;   // "docs", "inst" (the Norvane/Tapewright folder) or "bin"
        const char* keyAsked;   // the installation key read, "" when none
    };
    const Case cases[] = {
        {"shared folder present", true, true, "inst", true, "docs", ""},
        {"shared folder missing: own folder, not the installation", true, false, "inst", true, "bin", ""},
        {"no shared folder: the installation's", false, false, "inst", true, "inst", "1.0/UserFilesPath"},
        {"installation's folder missing", false, false, "inst", false, "bin", "1.0/UserFilesPath"},
        {"no installation value", false, false, "", false, "bin", "1.0/UserFilesPath"},
    };
    for (const Case& c : cases) {
        // A new fixture per case, so asked starts empty and no folder from an earlier case exists.
        AppDataFixture fx;
        const QString docsSub = fx.root.filePath("docs/Norvane/Tapewright");
        const QString instSub = fx.root.filePath("inst/Norvane/Tapewright");
        if (c.sharedSubfolder)
            QDir().mkpath(docsSub);
        // The installation's folder always exists and only its subfolder differs, so the fourth
        // case shows that the subfolder decides, not the folder.
        QDir().mkpath(fx.root.filePath("inst"));
        if (c.installedSubfolder)
            QDir().mkpath(instSub);
        // An empty `installed` string leaves the key unset, so the installation answers with an
        // empty string.
        if (*c.installed)
            fx.installed["1.0/UserFilesPath"] = fx.root.filePath(c.installed);

        const AppData data = computeApplicationData(
            fx.inputs(c.shared ? std::optional<QString>(fx.documents) : std::nullopt, {{"FileVersion", "1.0.0.0"}}));

        // Turns the case's word into a full expected path, in native separators with one trailing
        // separator.
        const QString expected = QString(c.expected) == "docs" ? QDir::toNativeSeparators(docsSub) + sep
            : QString(c.expected) == "inst"                     ? QDir::toNativeSeparators(instSub) + sep
                                                                : fx.binFolder();
        EXPECT_EQ(data.UserFilesFolder, expected) << c.what;
        EXPECT_TRUE(data.UserFilesFolder.endsWith(sep)) << c.what;
        EXPECT_EQ(fx.asked, *c.keyAsked ? QStringList{c.keyAsked} : QStringList{}) << c.what;
        // The rule only finds folders; it never makes one.
        EXPECT_EQ(QFileInfo(docsSub).exists(), c.sharedSubfolder) << c.what;
        EXPECT_EQ(QFileInfo(instSub).exists(), c.installedSubfolder) << c.what;
    }
}

TEST(ApplicationData, WithoutAVersionTheInstallationsOwnLevelIsAsked)
{
    AppDataFixture fx;
    // With no version map the block has no FileVersion, so the short version is empty and the key
    // is asked without a prefix.
    computeApplicationData(fx.inputs(std::nullopt));
    EXPECT_EQ(fx.asked, QStringList{"UserFilesPath"});
}

TEST(ApplicationData, InstallationUserFilesPath)
{
    struct Case {
        QMap<QString, QString> values;
        const char* expected;
    };
    // installationUserFilesPath reads the installation's own Version and asks for
    // "<Version>/UserFilesPath". With "1.0" it finds "/srv/tw"; with "2.1" that key is absent, so
    // the result is empty. Without Version the bare key is asked. The value is returned exactly as
    // stored.
    const Case cases[] = {
        {{{"Version", "1.0"}, {"1.0/UserFilesPath", "/srv/tw"}}, "/srv/tw"},  // as stored, no separator added
        {{{"Version", "2.1"}, {"1.0/UserFilesPath", "/srv/tw"}}, ""},
        {{{"Version", "1.0"}}, ""},
        {{{"UserFilesPath", "/top"}}, "/top"},
        {{}, ""},
    };
    for (const Case& c : cases) {
        const auto values = c.values;
        EXPECT_EQ(installationUserFilesPath([values](const QString& key) { return values.value(key); }), c.expected);
    }
}

TEST(ApplicationData, PlatformInputsReadThisProgram)
{
    const AppDataInputs inputs = platformAppDataInputs();
    EXPECT_EQ(inputs.programFile, QCoreApplication::applicationFilePath());
#if !defined(Q_OS_WIN)
    // Outside Windows, the shared folder is the writable documents location; on Windows it is not
    // checked here.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    EXPECT_EQ(inputs.sharedDocumentsFolder.value_or(QString()), documents);
#endif
    // Both callbacks must be set, since calling an empty std::function throws
    // std::bad_function_call.
    ASSERT_TRUE(inputs.installation);
    ASSERT_TRUE(inputs.readVersion);
    TEPInfoExe info;
    // The platform's readVersion names the program by file name only and relies on the
    // application-folder lookup tested above.
    inputs.readVersion(info);
    EXPECT_EQ(info.ExeName, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(info.FileVersion(), TW_VERSION);

    const AppData data = computeApplicationData(inputs);
    // The same first-three-characters rule, applied to the project version.
    EXPECT_EQ(data.ShortVersion, QStringLiteral(TW_VERSION).left(3));
    EXPECT_TRUE(data.UserFilesFolder.endsWith(QDir::separator()));
    // Unlike the fixture tests, this folder is a real directory on the machine running the test.
    EXPECT_TRUE(QFileInfo(data.UserFilesFolder).isDir());
}

TEST(ApplicationData, IsSetOnce)
{
    // Two fixtures with separate roots. Only the first gets the subfolder under docs, so the
    // settled folder lies under first.root.
    AppDataFixture first;
    AppDataFixture second;
    QDir().mkpath(first.root.filePath("docs/Norvane/Tapewright"));
    // The first setup in the process fixes the data; the checks below hold only if nothing in this
    // process set it up earlier.
    setUpApplicationData(first.inputs(first.documents, {{"FileVersion", "1.0.0.0"}}));
    const AppData settled = applicationData();
    EXPECT_TRUE(settled.UserFilesFolder.startsWith(QDir::toNativeSeparators(first.root.path())));
    // The help file path is the user files folder plus a fixed file name. No separator is added,
    // because the folder already ends in one.
    EXPECT_EQ(helpFilePath(), settled.UserFilesFolder + "Tapewright.chm");

    // Neither different inputs nor the overload with no arguments change what was settled,
    // including the version.
    setUpApplicationData(second.inputs(std::nullopt, {{"FileVersion", "3.0.0.0"}}));
    setUpApplicationData();
    EXPECT_EQ(applicationData().UserFilesFolder, settled.UserFilesFolder);
    EXPECT_EQ(applicationData().FileVersion, "1.0.0.0");
}
