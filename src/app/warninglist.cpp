#include "app/warninglist.h"

#include "nc/warninglog.h"

#include <QHeaderView>

#include <algorithm>

namespace tw::app {

namespace {

constexpr int kLineRole = Qt::UserRole;

} // namespace

WarningList::WarningList(QWidget* parent)
    : QTreeWidget(parent)
{
    setObjectName(QStringLiteral("WarningList"));
    setColumnCount(1);
    setHeaderLabel(QStringLiteral("Warnings"));
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    header()->setStretchLastSection(true);
    // Room for a few entries; the NC program keeps the rest of the pane.
    setMaximumHeight(110);
    hide();
    connect(this, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (const int line = lineOf(item))
            emit lineActivated(line);
    });
}

void WarningList::showWarnings(const WarningLog& log)
{
    clear();
    if (log.count() == 0) {
        hide();
        return;
    }
    QList<const NcWarning*> sorted;
    for (const NcWarning& w : log.entries())
        sorted.append(&w);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const NcWarning* a, const NcWarning* b) { return a->line < b->line; });
    for (int k = 0; k < kWarningKindCount; ++k) {
        const auto kind = WarningKind(k);
        if (log.countOf(kind) == 0)
            continue;
        auto* group = new QTreeWidgetItem(this, {QStringLiteral("%1 (%2)").arg(WarningTitle(kind)).arg(log.countOf(kind))});
        group->setData(0, kLineRole, 0);
        for (const NcWarning* w : sorted) {
            if (w->kind != kind)
                continue;
            const QString where = w->line > 0 ? QStringLiteral("Line %1").arg(w->line) : QStringLiteral("Script text");
            auto* entry = new QTreeWidgetItem(group, {QStringLiteral("%1: %2").arg(where, w->detail)});
            entry->setData(0, kLineRole, w->line);
            entry->setToolTip(0, w->text());
        }
    }
    // A few entries are shown at once; many start folded, one line per kind.
    if (log.count() <= 12)
        expandAll();
    show();
}

void WarningList::clearWarnings()
{
    clear();
    hide();
}

int WarningList::lineOf(const QTreeWidgetItem* item)
{
    return item ? item->data(0, kLineRole).toInt() : 0;
}

} // namespace tw::app
