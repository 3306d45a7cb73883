/*
 * Lists control names in a list widget whose rows the user reorders with Up and Down buttons. The
 * list widget holds all the state. Both buttons call moveCurrent(), and order() reads the rows
 * back from top to bottom. OK and Cancel only accept or reject the dialog; neither changes the
 * list.
 */
#include "ide/taborderdialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw::ide {

TabOrderDialog::TabOrderDialog(const QStringList& order, QWidget* parent) : QDialog(parent), mList(new QListWidget)
{
    setWindowTitle(QStringLiteral("Tab Order"));
    mList->setObjectName(QStringLiteral("TabOrderList"));
    mList->addItems(order);
    // Selecting the first row gives Up and Down a row to move at once. With an empty list no row
    // is current, so moveCurrent() does nothing.
    if (!order.isEmpty()) mList->setCurrentRow(0);
    auto* up = new QPushButton(QStringLiteral("Up"));
    auto* down = new QPushButton(QStringLiteral("Down"));
    connect(up, &QPushButton::clicked, this, [this] { moveCurrent(-1); });
    connect(down, &QPushButton::clicked, this, [this] { moveCurrent(1); });
    auto* side = new QVBoxLayout;
    side->addWidget(up);
    side->addWidget(down);
    side->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(mList, 1);
    row->addLayout(side);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Controls in the order Tab visits them:")));
    layout->addLayout(row);
    layout->addWidget(buttons);
}

QStringList TabOrderDialog::order() const
{
    QStringList out;
    for (int i = 0; i < mList->count(); ++i) out << mList->item(i)->text();
    return out;
}

void TabOrderDialog::moveCurrent(int delta)
{
    const int row = mList->currentRow();
    const int to = row + delta;
    // Example: with three rows and row 2 current, delta +1 gives 3, which is past the end, so
    // nothing moves. A row of -1 means nothing is selected.
    if (row < 0 || to < 0 || to >= mList->count()) return;
    QListWidgetItem* item = mList->takeItem(row);
    mList->insertItem(to, item);
    mList->setCurrentRow(to);
}

} // namespace tw::ide
