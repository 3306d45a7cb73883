// The file list of the main window (FileList): the entries of one folder in the
// columns Name, Size, Type and Date Modified, with an entry for the parent folder, and
// the folder list that scripts walk (SetListFolder, FirstListFile, ...).
//
// The listing is read with DirFolderList when the folder or the mask is set, so a
// script sees the entries at once and in the same order as the headless runner: the
// parent entry, the folders, then the files that match the mask, each group by name
// without regard to case. The view shows exactly those entries, row for row, and its
// selected row is the list's selected entry in both directions.
//
// The listing is not re-read behind a script's back when files appear or go: a script
// that writes files into the folder it walks would otherwise meet its own output.
// refresh() (F5) reads it again.
#pragma once

#include "nc/folderlist.h"

#include <QTreeView>

#include <memory>

namespace tw::app {

class FolderListModel;

class FileListView : public QTreeView, public tw::FolderList {
    Q_OBJECT

public:
    // The widths that the column layout gives the first four columns; the third is
    // practically hidden.
    static constexpr int kColumnWidths[4] = {150, 70, 4, 150};

    // Starts on the user's home folder.
    explicit FileListView(QWidget* parent = nullptr);
    ~FileListView() override;

    // FolderList. setFolder("") lists nothing and returns false, as DirFolderList.
    bool setFolder(const QString& folder) override;
    QString folder() const override;
    void setMask(const QString& mask) override;
    QString mask() const override;
    int count() const override;
    bool isFolder(int index) const override;
    QString path(int index) const override;
    int selectedIndex() const override;
    void select(int index) override;

    // Reads the folder again; the selected entry stays selected while it is listed.
    void refresh();

    // The drives view ("Computer"): one folder entry per mounted root. Its columns
    // are Name, Type, Total Size and Free Space, the last three without captions.
    // folder() is empty there. Setting a folder leaves it.
    void showDrives();
    bool isDrivesView() const { return mDrivesView; }

    // Opens the folder of entry [index] (the parent entry included); a file entry
    // emits fileActivated instead. The view calls it on a double click or Return.
    void openEntry(int index);
    // Goes to the parent folder; at a root, to the drives view.
    void goUp();

signals:
    // The folder shown has changed (empty for the drives view).
    void folderChanged(const QString& folder);
    // A file entry was opened by a double click or Return.
    void fileActivated(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reload(bool keepSelection);
    // Sets the widths of the first four columns and, in the drives view, clears the
    // captions of columns 2 to 4. Runs each time the columns are built anew.
    void applyColumnLayout();
    void showSelection();
    void onSelectionChanged();

    std::unique_ptr<FolderListModel> mModel;
    tw::DirFolderList mList;
    bool mDrivesView = false;
    QStringList mDrives;
    int mDriveSelected = -1;
    bool mSyncingSelection = false;
};

} // namespace tw::app
