/*
 * Keeps a combo box in step with a FormDocument. fill rebuilds the items, with "Name: Class" as
 * text and the name as data. showSelection shows a single selected component as the current item.
 * Both block the box's own signals so that their index changes never reach the document as a
 * selection.
 */
#include "ide/componentselector.h"

#include "ide/formdocument.h"

#include <QSignalBlocker>

namespace tw::ide {

ComponentSelector::ComponentSelector(QWidget* parent) : QComboBox(parent)
{
    // activated fires only on a user's choice; the component is selected by the name kept as item
    // data.
    connect(this, &QComboBox::activated, this, [this](int index) {
        if (mDoc && index >= 0) mDoc->select({itemData(index).toString()});
    });
}

void ComponentSelector::setDocument(FormDocument* doc)
{
    // Drops every connection from the previous document, so a document no longer shown cannot
    // refill the list.
    if (mDoc) disconnect(mDoc, nullptr, this, nullptr);
    mDoc = doc;
    if (mDoc) {
        connect(mDoc, &FormDocument::changed, this, &ComponentSelector::fill);
        connect(mDoc, &FormDocument::selectionChanged, this, &ComponentSelector::showSelection);
    }
    setEnabled(mDoc != nullptr);
    fill();
}

void ComponentSelector::fill()
{
    const QSignalBlocker block(this);
    QStringList texts, names;
    if (mDoc)
        for (const tw::forms::Component* c : tw::forms::allComponents(mDoc->design())) {
            texts << c->name + QStringLiteral(": ") + c->className;
            names << c->name;
        }
    // Rebuilding the list on every edit would lose the open popup; only a change of
    // the components themselves refills it.
    bool same = count() == texts.size();
    for (int i = 0; same && i < count(); ++i) same = itemText(i) == texts[i];
    if (!same) {
        clear();
        for (int i = 0; i < texts.size(); ++i) addItem(texts[i], names[i]);
    }
    showSelection();
}

void ComponentSelector::showSelection()
{
    const QSignalBlocker block(this);
    // No document, nothing selected or several selected: no current item (index -1).
    if (!mDoc || mDoc->selection().size() != 1) {
        setCurrentIndex(-1);
        return;
    }
    // MatchFixedString makes the lookup case-insensitive; a name that is not found gives -1.
    setCurrentIndex(findData(mDoc->selection().first(), Qt::UserRole, Qt::MatchFixedString));
}

} // namespace tw::ide
