#include "nc/folderlist.h"

#include <QDir>
#include <QFileInfo>

#include "nc/opshost.h"

namespace tw {

DirFolderList::DirFolderList() = default;

bool DirFolderList::setFolder(const QString& folder)
{
    mFolder = folder;
    mSelected = -1;
    read();
    // An empty name is not taken to mean the current folder: it is almost always a
    // script's unset variable.
    return !folder.isEmpty() && QFileInfo(folder).isDir();
}

void DirFolderList::setMask(const QString& mask)
{
    if (mask == mMask)
        return;
    mMask = mask;
    refresh();
}

bool DirFolderList::isFolder(int index) const
{
    return index >= 0 && index < count() && mEntries[index].folder;
}

QString DirFolderList::path(int index) const
{
    return index >= 0 && index < count() ? mEntries[index].path : QString();
}

void DirFolderList::select(int index)
{
    mSelected = index >= 0 && index < count() ? index : -1;
}

void DirFolderList::refresh()
{
    const QString selectedPath = path(mSelected);
    read();
    mSelected = -1;
    if (!selectedPath.isEmpty()) {
        for (int i = 0; i < count(); ++i) {
            if (mEntries[i].path == selectedPath) {
                mSelected = i;
                break;
            }
        }
    }
}

void DirFolderList::read()
{
    mEntries.clear();
    if (mFolder.isEmpty() || !QFileInfo(mFolder).isDir())
        return;
    QDir dir(mFolder);
    const QString absolute = dir.absolutePath();

    if (!dir.isRoot())
        mEntries.push_back({QDir::toNativeSeparators(QDir::cleanPath(absolute + QStringLiteral("/.."))), true});

    const QDir::SortFlags order = QDir::Name | QDir::IgnoreCase;
    const QFileInfoList folders = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, order);
    for (const QFileInfo& info : folders)
        mEntries.push_back({QDir::toNativeSeparators(info.absoluteFilePath()), true});

    // Without QDir::CaseSensitive the patterns match without regard to case, as the
    // masks of scripts written for case-blind file systems expect.
    QStringList patterns = mMask.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns)
        p = p.trimmed();
    patterns.removeAll(QString());
    if (patterns.isEmpty())
        patterns << QStringLiteral("*");
    const QFileInfoList files = dir.entryInfoList(patterns, QDir::Files, order);
    for (const QFileInfo& info : files)
        mEntries.push_back({QDir::toNativeSeparators(info.absoluteFilePath()), false});
}

bool SetListFolder(OpsHost& host, const QString& folderName)
{
    return host.folderList().setFolder(folderName);
}

void ListFileFilter(OpsHost& host, const QString& filter)
{
    host.folderList().setMask(filter);
}

// The first entry from [from] on that is not a folder, or -1.
static int NextFileEntry(const FolderList& list, int from)
{
    for (int i = from; i < list.count(); ++i) {
        if (!list.isFolder(i))
            return i;
    }
    return -1;
}

void FirstListFile(OpsHost& host)
{
    FolderList& list = host.folderList();
    const int i = NextFileEntry(list, 0);
    if (i >= 0)
        list.select(i);
}

void NextListFile(OpsHost& host)
{
    FolderList& list = host.folderList();
    if (list.count() == 0)
        return;
    // With nothing selected the index is -1, so the search starts at entry 0.
    const int i = NextFileEntry(list, list.selectedIndex() + 1);
    if (i >= 0)
        list.select(i);
}

bool IsLastListFile(OpsHost& host)
{
    const FolderList& list = host.folderList();
    const int n = list.count();
    if (n == 0)
        return true;
    const int selected = list.selectedIndex();
    return selected >= 0 && selected >= n - 1;
}

int ListFileCount(OpsHost& host)
{
    return host.folderList().count();
}

QString FileNameFromList(OpsHost& host)
{
    const FolderList& list = host.folderList();
    const int selected = list.selectedIndex();
    return selected >= 0 ? list.path(selected) : QString();
}

} // namespace tw
