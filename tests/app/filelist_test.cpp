// The file list: the column layout, the drives view, and the folder list that scripts
// walk, which must list and walk exactly as the headless runner's DirFolderList.
#include "app/filelist.h"
#include "nc/folderlist.h"
#include "nc/opshost.h"

#include "qstring_print.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace tw::app {
namespace {

// A folder with sub-folders, a hidden entry and files of mixed case and kind.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        QDir root(mDir.path());
        for (const char* sub : {"beta", "Alpha", ".hidden"})
            ASSERT_TRUE(root.mkpath(QString::fromLatin1(sub)));
        for (const char* name : {"b.nc", "A.NC", "c.txt", "d.nc", ".secret.nc", "Alpha/inner.nc"}) {
            QFile f(root.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("M30\r\n");
        }
    }

    // Shows [view] at a window's size over the test folder.
    void showOnFolder(FileListView& view)
    {
        view.resize(600, 300);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        view.setFolder(mDir.path());
    }

    QString path(const char* name) const { return QDir::toNativeSeparators(QDir(mDir.path()).filePath(name)); }

    QTemporaryDir mDir;
};

QStringList Captions(const QTreeView& view)
{
    QStringList out;
    for (int i = 0; i < view.model()->columnCount(); ++i)
        out << view.model()->headerData(i, Qt::Horizontal).toString();
    return out;
}

QList<int> Widths(const QTreeView& view)
{
    QList<int> out;
    for (int i = 0; i < view.model()->columnCount(); ++i)
        out << view.header()->sectionSize(i);
    return out;
}

TEST_F(FileListTest, ColumnLayoutAndDrivesView)
{
    FileListView view;
    view.resize(600, 300);
    view.show();
    view.setFolder(mDir.path());
    EXPECT_EQ(Captions(view), (QStringList{"Name", "Size", "Type", "Date Modified"}));
    EXPECT_EQ(Widths(view), (QList<int>{150, 70, 4, 150}));

    // The user's widths give way to the layout whenever the columns are built anew.
    view.header()->resizeSection(2, 80);
    view.setFolder(path("Alpha"));
    EXPECT_EQ(Widths(view), (QList<int>{150, 70, 4, 150}));

    view.showDrives();
    EXPECT_TRUE(view.isDrivesView());
    EXPECT_EQ(view.folder(), QString());
    EXPECT_EQ(Captions(view), (QStringList{"Name", "", "", ""}));
    EXPECT_EQ(Widths(view), (QList<int>{150, 70, 4, 150}));
    ASSERT_GE(view.count(), 1);
    EXPECT_TRUE(view.isFolder(0));
    EXPECT_EQ(view.path(0), QDir::toNativeSeparators(QDir::drives().first().absoluteFilePath()));

    // Opening a drive leaves the drives view with the folder captions back.
    view.openEntry(0);
    EXPECT_FALSE(view.isDrivesView());
    EXPECT_EQ(Captions(view), (QStringList{"Name", "Size", "Type", "Date Modified"}));
}

TEST_F(FileListTest, ListsLikeDirFolderList)
{
    FileListView view;
    DirFolderList dir;
    const struct {
        QString folder;
        QString mask;
    } cases[] = {
        {mDir.path(), "*"},
        {mDir.path(), "*.nc"},
        {mDir.path(), "*.TXT; *.nc"},
        {mDir.path(), "*.none"},
        {path("Alpha"), "*"},
        {path("missing"), "*"},
        {QString(), "*"},
        {QStringLiteral("/"), "*"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.folder + " " + c.mask).toStdString());
        view.setMask(c.mask);
        dir.setMask(c.mask);
        EXPECT_EQ(view.setFolder(c.folder), dir.setFolder(c.folder));
        EXPECT_EQ(view.folder(), dir.folder());
        ASSERT_EQ(view.count(), dir.count());
        ASSERT_EQ(view.model()->rowCount(), dir.count());
        for (int i = 0; i < dir.count(); ++i) {
            EXPECT_EQ(view.path(i), dir.path(i)) << i;
            EXPECT_EQ(view.isFolder(i), dir.isFolder(i)) << i;
        }
    }

    // The parent entry comes first and shows as "..".
    view.setMask("*");
    view.setFolder(mDir.path());
    const QStringList names = [&] {
        QStringList out;
        for (int i = 0; i < view.model()->rowCount(); ++i)
            out << view.model()->index(i, 0).data().toString();
        return out;
    }();
    EXPECT_EQ(names, (QStringList{"..", "Alpha", "beta", "A.NC", "b.nc", "c.txt", "d.nc"}));
    EXPECT_EQ(view.path(0), QDir::toNativeSeparators(QFileInfo(mDir.path() + "/..").absoluteFilePath()));
}

TEST_F(FileListTest, ScriptWalkMatchesDirFolderList)
{
    // The walk through the folder-list operations, on the view and on DirFolderList.
    const auto walk = [&](std::unique_ptr<FolderList> list) {
        HeadlessHost host;
        host.setFolderList(std::move(list));
        QStringList seen;
        seen << (SetListFolder(host, mDir.path()) ? "ok" : "missing");
        ListFileFilter(host, "*.nc");
        seen << QString::number(ListFileCount(host)) << FileNameFromList(host);
        FirstListFile(host);
        for (int guard = 0; guard < 10; ++guard) {
            seen << FileNameFromList(host) << (IsLastListFile(host) ? "last" : "more");
            if (IsLastListFile(host))
                break;
            NextListFile(host);
        }
        NextListFile(host);
        seen << FileNameFromList(host);
        // A folder of only sub-folders: nothing to select.
        SetListFolder(host, path("Alpha/.."));
        ListFileFilter(host, "*.none");
        FirstListFile(host);
        seen << FileNameFromList(host);
        return seen;
    };
    const QStringList expected = walk(std::make_unique<DirFolderList>());
    EXPECT_EQ(walk(std::make_unique<FileListView>()), expected);
    EXPECT_EQ(expected.mid(0, 3), (QStringList{"ok", "6", ""}));
    EXPECT_TRUE(expected.contains(path("d.nc")));
}

TEST_F(FileListTest, SelectionGoesBothWays)
{
    FileListView view;
    showOnFolder(view);

    view.select(4);
    EXPECT_EQ(view.selectedIndex(), 4);
    ASSERT_EQ(view.selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), 4);

    // A click on a row is the list's selection for the next script statement.
    const QRect row5 = view.visualRect(view.model()->index(5, 1));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row5.center());
    EXPECT_EQ(view.selectedIndex(), 5);
    EXPECT_EQ(view.path(view.selectedIndex()), path("c.txt"));

    view.select(-1);
    EXPECT_EQ(view.selectedIndex(), -1);
    EXPECT_TRUE(view.selectionModel()->selectedRows().isEmpty());
    view.select(99);
    EXPECT_EQ(view.selectedIndex(), -1);

    // The selection survives a refresh and a change of mask while the entry is
    // still listed.
    view.select(6); // d.nc
    view.refresh();
    EXPECT_EQ(view.path(view.selectedIndex()), path("d.nc"));
    view.setMask("*.nc");
    EXPECT_EQ(view.path(view.selectedIndex()), path("d.nc"));
    EXPECT_EQ(view.selectionModel()->selectedRows().first().row(), view.selectedIndex());
}

TEST_F(FileListTest, DoubleClickOpensFoldersAndReportsFiles)
{
    FileListView view;
    showOnFolder(view);
    QString activated;
    QObject::connect(&view, &FileListView::fileActivated, [&](const QString& p) { activated = p; });

    const auto doubleClick = [&](int row) {
        const QRect r = view.visualRect(view.model()->index(row, 0));
        // A double click is a press and release followed by the double-click event.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, r.center());
    };
    doubleClick(1); // Alpha
    EXPECT_EQ(view.folder(), path("Alpha"));
    EXPECT_EQ(view.selectedIndex(), -1);
    ASSERT_EQ(view.count(), 2);
    doubleClick(1); // inner.nc
    EXPECT_EQ(activated, path("Alpha/inner.nc"));
    doubleClick(0); // ..
    EXPECT_EQ(QDir(view.folder()).absolutePath(), QDir(mDir.path()).absolutePath());

    // Backspace goes up; at the root it shows the drives.
    view.setFolder(QStringLiteral("/"));
    QTest::keyClick(&view, Qt::Key_Backspace);
    EXPECT_TRUE(view.isDrivesView());
}

} // namespace
} // namespace tw::app
