#include "ide/watchlist.h"

#include "engine/debugger.h"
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

void WatchListView::setDebugger(Debugger* debugger)
{
    mDebugger = debugger;
    syncFromDebugger();
}

void WatchListView::syncFromDebugger()
{
    mUpdating = true;
    clear();
    mUpdating = false;
    if (!mDebugger) return;
    for (int row = 0; row < int(mDebugger->watches().size()); ++row) {
        mUpdating = true;
        auto* item = new QTreeWidgetItem(this);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        mUpdating = false;
        showRow(row);
    }
}

int WatchListView::AddWatch(const QString& expression)
{
    if (!mDebugger) return -1;
    const int row = mDebugger->addWatch(expression);
    Watch& w = mDebugger->watches()[size_t(row)];
    w.Enabled = true;
    if (mDebugger->state() == DebugState::Paused) w.result = mDebugger->Evaluate(w.Expression, 0, mContextLanguage);
    mUpdating = true;
    auto* item = new QTreeWidgetItem(this);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    mUpdating = false;
    showRow(row);
    return row;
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
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item) return;
    item->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);   // onItemChanged follows
}

bool WatchListView::isRowChecked(int row) const
{
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->checkState(0) == Qt::Checked;
}

void WatchListView::uncheckAll()
{
    for (int row = 0; row < watchCount(); ++row) setRowChecked(row, false);
}

void WatchListView::removeWatch(int row)
{
    if (!mDebugger || row < 0 || row >= watchCount()) return;
    auto& list = mDebugger->watches();
    list.erase(list.begin() + row);
    mUpdating = true;
    delete takeTopLevelItem(row);
    mUpdating = false;
}

void WatchListView::clearWatches()
{
    if (mDebugger) mDebugger->watches().clear();
    mUpdating = true;
    clear();
    mUpdating = false;
}

void WatchListView::refreshValues()
{
    if (!mDebugger) return;
    if (mDebugger->state() == DebugState::Paused) {
        for (Watch& w : mDebugger->watches())
            w.result = w.Enabled ? mDebugger->Evaluate(w.Expression, 0, w.language.value_or(mContextLanguage)) : WatchResult();
    }
    for (int row = 0; row < watchCount(); ++row) showRow(row);
}

void WatchListView::showRow(int row)
{
    QTreeWidgetItem* item = topLevelItem(row);
    if (!item || !mDebugger || row >= int(mDebugger->watches().size())) return;
    const Watch& w = mDebugger->watches()[size_t(row)];
    QString value;
    if (!w.Enabled)
        value = QStringLiteral("<disabled>");
    else if (w.result.ok)
        value = w.result.text;
    else if (!w.result.error.isEmpty())
        value = QStringLiteral("<%1>").arg(w.result.error);
    mUpdating = true;
    item->setText(0, w.Expression);
    item->setText(1, value);
    item->setCheckState(0, w.Enabled ? Qt::Checked : Qt::Unchecked);
    mUpdating = false;
}

void WatchListView::onItemChanged(QTreeWidgetItem* item, int column)
{
    if (mUpdating || column != 0 || !mDebugger) return;
    const int row = indexOfTopLevelItem(item);
    if (row < 0 || row >= int(mDebugger->watches().size())) return;
    Watch& w = mDebugger->watches()[size_t(row)];
    const bool enabled = item->checkState(0) == Qt::Checked;
    if (w.Enabled == enabled) return;
    w.Enabled = enabled;
    if (enabled && mDebugger->state() == DebugState::Paused)
        w.result = mDebugger->Evaluate(w.Expression, 0, w.language.value_or(mContextLanguage));
    showRow(row);
}

void WatchListView::setDragSourceEditor(ScriptEditor* editor)
{
    mDragSource = editor;
}

bool WatchListView::isFromEditor(const QObject* source, const ScriptEditor* editor)
{
    if (!source || !editor) return false;
    for (const QObject* o = source; o; o = o->parent())
        if (o == editor) return true;
    return false;
}

bool WatchListView::acceptsDrag(const QDropEvent* event) const
{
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
    emit textDropped(event->mimeData()->text());
}

} // namespace tw::ide
