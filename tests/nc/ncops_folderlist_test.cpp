// The folder list read from the file system and the walk operations over it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "nc/folderlist.h"
#include "nc/opshost.h"

using namespace tw;

namespace {

struct FolderListTest : ::testing::Test {
    QTemporaryDir dir;
    HeadlessHost host;

    void touch(const QString& name)
    {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    void mkdir(const QString& name) { ASSERT_TRUE(QDir(dir.path()).mkdir(name)); }
    QString native(const QString& name) const { return QDir::toNativeSeparators(dir.filePath(name)); }
    QString parent() const
    {
        return QDir::toNativeSeparators(QDir::cleanPath(dir.path() + "/.."));
    }

    // Each entry as its path, with "/" appended for a folder.
    QStringList entries()
    {
        QStringList out;
        FolderList& list = host.folderList();
        for (int i = 0; i < list.count(); ++i)
            out << list.path(i) + (list.isFolder(i) ? "/" : "");
        return out;
    }

    // Two sub-folders and three files, plus a hidden file that is not listed.
    void makeJobFolder()
    {
        mkdir("b_sub");
        mkdir("A_sub");
        touch("c.nc");
        touch("a.NC");
        touch("b.txt");
        touch(".hidden.nc");
    }
};

} // namespace

TEST_F(FolderListTest, ParentThenFoldersThenFilesEachByName)
{
    makeJobFolder();
    EXPECT_TRUE(SetListFolder(host, dir.path()));
    EXPECT_EQ(entries(), (QStringList{parent() + "/", native("A_sub") + "/", native("b_sub") + "/",
                                      native("a.NC"), native("b.txt"), native("c.nc")}));
    EXPECT_EQ(ListFileCount(host), 6);
}

TEST_F(FolderListTest, WalkSelectsEachFileThenStaysOnTheLast)
{
    makeJobFolder();
    SetListFolder(host, dir.path());
    EXPECT_EQ(FileNameFromList(host), "");
    EXPECT_FALSE(IsLastListFile(host)) << "nothing selected in a non-empty list";

    const QString expected[] = {native("a.NC"), native("b.txt"), native("c.nc"), native("c.nc")};
    const bool last[] = {false, false, true, true};
    FirstListFile(host);
    for (int step = 0; step < 4; ++step) {
        EXPECT_EQ(FileNameFromList(host), expected[step]) << "step " << step;
        EXPECT_EQ(IsLastListFile(host), last[step]) << "step " << step;
        NextListFile(host);
    }
}

TEST_F(FolderListTest, NextStartsAfterWhateverIsSelected)
{
    makeJobFolder();
    SetListFolder(host, dir.path());
    NextListFile(host); // nothing selected: as FirstListFile
    EXPECT_EQ(FileNameFromList(host), native("a.NC"));

    host.folderList().select(1); // the user clicks the first sub-folder
    EXPECT_EQ(FileNameFromList(host), native("A_sub")) << "a folder entry's path is reported too";
    NextListFile(host);
    EXPECT_EQ(FileNameFromList(host), native("a.NC"));
}

TEST_F(FolderListTest, MaskFiltersFilesWithoutRegardToCase)
{
    makeJobFolder();
    SetListFolder(host, dir.path());
    struct Case {
        QString mask;
        QStringList files;
    };
    const Case cases[] = {
        {"*.nc", {native("a.NC"), native("c.nc")}},
        {"*.nc;*.TXT", {native("a.NC"), native("b.txt"), native("c.nc")}},
        {"?.txt", {native("b.txt")}},
        {"*.xyz", {}},
        {"", {native("a.NC"), native("b.txt"), native("c.nc")}},
        {"*", {native("a.NC"), native("b.txt"), native("c.nc")}},
    };
    const QStringList folders{parent() + "/", native("A_sub") + "/", native("b_sub") + "/"};
    for (const Case& c : cases) {
        ListFileFilter(host, c.mask);
        EXPECT_EQ(entries(), folders + c.files) << "mask " << c.mask.toStdString();
    }
}

TEST_F(FolderListTest, ChangingTheMaskKeepsTheSelectionOnlyWhileItIsListed)
{
    makeJobFolder();
    SetListFolder(host, dir.path());
    FirstListFile(host);
    NextListFile(host);
    NextListFile(host);
    ListFileFilter(host, "*.nc");
    EXPECT_EQ(FileNameFromList(host), native("c.nc"));
    ListFileFilter(host, "*.txt");
    EXPECT_EQ(FileNameFromList(host), "");
}

TEST_F(FolderListTest, FolderWithOnlySubFoldersSelectsNothing)
{
    mkdir("one");
    mkdir("two");
    SetListFolder(host, dir.path());
    FirstListFile(host);
    NextListFile(host);
    EXPECT_EQ(FileNameFromList(host), "");
    EXPECT_EQ(ListFileCount(host), 3);
    EXPECT_FALSE(IsLastListFile(host));
}

TEST_F(FolderListTest, NoFolderThereGivesFalseAndAnEmptyList)
{
    touch("file.nc");
    const QString names[] = {dir.filePath("missing"), dir.filePath("file.nc"), ""};
    for (const QString& name : names) {
        SetListFolder(host, dir.path());
        FirstListFile(host);
        EXPECT_FALSE(SetListFolder(host, name)) << name.toStdString();
        EXPECT_EQ(ListFileCount(host), 0);
        EXPECT_EQ(FileNameFromList(host), "");
        EXPECT_TRUE(IsLastListFile(host)) << "an empty list";
        FirstListFile(host);
        NextListFile(host);
        EXPECT_EQ(FileNameFromList(host), "");
    }
}

TEST_F(FolderListTest, RootHasNoParentEntry)
{
    ASSERT_TRUE(SetListFolder(host, QDir::rootPath()));
    const QString root = QDir::toNativeSeparators(QDir::rootPath());
    for (int i = 0; i < ListFileCount(host); ++i)
        EXPECT_NE(host.folderList().path(i), root);
}
