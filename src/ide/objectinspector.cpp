/*
 * Shows the properties or the events of the first selected component of a FormDocument as a
 * two-column tree, and sends edits back to the document. Each row pairs a tree item with an editor
 * widget and a refresh closure that rereads its value from the document. rebuild creates the rows
 * from the component's class info, and refreshValues only reruns the closures. A document change
 * triggers one or the other, depending on whether the mode and the selection still match the key
 * the rows were built for. Edits go through commitText or commitValue; a refused edit emits
 * editRefused and restores the shown values, and a handler name is handed on through
 * handlerRequested.
 */
#include "ide/objectinspector.h"

#include "forms/componentcatalog.h"
#include "ide/componentpainter.h"
#include "ide/formdocument.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

using tw::forms::ClassInfo;
using tw::forms::Component;
using tw::forms::PropertyInfo;
using tw::forms::PropertyType;
using tw::forms::PropertyValue;

namespace tw::ide {

ObjectInspector::ObjectInspector(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    setColumnWidth(0, 80);
    setRootIsDecorated(true);
    setIndentation(10);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // In events mode every row is an event row whose UserRole data holds the event name, so a
    // double-click asks for a handler of the first selected component with an empty handler name.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        if (mMode != Mode::imEvents || !mDoc || mDoc->selection().isEmpty()) return;
        const QString event = item->data(0, Qt::UserRole).toString();
        if (!event.isEmpty()) emit handlerRequested(mDoc->selection().first(), event, QString());
    });
}

void ObjectInspector::setDocument(FormDocument* doc)
{
    // Drops every connection from the old document to this inspector, so its signals stop reaching
    // the rows.
    if (mDoc) disconnect(mDoc, nullptr, this, nullptr);
    mDoc = doc;
    if (mDoc) {
        // A new selection always needs new rows, but they are built later from the event loop, not
        // inside the signal.
        connect(mDoc, &FormDocument::selectionChanged, this, &ObjectInspector::scheduleRebuild);
        connect(mDoc, &FormDocument::changed, this, [this] {
            // A rename or a class the rows were not built for needs new rows; any
            // other change only new values.
            if (mShownKey != QString::number(int(mMode)) + mDoc->selection().join(u','))
                scheduleRebuild();
            else
                refreshValues();
        });
    }
    // Rebuilds at once, so the rows match the new document right away; a null document leaves the
    // tree empty.
    rebuild();
}

void ObjectInspector::setMode(Mode mode)
{
    // Switching to the mode already shown keeps the existing editors and their contents.
    if (mMode == mode) return;
    mMode = mode;
    rebuild();
}

void ObjectInspector::setHandlerNames(const QStringList& names)
{
    mHandlerNames = names;
    // Handler names only appear in the event combos, whose lists each refresh refills.
    if (mMode == Mode::imEvents) refreshValues();
}

void ObjectInspector::scheduleRebuild()
{
    // Rows are rebuilt from the event loop: an editor may be the one whose commit
    // changed the selection, and must not be deleted inside its own signal.
    if (mRebuildPending) return;
    mRebuildPending = true;
    // Several schedules before the timer fires collapse into one rebuild, and a direct rebuild in
    // between clears the flag, so the queued call then does nothing.
    QTimer::singleShot(0, this, [this] {
        if (mRebuildPending) rebuild();
    });
}

QStringList ObjectInspector::targets() const
{
    // Property edits apply to every selected component, while the rows show the values of the
    // first one only.
    return mDoc ? mDoc->selection() : QStringList();
}

void ObjectInspector::rebuild()
{
    // Clearing the flag first cancels any rebuild still queued.
    mRebuildPending = false;
    const QSignalBlocker block(this);
    for (Row& r : mRows)
        if (r.editor) r.editor->deleteLater();
    mRows.clear();
    clear();
    // The key is the mode's number followed by the selected names joined by commas; for example, a
    // mode valued 1 with Button1 and Edit1 selected gives "1Button1,Edit1".
    mShownKey = mDoc ? QString::number(int(mMode)) + mDoc->selection().join(u',') : QString();
    if (!mDoc || mDoc->selection().isEmpty()) return;
    const Component* c = tw::forms::findComponent(mDoc->design(), mDoc->selection().first());
    if (!c) return;
    // The argument says whether the component is the design root, that is, the form itself.
    const ClassInfo* cls = c->classInfo(c == &mDoc->design());
    if (!cls) return;

    if (mMode == Mode::imEvents) {
        QStringList events;
        for (const auto& e : cls->events) events << e.name;
        events.sort(Qt::CaseInsensitive);
        for (const QString& e : events) addEventRow(e);
    } else {
        addNameRow();
        // Alphabetical by the first part of the name; sub-object properties
        // (Font.Name) under one row of their sub-object.
        QStringList names;
        for (const PropertyInfo& p : cls->properties) names << p.name;
        names.sort(Qt::CaseInsensitive);
        QHash<QString, QTreeWidgetItem*> groups;
        for (const QString& n : names) {
            const qsizetype dot = n.indexOf(u'.');
            QTreeWidgetItem* parentItem = nullptr;
            // A name with a dot after its first character goes under a group row made on first
            // use; for example, Font.Name creates group Font with the value text "(TFont)". Group
            // rows get no Row, so refreshValues leaves them alone.
            if (dot > 0) {
                const QString group = n.left(dot);
                parentItem = groups.value(group);
                if (!parentItem) {
                    parentItem = new QTreeWidgetItem(this, {group, QStringLiteral("(T%1)").arg(group)});
                    parentItem->setData(0, Qt::UserRole, group);
                    groups.insert(group, parentItem);
                }
            }
            addPropertyRow(n, parentItem);
        }
    }
    // Fills the freshly built editors with the current values.
    refreshValues();
}

void ObjectInspector::refreshValues()
{
    for (Row& r : mRows)
        if (r.refresh) r.refresh();
}

QWidget* ObjectInspector::editorFor(const QString& name) const
{
    // Names match case-insensitively and the first match wins; set members are stored as
    // "Prop.Member", so their check boxes can be found too. Set and group rows have no editor and
    // give null here.
    for (const Row& r : mRows)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) return r.editor;
    return nullptr;
}

QTreeWidgetItem* ObjectInspector::rowFor(const QString& name) const
{
    for (const Row& r : mRows)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) return r.item;
    return nullptr;
}

bool ObjectInspector::commitText(const QString& name, const QString& text)
{
    // With no document or nothing selected, nothing is committed.
    if (!mDoc || mDoc->selection().isEmpty()) return false;
    if (name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0) {
        QString error;
        // A rename only ever applies to the first selected component, using the trimmed text.
        if (mDoc->rename(mDoc->selection().first(), text.trimmed(), &error)) return true;
        emit editRefused(error);
        // Puts the old name back into the editor after a refused rename.
        refreshValues();
        return false;
    }
    // The handler path is taken only in events mode; in properties mode, a name starting with On
    // is committed as an ordinary property.
    if (name.startsWith(QLatin1String("On"), Qt::CaseInsensitive) && mMode == Mode::imEvents) {
        const QString handler = text.trimmed();
        if (handler.isEmpty()) {
            QString error;
            // An empty handler name clears the event's handler; a refusal here is reported but the
            // values are not refreshed.
            const bool ok = mDoc->setHandler(mDoc->selection().first(), name, QString(), &error);
            if (!ok) emit editRefused(error);
            return ok;
        }
        if (!tw::forms::isIdentifier(handler)) {
            emit editRefused(QStringLiteral("'%1' is not a valid routine name").arg(handler));
            refreshValues();
            return false;
        }
        // A valid name is not stored here: the receiver of handlerRequested does the assignment,
        // and true only means that the request was made.
        emit handlerRequested(mDoc->selection().first(), name, handler);
        return true;
    }
    return commitValue(name, text);
}

bool ObjectInspector::commitValue(const QString& name, const QString& text)
{
    QString error;
    // Refusal comes with the document's message, and the refresh undoes what was typed.
    if (mDoc->setPropertyText(targets(), name, text, &error)) return true;
    emit editRefused(error);
    refreshValues();
    return false;
}

// {===== Rows

void ObjectInspector::addNameRow()
{
    auto* item = new QTreeWidgetItem(this, {QStringLiteral("Name")});
    auto* edit = new QLineEdit;
    edit->setFrame(false);
    setItemWidget(item, 1, edit);
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (!mDoc || mDoc->selection().isEmpty()) return;
        // editingFinished fires on Enter and on focus loss; only a text differing from the current
        // first name calls rename.
        if (edit->text() != mDoc->selection().first()) commitText(QStringLiteral("Name"), edit->text());
    });
    Row row{QStringLiteral("Name"), item, edit, [this, edit] {
                const QSignalBlocker b(edit);
                edit->setText(mDoc && !mDoc->selection().isEmpty() ? mDoc->selection().first() : QString());
                // The name can only be edited with exactly one component selected; with several,
                // the first name is shown disabled.
                edit->setEnabled(mDoc && mDoc->selection().size() == 1);
            }};
    mRows.append(row);
}

namespace {

// The value shown for [name] of the first selected component.
const PropertyValue* shownValue(const FormDocument* doc, const QString& name)
{
    if (!doc || doc->selection().isEmpty()) return nullptr;
    const Component* c = tw::forms::findComponent(doc->design(), doc->selection().first());
    // Null when nothing is selected, the name is not found, or the component has no such value.
    return c ? c->value(name, c == &doc->design()) : nullptr;
}

const PropertyInfo* infoOf(const FormDocument* doc, const QString& name)
{
    if (!doc || doc->selection().isEmpty()) return nullptr;
    const Component* c = tw::forms::findComponent(doc->design(), doc->selection().first());
    const ClassInfo* cls = c ? c->classInfo(c == &doc->design()) : nullptr;
    return cls ? cls->findProperty(name) : nullptr;
}

QString plainText(const PropertyValue& v)
{
    // Integers as decimal, strings and identifiers as their raw text, everything else as its
    // display text; editors compare against this to decide whether to commit.
    switch (v.kind) {
    case PropertyValue::Kind::Integer: return QString::number(v.integer);
    case PropertyValue::Kind::String:
    case PropertyValue::Kind::Ident: return v.text;
    default: return v.displayText();
    }
}

// The names of the components of the form, for a property that names one.
QStringList componentNames(const FormDocument* doc)
{
    // The leading empty entry lets a component property be set to nothing; the form itself is left
    // out of the list.
    QStringList out{QString()};
    for (const Component* c : tw::forms::allComponents(doc->design()))
        if (c != &doc->design()) out << c->name;
    return out;
}

QComboBox* makeCombo(bool editable)
{
    auto* combo = new QComboBox;
    combo->setEditable(editable);
    combo->setFrame(false);
    combo->setFocusPolicy(Qt::StrongFocus);
    return combo;
}

} // namespace

void ObjectInspector::addPropertyRow(const QString& name, QTreeWidgetItem* parentItem)
{
    const PropertyInfo* info = infoOf(mDoc, name);
    // A property the class does not describe gets no row.
    if (!info) return;
    // For example, "Font.Name" is labelled "Name"; a name without a dot gives indexOf -1, mid(0),
    // and the whole name.
    const QString label = name.mid(name.indexOf(u'.') + 1);
    auto* item = parentItem ? new QTreeWidgetItem(parentItem, {label}) : new QTreeWidgetItem(this, {label});
    item->setData(0, Qt::UserRole, name);
    item->setToolTip(0, name);
    Row row;
    row.name = name;
    row.item = item;

    switch (info->type) {
    case PropertyType::Boolean:
    case PropertyType::Enum: {
        QComboBox* combo = makeCombo(false);
        if (info->type == PropertyType::Boolean)
            combo->addItems({QStringLiteral("False"), QStringLiteral("True")});
        else
            for (const auto& n : info->domainNames()) combo->addItem(n.name);
        // activated fires only on a user choice, not on setCurrentIndex, so refreshing never
        // commits, while choosing the same item again does.
        connect(combo, &QComboBox::activated, this, [this, name, combo] { commitValue(name, combo->currentText()); });
        row.editor = combo;
        row.refresh = [this, name, combo] {
            const QSignalBlocker b(combo);
            const PropertyValue* v = shownValue(mDoc, name);
            // A value not in the list gives -1, which leaves the combo blank.
            combo->setCurrentIndex(v ? combo->findText(v->text) : -1);
        };
        break;
    }
    case PropertyType::Color:
    case PropertyType::Component:
    case PropertyType::Integer: {
        // Integers and colours with named domain values, and component references, get a combo;
        // plain integers get a line edit.
        const bool names = !info->domain.isEmpty() || info->type == PropertyType::Component;
        if (!names) {
            auto* edit = new QLineEdit;
            edit->setFrame(false);
            connect(edit, &QLineEdit::editingFinished, this, [this, name, edit] {
                const PropertyValue* v = shownValue(mDoc, name);
                // Commits when the text differs from the shown value, or when nothing is shown.
                if (!v || edit->text() != plainText(*v)) commitValue(name, edit->text());
            });
            row.editor = edit;
            row.refresh = [this, name, edit] {
                const QSignalBlocker b(edit);
                const PropertyValue* v = shownValue(mDoc, name);
                edit->setText(v ? plainText(*v) : QString());
            };
            break;
        }
        // Colours and integers may be typed outside the named values, so their combo is editable;
        // a component can only be picked from the list.
        QComboBox* combo = makeCombo(info->type != PropertyType::Component);
        const PropertyType type = info->type;
        if (type == PropertyType::Component) {
            combo->addItems(componentNames(mDoc));
        } else {
            for (const auto& n : info->domainNames()) {
                combo->addItem(n.name);
                if (type == PropertyType::Color) {
                    QPixmap swatch(12, 12);
                    // Each named colour gets a 12×12 swatch painted with designColor of its domain
                    // value.
                    swatch.fill(designColor(n.value, palette()));
                    combo->setItemIcon(combo->count() - 1, QIcon(swatch));
                }
            }
        }
        auto commit = [this, name, combo] {
            const PropertyValue* v = shownValue(mDoc, name);
            if (!v || combo->currentText() != plainText(*v)) commitValue(name, combo->currentText());
        };
        connect(combo, &QComboBox::activated, this, commit);
        // In editable combos, typed text is committed on Enter or on focus loss as well.
        if (combo->lineEdit()) connect(combo->lineEdit(), &QLineEdit::editingFinished, this, commit);
        row.editor = combo;
        row.refresh = [this, name, combo] {
            const QSignalBlocker b(combo);
            const PropertyValue* v = shownValue(mDoc, name);
            const QString t = v ? plainText(*v) : QString();
            const int i = combo->findText(t);
            // A match, or any non-editable combo, selects by index, with -1 clearing it; otherwise
            // the text is put straight into the edit field.
            if (i >= 0 || !combo->isEditable())
                combo->setCurrentIndex(i);
            else
                combo->setEditText(t);
            if (combo->isEditable()) {
                combo->setEditText(t);
                combo->lineEdit()->setCursorPosition(0);   // the start of a long name shows
            }
        };
        break;
    }
    case PropertyType::Set: {
        // The set as text in its row; a check box per member below it.
        item->setText(1, QString());
        // A set row has no editor: its value column shows the whole set as text, and each member
        // below it has a check box.
        row.refresh = [this, name, item] {
            const PropertyValue* v = shownValue(mDoc, name);
            item->setText(1, v ? v->displayText() : QString());
        };
        for (const auto& member : info->domainNames()) {
            auto* sub = new QTreeWidgetItem(item, {member.name});
            auto* check = new QCheckBox;
            setItemWidget(sub, 1, check);
            const QString m = member.name;
            connect(check, &QCheckBox::toggled, this, [this, name, m](bool on) {
                const PropertyValue* v = shownValue(mDoc, name);
                // The toggled member is removed first and, when checked, the list is rebuilt in
                // domain order; for example, domain [a, b, c] with items [c] and a checked gives
                // "[a, c]".
                QStringList items = v ? v->items : QStringList();
                items.removeAll(m);
                if (on) {
                    // Members in the domain's order.
                    QStringList ordered;
                    const PropertyInfo* pi = infoOf(mDoc, name);
                    for (const auto& d : pi->domainNames())
                        if (items.contains(d.name) || d.name == m) ordered << d.name;
                    items = ordered;
                }
                commitValue(name, u'[' + items.join(QStringLiteral(", ")) + u']');
            });
            // Member rows are named "Set.Member", so editorFor and rowFor reach their check boxes.
            Row memberRow{name + u'.' + m, sub, check, [this, name, m, check] {
                              const QSignalBlocker b(check);
                              const PropertyValue* v = shownValue(mDoc, name);
                              check->setChecked(v && v->items.contains(m));
                          }};
            mRows.append(memberRow);
        }
        break;
    }
    case PropertyType::Strings: {
        auto* button = new QPushButton;
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left; padding-left: 2px;"));
        connect(button, &QPushButton::clicked, this, [this, name] {
            const PropertyValue* v = shownValue(mDoc, name);
            // A modal dialog showing one item per line; OK commits the whole text as typed, and
            // Cancel changes nothing.
            QDialog dialog(this);
            dialog.setWindowTitle(QStringLiteral("%1 - one item a line").arg(name));
            auto* text = new QPlainTextEdit(v ? v->items.join(u'\n') : QString());
            text->setObjectName(QStringLiteral("StringsEditor"));
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
            connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(text);
            layout->addWidget(buttons);
            dialog.resize(320, 240);
            if (dialog.exec() == QDialog::Accepted) {
                QString t = text->toPlainText();
                commitValue(name, t);
            }
        });
        row.editor = button;
        row.refresh = [this, name, button] {
            const PropertyValue* v = shownValue(mDoc, name);
            const qsizetype n = v ? v->items.size() : 0;
            // Shows the count of items, for example "(1 line)", "(0 lines)" or "(3 lines)".
            button->setText(n == 1 ? QStringLiteral("(1 line)") : QStringLiteral("(%1 lines)").arg(n));
        };
        break;
    }
    case PropertyType::String:
    case PropertyType::Char: {
        auto* edit = new QLineEdit;
        edit->setFrame(false);
        // A Char property takes at most one character.
        if (info->type == PropertyType::Char) edit->setMaxLength(1);
        const bool isChar = info->type == PropertyType::Char;
        connect(edit, &QLineEdit::editingFinished, this, [this, name, edit, isChar] {
            const PropertyValue* v = shownValue(mDoc, name);
            QString shown = v ? v->text : QString();
            // A Char holding NUL shows as empty and compares equal to an empty edit, so leaving
            // the field untouched commits nothing.
            if (isChar && shown == QString(QChar(0))) shown.clear();
            if (edit->text() != shown) commitValue(name, edit->text());
        });
        row.editor = edit;
        row.refresh = [this, name, edit, isChar] {
            const QSignalBlocker b(edit);
            const PropertyValue* v = shownValue(mDoc, name);
            QString t = v ? v->text : QString();
            if (isChar && t == QString(QChar(0))) t.clear();
            edit->setText(t);
        };
        break;
    }
    }
    // Set rows have no editor, so only their item is kept.
    if (row.editor) setItemWidget(item, 1, row.editor);
    mRows.append(row);
}

void ObjectInspector::addEventRow(const QString& event)
{
    auto* item = new QTreeWidgetItem(this, {event});
    // The event name in UserRole is what a double-click reads.
    item->setData(0, Qt::UserRole, event);
    QComboBox* combo = makeCombo(true);
    setItemWidget(item, 1, combo);
    auto commit = [this, event, combo] {
        if (!mDoc || mDoc->selection().isEmpty()) return;
        const Component* c = tw::forms::findComponent(mDoc->design(), mDoc->selection().first());
        // Commits only when the trimmed text differs from the current handler; commitText then
        // validates it.
        if (c && combo->currentText().trimmed() != c->handler(event)) commitText(event, combo->currentText());
    };
    connect(combo, &QComboBox::activated, this, commit);
    // Typed names commit on Return only, not on focus loss.
    connect(combo->lineEdit(), &QLineEdit::returnPressed, this, commit);
    Row row{event, item, combo, [this, event, combo] {
                const QSignalBlocker b(combo);
                // The list is rebuilt on every refresh: an empty entry first, then the current
                // handler names, so choosing the empty entry clears the handler.
                combo->clear();
                combo->addItem(QString());
                combo->addItems(mHandlerNames);
                const Component* c =
                    mDoc && !mDoc->selection().isEmpty() ? tw::forms::findComponent(mDoc->design(), mDoc->selection().first()) : nullptr;
                combo->setEditText(c ? c->handler(event) : QString());
                combo->lineEdit()->setCursorPosition(0);
            }};
    mRows.append(row);
}

} // namespace tw::ide
