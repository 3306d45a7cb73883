/*
 * FileListView is both the Qt tree view and the FolderList that scripts call. Folder, mask,
 * entries and selection live in the DirFolderList member, or in the view's own drive list and
 * drive selection while the drives view is on. FolderListModel reads those entries back through
 * the view and shows them as four columns. Every change runs beginReset, the list change, rebuild,
 * endReset, applyColumnLayout and then showSelection, so the rows match the list. The selection
 * flows both ways: showSelection pushes the list's index into the selection model,
 * onSelectionChanged pushes user clicks back, and mSyncingSelection stops the echo.
 */
#include "app/filelist.h"

#include <QAbstractTableModel>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QStorageInfo>

namespace tw::app {

// The rows of the file list: the entries of the view's folder list, in its order.
class FolderListModel : public QAbstractTableModel {
public:
    // Stores only a reference to the view; the rows stay empty until rebuild is called.
    explicit FolderListModel(const FileListView& view) : mView(view) {}

    // Re-reads what the rows show from the view's entries.
    void rebuild()
    {
        // One QFileInfo per entry, kept so data() reads cached file details instead of building
        // one on each call.
        mInfos.clear();
        const int n = mView.count();
        mInfos.reserve(n);
        for (int i = 0; i < n; ++i)
            mInfos.append(QFileInfo(mView.path(i)));
        // The folder list puts the parent folder first, except at a root.
        mParentRow = -1;
        if (!mView.isDrivesView() && n > 0) {
            const QDir dir(mView.folder());
            // The parent row is found by comparing entry 0 with the cleaned path of folder/..; for
            // example, the folder /data/jobs/nc gives /data/jobs, compared in native separators.
            const QString parent = QDir::cleanPath(dir.absolutePath() + QStringLiteral("/.."));
            if (!dir.isRoot() && mView.path(0) == QDir::toNativeSeparators(parent))
                mParentRow = 0;
        }
        // Resetting the captions here undoes both the drives-view blanking and any setHeaderData,
        // so applyColumnLayout has to run after each rebuild.
        mCaptions = defaultCaptions();
    }

    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }

    // Flat table: only the invisible root has rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(mInfos.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= mInfos.size())
            return {};
        const QFileInfo& info = mInfos[index.row()];
        const bool folder = mView.isFolder(index.row());
        if (role == Qt::DecorationRole && index.column() == 0) {
            // In the drives view every row gets the drive icon; the parent row gets the generic
            // folder icon.
            if (mView.isDrivesView())
                return mIcons.icon(QFileIconProvider::Drive);
            if (index.row() == mParentRow)
                return mIcons.icon(QFileIconProvider::Folder);
            return mIcons.icon(info);
        }
        // Only columns 1 and 3 are right-aligned, in either view.
        if (role == Qt::TextAlignmentRole && index.column() != 0 && index.column() != 2)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        if (role == Qt::ToolTipRole && index.column() == 0)
            return QDir::toNativeSeparators(info.absoluteFilePath());
        if (role != Qt::DisplayRole)
            return {};
        // A default-constructed QLocale is the application's default locale, used for sizes and
        // dates.
        const QLocale locale;
        if (mView.isDrivesView()) {
            const QStorageInfo storage(info.absoluteFilePath());
            switch (index.column()) {
            case 0:
                return QDir::toNativeSeparators(info.absoluteFilePath());
            case 1:
                return QStringLiteral("Drive");
            case 2:
                // For an invalid QStorageInfo the size cells are left blank.
                return storage.isValid() ? locale.formattedDataSize(storage.bytesTotal()) : QString();
            case 3:
                return storage.isValid() ? locale.formattedDataSize(storage.bytesAvailable()) : QString();
            }
            return {};
        }
        switch (index.column()) {
        case 0:
            return index.row() == mParentRow ? QStringLiteral("..") : info.fileName();
        case 1:
            // Folders show no size.
            return folder ? QString() : locale.formattedDataSize(info.size());
        case 2:
            return index.row() == mParentRow ? QStringLiteral("Folder") : mIcons.type(info);
        case 3:
            // Column 3 has no parent-row case, so the ".." row shows the parent folder's own
            // modification date.
            return locale.toString(info.lastModified(), QLocale::ShortFormat);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < mCaptions.size())
            return mCaptions[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) override
    {
        // Only horizontal display captions within the four columns can be changed.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= mCaptions.size())
            return false;
        mCaptions[section] = value.toString();
        // The signal makes the header repaint the new caption.
        emit headerDataChanged(orientation, section, section);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Items can be selected but never edited.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

private:
    QStringList defaultCaptions() const
    {
        if (mView.isDrivesView())
            return {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Total Size"),
                    QStringLiteral("Free Space")};
        return {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Type"), QStringLiteral("Date Modified")};
    }

    const FileListView& mView;
    QFileIconProvider mIcons;
    QList<QFileInfo> mInfos;
    QStringList mCaptions;
    int mParentRow = -1;
};

// mModel is built in the initializer list and mList is constructed after it, before this body
// runs, so rebuild here reads a default list; the setFolder call at the end does the first real
// listing.
FileListView::FileListView(QWidget* parent)
    : QTreeView(parent), mModel(std::make_unique<FolderListModel>(*this))
{
    mModel->rebuild();
    setModel(mModel.get());
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setSortingEnabled(false);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setSelectionBehavior(SelectRows);
    setAllColumnsShowFocus(true);
    header()->setStretchLastSection(false);
    // A minimum section size of 1 lets the third column shrink to its 4-pixel width.
    header()->setMinimumSectionSize(1);
    header()->setSectionsMovable(false);

    // The selected entry is the cursor of a script's walk: it stays visible while
    // the focus is elsewhere.
    QPalette pal = palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight, pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(pal);

    QFont listFont(QStringLiteral("Segoe UI"));
    // A pixel size fixes the font's height, unlike a point size.
    listFont.setPixelSize(12);
    setFont(listFont);

    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileListView::onSelectionChanged);
    // A double click opens folders in place and reports files through fileActivated.
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            openEntry(index.row());
    });
    // The list starts on the user's home folder, as a desktop file view does.
    setFolder(QDir::homePath());
}

FileListView::~FileListView()
{
    // The model refers to this view; it goes before the view's members.
    setModel(nullptr);
    mModel.reset();
}

bool FileListView::setFolder(const QString& folder)
{
    mModel->beginReset();
    // The drives flag is cleared inside the reset, so rebuild already sees the list's entries.
    mDrivesView = false;
    mDriveSelected = -1;
    // A failed listing still rebuilds the rows and emits folderChanged; only the return value
    // tells the caller.
    const bool ok = mList.setFolder(folder);
    mModel->rebuild();
    mModel->endReset();
    applyColumnLayout();
    showSelection();
    emit folderChanged(mList.folder());
    return ok;
}

QString FileListView::folder() const
{
    // In the drives view the list keeps its last folder, but callers see an empty one.
    return mDrivesView ? QString() : mList.folder();
}

void FileListView::setMask(const QString& mask)
{
    mModel->beginReset();
    mList.setMask(mask);
    mModel->rebuild();
    mModel->endReset();
    applyColumnLayout();
    showSelection();
}

QString FileListView::mask() const
{
    return mList.mask();
}

int FileListView::count() const
{
    return mDrivesView ? int(mDrives.size()) : mList.count();
}

bool FileListView::isFolder(int index) const
{
    // Every drive counts as a folder, so opening one calls setFolder on its root.
    if (mDrivesView)
        return index >= 0 && index < mDrives.size();
    return mList.isFolder(index);
}

QString FileListView::path(int index) const
{
    if (mDrivesView)
        return index >= 0 && index < mDrives.size() ? mDrives[index] : QString();
    return mList.path(index);
}

int FileListView::selectedIndex() const
{
    return mDrivesView ? mDriveSelected : mList.selectedIndex();
}

void FileListView::select(int index)
{
    if (mDrivesView)
        mDriveSelected = index >= 0 && index < mDrives.size() ? index : -1;
    else
        mList.select(index);
    showSelection();
}

void FileListView::refresh()
{
    mModel->beginReset();
    if (mDrivesView) {
        // The selection is kept by path: the drive list is read again and the old path is looked
        // up, and indexOf gives -1 when that drive is gone.
        const QString selected = path(mDriveSelected);
        mDrives.clear();
        for (const QFileInfo& drive : QDir::drives())
            mDrives.append(QDir::toNativeSeparators(drive.absoluteFilePath()));
        mDriveSelected = selected.isEmpty() ? -1 : int(mDrives.indexOf(selected));
    } else {
        mList.refresh();
    }
    mModel->rebuild();
    mModel->endReset();
    applyColumnLayout();
    showSelection();
}

void FileListView::showDrives()
{
    // showDrives only sets the flag and clears the list, then lets refresh read QDir::drives, so
    // the reset, layout and selection steps run once.
    mDrivesView = true;
    mDriveSelected = -1;
    mDrives.clear();
    refresh();
    emit folderChanged(QString());
}

void FileListView::openEntry(int index)
{
    // Indexes outside the current entries are ignored.
    if (index < 0 || index >= count())
        return;
    const QString target = path(index);
    if (isFolder(index))
        setFolder(target);
    else
        emit fileActivated(target);
}

void FileListView::goUp()
{
    if (mDrivesView)
        return;
    const QString current = mList.folder();
    // An empty, vanished or root folder leads to the drives view instead of a parent folder.
    if (current.isEmpty() || !QFileInfo(current).isDir() || QDir(current).isRoot()) {
        showDrives();
        return;
    }
    // For example, /data/jobs/nc goes to /data/jobs, in native separators.
    setFolder(QDir::toNativeSeparators(QDir::cleanPath(QDir(current).absolutePath() + QStringLiteral("/.."))));
}

void FileListView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Return without a current row falls through to the base class.
        if (currentIndex().isValid()) {
            openEntry(currentIndex().row());
            return;
        }
        break;
    case Qt::Key_Backspace:
        // Backspace and F5 are consumed here and never reach QTreeView.
        goUp();
        return;
    case Qt::Key_F5:
        refresh();
        return;
    default:
        break;
    }
    QTreeView::keyPressEvent(event);
}

void FileListView::applyColumnLayout()
{
    if (mModel->columnCount() < 4)
        return;
    for (int i = 0; i < 4; ++i)
        header()->resizeSection(i, kColumnWidths[i]);
    // rebuild has just reset the drives captions to Type, Total Size and Free Space; blanking them
    // leaves only Name on the header.
    if (mDrivesView) {
        for (int i = 1; i < 4; ++i)
            mModel->setHeaderData(i, Qt::Horizontal, QString(), Qt::DisplayRole);
    }
}

void FileListView::showSelection()
{
    // While set, onSelectionChanged ignores the changes made here, so pushing the list's index
    // does not write back into the list.
    mSyncingSelection = true;
    const int index = selectedIndex();
    if (index < 0) {
        selectionModel()->clearSelection();
    } else {
        const QModelIndex at = mModel->index(index, 0);
        // Column 0 with the Rows flag selects the whole row; scrollTo keeps the script's cursor
        // visible.
        selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(at);
    }
    mSyncingSelection = false;
}

void FileListView::onSelectionChanged()
{
    if (mSyncingSelection)
        return;
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection the first selected row is the only one; an empty selection maps to -1.
    const int row = rows.isEmpty() ? -1 : rows.first().row();
    if (mDrivesView)
        mDriveSelected = row;
    else
        mList.select(row);
}

} // namespace tw::app
