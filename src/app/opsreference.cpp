/*
 * Lists the operations library as a searchable table in a dialog. operationReferenceEntries turns
 * each row of OpsMethodTable into four display strings. The constructor fills a QTreeWidget with
 * them once, in table order. Every edit of the search field hides the rows that do not match, and
 * visibleRowCount counts the rows the filter leaves shown.
 */
#include "app/opsreference.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "scriptlib/tapewrightops.h"

namespace tw::app {

QList<OperationReferenceEntry> operationReferenceEntries()
{
    QList<OperationReferenceEntry> entries;
    for (const OpsMethod& m : OpsMethodTable()) {
        OperationReferenceEntry e;
        e.name = QString::fromLatin1(m.name);
        e.parameters = QString::fromLatin1(m.hints);
        // The result kind becomes the word the Result column shows; a kind outside these three
        // cases leaves the text empty.
        switch (m.kind) {
        case script::ResultKind::None: e.result = QStringLiteral("none"); break;
        case script::ResultKind::Integer: e.result = QStringLiteral("Integer"); break;
        case script::ResultKind::Variant: e.result = QStringLiteral("value"); break;
        }
        // Name and hints are read as Latin-1 and the description as UTF-8, so only the description
        // can carry characters beyond Latin-1.
        e.description = QString::fromUtf8(m.description);
        entries.append(std::move(e));
    }
    return entries;
}

OperationsReference::OperationsReference(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OperationsReference"));
    setWindowTitle(QStringLiteral("TapewrightOps Reference"));
    resize(820, 520);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("The operations every script can call without a uses clause. "
                       "Type to find an operation by name or description."),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    SearchEdit = new QLineEdit(this);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setPlaceholderText(QStringLiteral("Search"));
    SearchEdit->setClearButtonEnabled(true);
    layout->addWidget(SearchEdit);

    OperationList = new QTreeWidget(this);
    OperationList->setObjectName(QStringLiteral("OperationList"));
    OperationList->setRootIsDecorated(false);
    OperationList->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Parameters"),
                                    QStringLiteral("Result"), QStringLiteral("Description")});
    // Sorting stays off so the rows keep the table's order.
    OperationList->setSortingEnabled(false);
    for (const OperationReferenceEntry& e : operationReferenceEntries()) {
        auto* item = new QTreeWidgetItem(OperationList, {e.name, e.parameters, e.result, e.description});
        // The tooltip shows the whole description when the stretched last column cuts it short.
        item->setToolTip(3, e.description);
    }
    OperationList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    OperationList->header()->setStretchLastSection(true);
    layout->addWidget(OperationList, 1);

    connect(SearchEdit, &QLineEdit::textChanged, this, &OperationsReference::setFilterText);
}

void OperationsReference::setFilterText(const QString& text)
{
    if (SearchEdit->text() != text)
        SearchEdit->setText(text);  // comes back here through textChanged
    // Surrounding blanks are ignored, so " arc " finds the same rows as "arc"; an empty or
    // all-blank search shows every row.
    const QString needle = text.trimmed();
    for (int i = 0; i < OperationList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = OperationList->topLevelItem(i);
        // Only the Name and Description columns are searched; a match in the parameter hints alone
        // leaves a row hidden.
        const bool match = needle.isEmpty() || item->text(0).contains(needle, Qt::CaseInsensitive)
            || item->text(3).contains(needle, Qt::CaseInsensitive);
        item->setHidden(!match);
    }
}

int OperationsReference::visibleRowCount() const
{
    int n = 0;
    for (int i = 0; i < OperationList->topLevelItemCount(); ++i)
        n += OperationList->topLevelItem(i)->isHidden() ? 0 : 1;
    return n;
}

} // namespace tw::app
