// The folder list: the entries of one folder as the file list of the main window
// shows them, with at most one selected entry that scripts use as the cursor of a walk
// through the folder's files.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

namespace tw {

class FolderList {
public:
    virtual ~FolderList() = default;

    // Makes the list show [folder]. Returns whether [folder] is an existing folder;
    // for one that is not, the list shows no entries.
    virtual bool setFolder(const QString& folder) = 0;
    virtual QString folder() const = 0;

    // The mask that files must match to be listed, such as "*" or "*.nc"; several
    // patterns are separated by ";". Folders are listed whatever the mask.
    virtual void setMask(const QString& mask) = 0;
    virtual QString mask() const = 0;

    // Entries are numbered from 0.
    virtual int count() const = 0;
    virtual bool isFolder(int index) const = 0;
    // The full path of an entry, with the platform's separators.
    virtual QString path(int index) const = 0;

    // The selected entry, or -1 for none.
    virtual int selectedIndex() const = 0;
    // Selects entry [index]; -1 (or any index outside the list) clears the selection.
    virtual void select(int index) = 0;
};

// A FolderList read from the file system with QDir: first an entry for the parent
// folder (none at a root), then the sub-folders, then the files matching the mask,
// each group by name without regard to case. Hidden entries are left out, as the
// desktop's file views do. The listing is read when the folder or the mask is set and
// on refresh().
class DirFolderList : public FolderList {
public:
    DirFolderList();

    bool setFolder(const QString& folder) override;
    QString folder() const override { return mFolder; }
    void setMask(const QString& mask) override;
    QString mask() const override { return mMask; }

    int count() const override { return int(mEntries.size()); }
    bool isFolder(int index) const override;
    QString path(int index) const override;

    int selectedIndex() const override { return mSelected; }
    void select(int index) override;

    // Reads the folder again. The selected entry stays selected when it is still
    // listed; otherwise nothing is selected.
    void refresh();

private:
    struct Entry {
        QString path;
        bool folder;
    };

    void read();

    QString mFolder;
    QString mMask = QStringLiteral("*");
    QVector<Entry> mEntries;
    int mSelected = -1;
};

// The folder-list operations of the script library, on the list of [host].
class OpsHost;
bool SetListFolder(OpsHost& host, const QString& folderName);
void ListFileFilter(OpsHost& host, const QString& filter);
void FirstListFile(OpsHost& host);
void NextListFile(OpsHost& host);
bool IsLastListFile(OpsHost& host);
int ListFileCount(OpsHost& host);
QString FileNameFromList(OpsHost& host);

} // namespace tw
