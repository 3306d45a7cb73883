/*
 * Mirrors the IDE engine's watches as rows of a two-column tree. Every edit (add, enable, uncheck,
 * remove, clear, refresh) is passed to the engine. The rows change only in syncFromEngine(), which
 * runs on the engine's watchesChanged or when called directly; it resizes the rows to the engine's
 * count and refills each one through showRow(). The row accessors read the widgets, not the
 * engine. Text dragged from the chosen editor is only emitted as textDropped.
 */
#include "ide/watchlist.h"

#include "engine/debugger.h"
#include "ide/ideengine.h"
#include "ide/scripteditor.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>

namespace tw::ide {

using namespace tw::script;

WatchListView::WatchListView(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Expression"), QStringLiteral("Value")});
    setColumnWidth(0, 90);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDragDropMode(DropOnly);
    setDropIndicatorShown(false);
    connect(this, &QTreeWidget::itemChanged, this, &WatchListView::onItemChanged);
}

void WatchListView::setIdeEngine(IdeEngine* ide)
{
    // Breaks the link to any previous engine so its watchesChanged no longer rebuilds these rows.
    disconnect(mWatchesConnection);
    mIde = ide;
    if (mIde) mWatchesConnection = connect(mIde, &IdeEngine::watchesChanged, this, &WatchListView::syncFromEngine);
    // Rebuilds at once so the rows match the new engine, or empties them when ide is null.
    syncFromEngine();
}

void WatchListView::syncFromEngine()
{
    const int count = mIde ? mIde->watchCount() : 0;
    // Rows are trimmed from the end or added empty, then showRow() refills each by position.
    // mUpdating keeps the flag changes on new items away from onItemChanged().
    mUpdating = true;
    while (topLevelItemCount() > count) delete takeTopLevelItem(topLevelItemCount() - 1);
    while (topLevelItemCount() < count) {
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    mUpdating = false;
    for (int row = 0; row < count; ++row) showRow(row);
}

int WatchListView::AddWatch(const QString& expression)
{
    // The row number comes from the engine; without an engine no watch is added and the result is
    // -1.
    return mIde ? mIde->addWatch(expression) : -1;
}

int WatchListView::watchCount() const
{
    return topLevelItemCount();
}

QString WatchListView::expression(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(0) : QString();
}

QString WatchListView::valueText(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item ? item->text(1) : QString();
}

void WatchListView::setRowChecked(int row, bool checked)
{
    if (mIde) mIde->setWatchEnabled(row, checked);
}

bool WatchListView::isRowChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

bool WatchListView::isRowStale(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    // showRow() keeps the stale flag as UserRole data of the value column.
    return item && item->data(1, Qt::UserRole).toBool();
}

void WatchListView::uncheckAll()
{
    if (mIde) mIde->uncheckAllWatches();
}

void WatchListView::removeWatch(int row)
{
    if (mIde) mIde->removeWatch(row);
}

void WatchListView::clearWatches()
{
    if (mIde) mIde->clearWatches();
}

void WatchListView::refreshValues()
{
    if (mIde) mIde->refreshWatches();
}

void WatchListView::showRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    const Watch* w = mIde ? mIde->watch(row) : nullptr;
    if (!item || !w) return;
    QString value;
    bool stale = false;
    // A disabled watch shows <disabled>, a result shows its text, and an error "x" shows as <x>. A
    // watch with neither result nor error stays blank and is never stale.
    if (!w->Enabled) {
        value = QStringLiteral("<disabled>");
    } else if (w->result.ok) {
        value = w->result.text;
        stale = mIde->watchesStale();
    } else if (!w->result.error.isEmpty()) {
        value = QStringLiteral("<%1>").arg(w->result.error);
        stale = mIde->watchesStale();
    }
    // Setting text and check state emits itemChanged; mUpdating keeps onItemChanged() from sending
    // these back to the engine as user clicks.
    mUpdating = true;
    item->setText(0, w->Expression);
    item->setText(1, value);
    item->setData(1, Qt::UserRole, stale);
    // A value of a run that has ended is kept for comparison, greyed out.
    item->setForeground(1, stale ? palette().brush(QPalette::Disabled, QPalette::Text) : palette().brush(QPalette::Text));
    item->setToolTip(1, stale ? QStringLiteral("Value at the last pause of a run that has ended") : QString());
    item->setCheckState(0, w->Enabled ? Qt::Checked : Qt::Unchecked);
    mUpdating = false;
}

void WatchListView::onItemChanged(QTreeWidgetItem* item, int column)
{
    // Only column 0 carries the check box. Changes the view makes itself, and any change while no
    // engine is set, are ignored.
    if (mUpdating || column != 0 || !mIde) return;
    const int row = indexOfTopLevelItem(item);
    if (row < 0) return;
    mIde->setWatchEnabled(row, item->checkState(0) == Qt::Checked);
}

void WatchListView::setDragSourceEditor(ScriptEditor* editor)
{
    mDragSource = editor;
}

bool WatchListView::isFromEditor(const QObject* source, const ScriptEditor* editor)
{
    if (!source || !editor) return false;
    // Walks up the parent chain, so a drag started in one of the editor's child widgets, such as
    // its viewport, also counts.
    for (const QObject* o = source; o; o = o->parent())
        if (o == editor) return true;
    return false;
}

bool WatchListView::acceptsDrag(const QDropEvent* event) const
{
    // Only text from the chosen editor passes; with no editor set, every drag is refused.
    return event->mimeData() && event->mimeData()->hasText() && isFromEditor(event->source(), mDragSource);
}

void WatchListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WatchListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptsDrag(event))
        event->acceptProposedAction();
    else
        event->ignore();
}

void WatchListView::dropEvent(QDropEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    // A copy, never a move: the editor keeps its text.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // The view adds no watch itself; the receiver of textDropped decides what to do with the text.
    emit textDropped(event->mimeData()->text());
}

} // namespace tw::ide
