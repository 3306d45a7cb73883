/*
 * Holds one form's design as a tree of Components, together with its selection, and routes every
 * change through edit. edit copies the tree and selection and lets a function change the copies.
 * commit then pushes a DesignCommand holding full before and after snapshots, whose redo installs
 * the new state through restore. A change of selection alone takes no undo step. Drags work
 * differently: beginDrag saves the starting tree, each drag step rebuilds mRoot from it directly,
 * and endDrag commits once against that start, so a whole drag is one undo step. The geometry
 * helpers place components from Left, Top, Width, Height, Align and each page control's shown
 * page; the surface's hit tests and drop targets build on them.
 */
#include "ide/formdocument.h"

#include "forms/componentcatalog.h"
#include "forms/sfmformat.h"

#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>
#include <algorithm>

using tw::forms::ClassInfo;
using tw::forms::Component;
using tw::forms::PropertyType;
using tw::forms::PropertyValue;

namespace tw::ide {

// One edit of the design: the whole tree and the selection before and after. A
// design of a few hundred components copies in microseconds, and a step that
// restores a snapshot cannot get out of step with the design.
class DesignCommand : public QUndoCommand {
public:
    DesignCommand(FormDocument& doc, const QString& text, Component before, QStringList selBefore, Component after,
                  QStringList selAfter)
        : QUndoCommand(text), mDoc(doc), mBefore(std::move(before)), mAfter(std::move(after)),
          mSelBefore(std::move(selBefore)), mSelAfter(std::move(selAfter))
    {
    }
    // Undo and redo both replace the whole tree and selection, so the steps need no knowledge of
    // what kind of edit they were.
    void undo() override { mDoc.restore(mBefore, mSelBefore); }
    void redo() override { mDoc.restore(mAfter, mSelAfter); }

private:
    // The command lives on the document's own undo stack, a child of the document, so this
    // reference outlives every command that holds it.
    FormDocument& mDoc;
    Component mBefore, mAfter;
    QStringList mSelBefore, mSelAfter;
};

namespace {

// Rounds to the nearest grid multiple, with halves away from zero as std::lround does: with a grid
// step of 8, 11 gives 8, 12 gives 16, and -12 gives -16.
int snapTo(int v) { return int(std::lround(double(v) / FormDocument::kGrid)) * FormDocument::kGrid; }

// A class takes part in the tab order when it declares a TabOrder property; a null class does not.
bool isWindowed(const ClassInfo* c) { return c && c->findProperty(u"TabOrder"); }

// Every component of the tree with its parent (nullptr for the root).
void walk(Component& c, Component* parent, const std::function<void(Component&, Component*)>& fn)
{
    // Visits each node before its children, depth first, in child order.
    fn(c, parent);
    for (Component& child : c.children) walk(child, &c, fn);
}

// Removes properties that name a component not in [root] (after a delete or a copy).
void dropDanglingReferences(Component& root)
{
    // The root is looked up with the form's class info. The properties are walked backwards so
    // that removeAt does not shift ones not yet checked.
    walk(root, nullptr, [&root](Component& c, Component* parent) {
        const ClassInfo* cls = c.classInfo(parent == nullptr);
        if (!cls) return;
        for (qsizetype i = c.properties.size() - 1; i >= 0; --i) {
            const auto* info = cls->findProperty(c.properties[i].name);
            const PropertyValue& v = c.properties[i].value;
            // Only Component-typed properties holding an identifier count as references; string
            // values are left alone.
            if (info && info->type == PropertyType::Component && v.kind == PropertyValue::Kind::Ident &&
                !tw::forms::findComponent(std::as_const(root), v.text))
                c.properties.removeAt(i);
        }
    });
}

void renameReferences(Component& root, const QString& oldName, const QString& newName)
{
    // Names compare case-insensitively, so a reference spelled with other case is renamed too.
    walk(root, nullptr, [&](Component& c, Component* parent) {
        const ClassInfo* cls = c.classInfo(parent == nullptr);
        if (!cls) return;
        for (auto& p : c.properties) {
            const auto* info = cls->findProperty(p.name);
            if (info && info->type == PropertyType::Component && p.value.kind == PropertyValue::Kind::Ident &&
                p.value.text.compare(oldName, Qt::CaseInsensitive) == 0)
                p.value.text = newName;
        }
    });
}

} // namespace

FormDocument::FormDocument(QObject* parent) : QObject(parent), mUndo(new QUndoStack(this))
{
    // A fresh document holds an empty Form1 of class TForm1 until setDesign replaces it.
    mRoot.name = QStringLiteral("Form1");
    mRoot.className = QStringLiteral("TForm1");
}

FormDocument::~FormDocument() = default;

void FormDocument::setDesign(const Component& form)
{
    // The history is cleared first, so no step can restore a tree from before this design; any
    // drag in progress is dropped. Both signals fire even when the design is the same.
    mUndo->clear();
    mRoot = form;
    mSelection.clear();
    mDragging = false;
    emit changed();
    emit selectionChanged();
}

// Modified means the undo stack is away from its clean index, so undoing back to the saved state
// clears it again.
bool FormDocument::isModified() const { return !mUndo->isClean(); }

void FormDocument::markSaved() { mUndo->setClean(); }

void FormDocument::restore(const Component& root, const QStringList& selection)
{
    mRoot = root;
    // changed always fires; selectionChanged fires only when the selection differs.
    const bool selChanged = selection != mSelection;
    mSelection = selection;
    emit changed();
    if (selChanged) emit selectionChanged();
}

void FormDocument::commit(const QString& text, const Component& after, const QStringList& selectionAfter)
{
    // During a drag mRoot already holds the moved tree, so the step's "before" is the tree saved
    // when the drag began.
    const Component before = mDragging ? mDragStart : mRoot;
    const QStringList selBefore = mDragging ? mDragSelection : mSelection;
    // Nothing differs: no step and no signal.
    if (before == after && selBefore == selectionAfter) return;
    // QUndoStack::push below calls redo at once, so the new state reaches mRoot through restore,
    // which also emits the signals.
    if (before == after) {   // only the selection moves: not an undo step
        select(selectionAfter);
        return;
    }
    mUndo->push(new DesignCommand(*this, text, before, selBefore, after, selectionAfter));
}

bool FormDocument::edit(const QString& text, const std::function<bool(Component&, QStringList&, QString*)>& fn,
                        QString* error)
{
    Component after = mRoot;
    QStringList sel = mSelection;
    QString why;
    // The function works on copies, so a refusal leaves tree and selection untouched; the reason
    // is passed out only when error is given.
    if (!fn(after, sel, &why)) {
        if (error) *error = why;
        return false;
    }
    commit(text, after, sel);
    return true;
}

// {===== Selection

void FormDocument::select(const QStringList& names)
{
    // Names that find no component are dropped. Each kept entry is the found component's own name,
    // and a component found twice is listed once.
    QStringList valid;
    for (const QString& n : names) {
        const Component* c = tw::forms::findComponent(mRoot, n);
        if (c && !valid.contains(c->name)) valid << c->name;
    }
    // An unchanged list emits nothing.
    if (valid == mSelection) return;
    mSelection = valid;
    emit selectionChanged();
}

void FormDocument::toggleSelected(const QString& name)
{
    // Removes the first case-insensitive match, or appends the name; select then drops it if no
    // component has that name.
    QStringList s = mSelection;
    bool removed = false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].compare(name, Qt::CaseInsensitive) == 0) {
            s.removeAt(i);
            removed = true;
            break;
        }
    if (!removed) s << name;
    select(s);
}

bool FormDocument::isSelected(QStringView name) const
{
    for (const QString& s : mSelection)
        if (name.compare(s, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The selected components that are not inside another selected one, and not the form.
QStringList FormDocument::topSelection() const
{
    // A selected component is skipped when any ancestor below the form is selected too, since
    // moving or deleting that ancestor already carries it. For example, with Panel1 and a Button1
    // inside it both selected, only Panel1 is returned.
    QStringList out;
    // findParent takes a non-const tree; the loop only reads names from it.
    Component& root = const_cast<Component&>(mRoot);
    for (const QString& n : mSelection) {
        if (n.compare(mRoot.name, Qt::CaseInsensitive) == 0) continue;
        bool inside = false;
        for (Component* p = tw::forms::findParent(root, n); p && p != &root; p = tw::forms::findParent(root, p->name))
            if (isSelected(p->name)) inside = true;
        if (!inside) out << n;
    }
    return out;
}

// {===== Geometry

QSize FormDocument::formSize() const
{
    // ClientWidth and ClientHeight come first. A missing or non-positive value falls back to Width
    // or Height, then to TForm's class default.
    int w = mRoot.intValue(u"ClientWidth", true);
    int h = mRoot.intValue(u"ClientHeight", true);
    if (w <= 0) w = mRoot.intValue(u"Width", true);
    if (h <= 0) h = mRoot.intValue(u"Height", true);
    const ClassInfo* form = tw::forms::findComponentClass(u"TForm");
    return QSize(w > 0 ? w : form->defaultWidth, h > 0 ? h : form->defaultHeight);
}

const Component* FormDocument::shownPage(const Component& pageControl) const
{
    if (pageControl.children.empty()) return nullptr;
    // The page named by ActivePage, compared case-insensitively. The first child is used when
    // ActivePage is missing, is not an identifier, or names no child; nullptr only for an empty
    // page control.
    if (const PropertyValue* v = pageControl.findProperty(u"ActivePage"); v && v->kind == PropertyValue::Kind::Ident)
        for (const Component& c : pageControl.children)
            if (c.name.compare(v->text, Qt::CaseInsensitive) == 0) return &c;
    return &pageControl.children.front();
}

// [child]'s rectangle on the form, inside [parent]'s client area [client]. Align
// lays out siblings in order: each aligned one takes its edge of what is left.
// A visual control's rectangle in its parent's client area: an aligned control takes
// its edge of what is left ([rest]) and shrinks it; others keep Left, Top, Width, Height.
static QRect placeAligned(const Component& c, QRect client, QRect& rest)
{
    const PropertyValue* a = c.value(u"Align");
    const QString align = a ? a->text : QString();
    // A size the file leaves out is the class's own, as the run time gives it.
    const ClassInfo* cls = c.classInfo(false);
    // A width or height that is missing or not positive takes the class default.
    int w = c.intValue(u"Width"), h = c.intValue(u"Height");
    if (w <= 0 && cls) w = cls->defaultWidth;
    if (h <= 0 && cls) h = cls->defaultHeight;
    // Unaligned controls count Left and Top from the corner of the client area.
    QRect r(client.left() + c.intValue(u"Left"), client.top() + c.intValue(u"Top"), w, h);
    // With rest at 0,0 and 200 by 100, an alTop control 30 high gets 0,0 and 200 by 30, and rest's
    // top moves to 30 for the next one. QRect's bottom is top + height - 1, hence the +1 and -1.
    if (align == QLatin1String("alTop")) {
        r = QRect(rest.left(), rest.top(), rest.width(), r.height());
        rest.setTop(r.bottom() + 1);
    } else if (align == QLatin1String("alBottom")) {
        r = QRect(rest.left(), rest.bottom() - r.height() + 1, rest.width(), r.height());
        rest.setBottom(r.top() - 1);
    } else if (align == QLatin1String("alLeft")) {
        r = QRect(rest.left(), rest.top(), r.width(), rest.height());
        rest.setLeft(r.right() + 1);
    } else if (align == QLatin1String("alRight")) {
        r = QRect(rest.right() - r.width() + 1, rest.top(), r.width(), rest.height());
        rest.setRight(r.left() - 1);
    } else if (align == QLatin1String("alClient")) {
        // alClient takes everything left and does not shrink rest; an unknown Align value keeps
        // the control's own place.
        r = rest;
    }
    return r;
}

QRect FormDocument::childRect(const Component& parent, QRect client, const Component& child, bool parentIsRoot) const
{
    Q_UNUSED(parentIsRoot);
    const ClassInfo* cls = child.classInfo(false);
    if (!cls) return {};
    // Non-visual components get a kIconBox square at their own Left and Top.
    if (!cls->visual) return QRect(child.intValue(u"Left"), child.intValue(u"Top"), kIconBox, kIconBox);
    // A tab sheet fills its page control's page area; whether it is shown is decided by the
    // callers.
    if (cls->name == QLatin1String("TTabSheet")) return client;
    // An aligned control's place depends on the siblings laid out before it, so the layout is
    // replayed from the first sibling up to the child.
    QRect rest = client;
    for (const Component& sib : parent.children) {
        const ClassInfo* sc = sib.classInfo(false);
        if (!sc || !sc->visual || sc->name == QLatin1String("TTabSheet")) continue;
        const QRect r = placeAligned(sib, client, rest);
        if (&sib == &child) return r;
    }
    // Empty when the child is not among the visual, non-sheet children of parent.
    return {};
}

QRect FormDocument::clientArea(const Component& c, QRect rect)
{
    // Pages sit inside a 4-pixel border below a 24-pixel tab row: 0,0 at 200 by 100 gives 4,24 at
    // 192 by 72. Every other class's client area is the whole rectangle.
    if (c.className == QLatin1String("TPageControl")) return rect.adjusted(4, 24, -4, -4);
    return rect;
}

// Same layout as childRect for all children in one pass. There is one rectangle per child in child
// order, so indexes match; unknown classes and hidden sheets get an empty rectangle.
std::vector<QRect> FormDocument::childRects(const Component& parent, QRect client) const
{
    std::vector<QRect> out;
    out.reserve(parent.children.size());
    const Component* page = parent.className == QLatin1String("TPageControl") ? shownPage(parent) : nullptr;
    QRect rest = client;
    for (const Component& c : parent.children) {
        const ClassInfo* cls = c.classInfo(false);
        if (!cls) {
            out.push_back(QRect());
        } else if (!cls->visual) {
            out.push_back(QRect(c.intValue(u"Left"), c.intValue(u"Top"), kIconBox, kIconBox));
        } else if (cls->name == QLatin1String("TTabSheet")) {
            out.push_back(page == &c ? client : QRect());
        } else {
            out.push_back(placeAligned(c, client, rest));
        }
    }
    return out;
}

namespace {
QRect clientOf(const Component& c, QRect rect) { return FormDocument::clientArea(c, rect); }
} // namespace

// Depth-first search. Each child's rectangle is found in its parent's client area, and the search
// descends with the child's own client area.
bool FormDocument::findRect(const Component& c, QRect client, bool isRoot, QStringView name, QRect* rect,
                            QRect* clientOut) const
{
    const Component* page = c.className == QLatin1String("TPageControl") ? shownPage(c) : nullptr;
    for (const Component& child : c.children) {
        if (page && &child != page) {
            // A hidden sheet and what it holds have no place on the surface.
            if (tw::forms::findComponent(child, name)) {
                *rect = QRect();
                *clientOut = QRect();
                // A component found on a hidden sheet ends the search with empty rectangles rather
                // than going on.
                return true;
            }
            continue;
        }
        const QRect r = childRect(c, client, child, isRoot);
        if (name.compare(child.name, Qt::CaseInsensitive) == 0) {
            *rect = r;
            *clientOut = clientOf(child, r);
            return true;
        }
        if (!child.children.empty() && findRect(child, clientOf(child, r), false, name, rect, clientOut)) return true;
    }
    return false;
}

QRect FormDocument::rectOf(QStringView name) const
{
    const QRect formRect(QPoint(0, 0), formSize());
    // Form coordinates start at the form's client corner, 0,0; the form's own name gives the whole
    // client rectangle.
    if (name.compare(mRoot.name, Qt::CaseInsensitive) == 0) return formRect;
    QRect r, client;
    // A name that is not found, or lies on a hidden sheet, gives an empty rectangle.
    return findRect(mRoot, formRect, true, name, &r, &client) ? r : QRect();
}

QRect FormDocument::clientRectOf(QStringView name) const
{
    const QRect formRect(QPoint(0, 0), formSize());
    if (name.compare(mRoot.name, Qt::CaseInsensitive) == 0) return formRect;
    QRect r, client;
    return findRect(mRoot, formRect, true, name, &r, &client) ? client : QRect();
}

QString FormDocument::componentAt(QPoint p) const
{
    // Components without a window lie above everything.
    for (auto it = mRoot.children.rbegin(); it != mRoot.children.rend(); ++it) {
        const ClassInfo* cls = it->classInfo(false);
        // Only the form's direct children are checked here, the last child first.
        if (cls && !cls->visual && rectOf(it->name).contains(p)) return it->name;
    }
    QString found = mRoot.name;
    const Component* container = &mRoot;
    QRect client(QPoint(0, 0), formSize());
    // Descend: the last (topmost) child under p, then into it.
    for (;;) {
        const Component* page =
            container->className == QLatin1String("TPageControl") ? shownPage(*container) : nullptr;
        const Component* hit = nullptr;
        QRect hitRect;
        for (auto it = container->children.rbegin(); it != container->children.rend(); ++it) {
            const ClassInfo* cls = it->classInfo(false);
            // Non-visual components were handled above and are never descended into.
            if (!cls || !cls->visual) continue;
            if (page && &*it != page) continue;
            const QRect r = childRect(*container, client, *it, container == &mRoot);
            if (r.contains(p)) {
                hit = &*it;
                hitRect = r;
                break;
            }
        }
        // Nothing under p at this level: the deepest hit so far is the answer, or the form when
        // nothing was hit.
        if (!hit) return found;
        // A tab sheet is selected through its page control's page area.
        found = hit->name;
        container = hit;
        // The next level searches the hit's own client area, so inside a page control only the
        // shown sheet below the tab row can be found.
        client = clientOf(*hit, hitRect);
    }
}

QString FormDocument::dropTargetAt(QPoint p, const ClassInfo& cls) const
{
    const ClassInfo* formClass = tw::forms::findComponentClass(u"TForm");
    // Non-visual components always go on the form.
    if (!cls.visual) return mRoot.name;
    // Climbs from the deepest component under p to the first one that canContain the class. A
    // button dropped on a label inside a panel lands in the panel when the label cannot contain
    // it.
    for (QString name = componentAt(p); !name.isEmpty();) {
        const Component* c = tw::forms::findComponent(mRoot, name);
        const bool isRoot = c == &mRoot;
        const ClassInfo* ci = isRoot ? formClass : c->classInfo(false);
        if (ci && tw::forms::canContain(*ci, cls)) return c->name;
        if (isRoot) break;
        Component* parent = tw::forms::findParent(const_cast<Component&>(mRoot), name);
        name = parent ? parent->name : QString();
    }
    // An empty name means not even the form can hold the class.
    return tw::forms::canContain(*formClass, cls) ? mRoot.name : QString();
}

// {===== Edits

QString FormDocument::addComponent(const QString& className, const QString& parentName, QRect rect, QString* error)
{
    const ClassInfo* cls = tw::forms::findComponentClass(className);
    QString added;
    // Returns the new component's name, or an empty string when the edit is refused.
    edit(QStringLiteral("Add %1").arg(className),
         [&](Component& root, QStringList& sel, QString* why) {
             if (!cls || cls->name == QLatin1String("TForm")) {
                 *why = QStringLiteral("%1 is not a component that can be placed").arg(className);
                 return false;
             }
             Component* parent = tw::forms::findComponent(root, parentName);
             const ClassInfo* pc = parent ? parent->classInfo(parent == &root) : nullptr;
             if (!pc || !tw::forms::canContain(*pc, *cls)) {
                 *why = QStringLiteral("a %1 cannot be placed in %2").arg(cls->name, parentName);
                 return false;
             }
             Component c;
             c.className = cls->name;
             c.name = tw::forms::uniqueComponentName(root, cls->name);
             // rect is in form coordinates. A visual component's Left and Top are stored relative
             // to its parent's client area: a drop at 120,50 in a panel whose client area starts
             // at 100,40 stores 20,10 before snapping. Non-visual components keep form
             // coordinates.
             const QRect client = clientRectOf(parent->name);
             // Tab sheets get no position or size; they fill their page control.
             if (cls->name != QLatin1String("TTabSheet")) {
                 // An empty rect, as from a plain click, takes the class's default size.
                 const QSize size = rect.size().isEmpty() ? QSize(cls->defaultWidth, cls->defaultHeight) : rect.size();
                 const QPoint at = cls->visual ? rect.topLeft() - client.topLeft() : rect.topLeft();
                 c.setProperty(QStringLiteral("Left"), PropertyValue::fromInteger(snapTo(at.x())));
                 c.setProperty(QStringLiteral("Top"), PropertyValue::fromInteger(snapTo(at.y())));
                 if (cls->visual) {
                     c.setProperty(QStringLiteral("Width"), PropertyValue::fromInteger(size.width()));
                     c.setProperty(QStringLiteral("Height"), PropertyValue::fromInteger(size.height()));
                 }
             }
             if (isWindowed(cls)) {
                 int next = 0;
                 for (const Component& s : parent->children)
                     if (isWindowed(s.classInfo(false))) next = std::max(next, s.intValue(u"TabOrder") + 1);
                 c.setProperty(QStringLiteral("TabOrder"), PropertyValue::fromInteger(next));
             }
             // Caption, Text and Lines start as the component's own name.
             if (cls->findProperty(u"Caption"))
                 c.setProperty(QStringLiteral("Caption"), PropertyValue::fromString(c.name));
             if (cls->name == QLatin1String("TEdit") || cls->name == QLatin1String("TComboBox"))
                 c.setProperty(QStringLiteral("Text"), PropertyValue::fromString(c.name));
             if (cls->name == QLatin1String("TMemo"))
                 c.setProperty(QStringLiteral("Lines"), PropertyValue::fromStrings({c.name}));
             added = c.name;
             // A page control comes with its first page.
             if (cls->name == QLatin1String("TPageControl")) {
                 // The control is pushed first so that the sheet's unique name is chosen against a
                 // tree that already holds it.
                 parent->children.push_back(c);
                 Component sheet;
                 sheet.className = QStringLiteral("TTabSheet");
                 sheet.name = tw::forms::uniqueComponentName(root, sheet.className);
                 sheet.setProperty(QStringLiteral("Caption"), PropertyValue::fromString(sheet.name));
                 // Taken after the push, because c is only a copy and the push may move the
                 // children.
                 Component& pc2 = parent->children.back();
                 pc2.setProperty(QStringLiteral("ActivePage"), PropertyValue::fromIdent(sheet.name));
                 pc2.children.push_back(sheet);
             } else if (cls->name == QLatin1String("TTabSheet")) {
                 parent->children.push_back(c);
                 // A new sheet becomes its page control's shown page.
                 parent->setProperty(QStringLiteral("ActivePage"), PropertyValue::fromIdent(c.name));
             } else {
                 parent->children.push_back(c);
             }
             // After this step only the new component is selected; undo restores the earlier
             // selection.
             sel = {added};
             return true;
         },
         error);
    return added;
}

bool FormDocument::setProperty(const QStringList& names, const QString& property, const PropertyValue& value,
                               QString* error)
{
    // Applies to every named component whose class has the property and skips the others. One
    // invalid value refuses the whole edit, so no component changes.
    return edit(QStringLiteral("Set %1").arg(property),
                [&](Component& root, QStringList&, QString* why) {
                    bool any = false;
                    for (const QString& n : names) {
                        Component* c = tw::forms::findComponent(root, n);
                        if (!c) continue;
                        const bool isRoot = c == &root;
                        const ClassInfo* cls = c->classInfo(isRoot);
                        const tw::forms::PropertyInfo* info = cls ? cls->findProperty(property) : nullptr;
                        if (!info) continue;
                        PropertyValue v = value;
                        const QString problem = tw::forms::conformValue(*info, v);
                        if (!problem.isEmpty()) {
                            *why = QStringLiteral("%1 %2").arg(info->name, problem);
                            return false;
                        }
                        // A component reference must name a component of this form.
                        if (info->type == PropertyType::Component && v.kind == PropertyValue::Kind::Ident &&
                            !tw::forms::findComponent(std::as_const(root), v.text)) {
                            *why = QStringLiteral("no component named '%1' in this form").arg(v.text);
                            return false;
                        }
                        // A string value in a Component property, as setPropertyText makes from
                        // empty text, clears the reference by removing the property.
                        if (info->type == PropertyType::Component && v.kind == PropertyValue::Kind::String)
                            c->removeProperty(info->name);
                        else
                            c->setProperty(info->name, v, isRoot);
                        any = true;
                    }
                    // Refused when no named component has the property.
                    if (!any) *why = QStringLiteral("no selected component has the property %1").arg(property);
                    return any;
                },
                error);
}

bool FormDocument::setPropertyText(const QStringList& names, const QString& property, const QString& text,
                                   QString* error)
{
    // The type comes from the first component that has the property.
    const tw::forms::PropertyInfo* info = nullptr;
    for (const QString& n : names) {
        const Component* c = tw::forms::findComponent(mRoot, n);
        const ClassInfo* cls = c ? c->classInfo(c == &mRoot) : nullptr;
        if (cls && (info = cls->findProperty(property))) break;
    }
    if (!info) {
        if (error) *error = QStringLiteral("no selected component has the property %1").arg(property);
        return false;
    }
    PropertyValue v;
    switch (info->type) {
    case PropertyType::String: v = PropertyValue::fromString(text); break;
    case PropertyType::Char:
        // An empty Char becomes the character 0.
        v = PropertyValue::fromString(text.isEmpty() ? QString(QChar(0)) : text);
        break;
    // One element per line of the text.
    case PropertyType::Strings: v = PropertyValue::fromStrings(text.split(u'\n')); break;
    case PropertyType::Component:
        // Empty text clears the reference (see setProperty); anything else is taken as an
        // identifier.
        v = text.isEmpty() ? PropertyValue::fromString(QString()) : PropertyValue::fromIdent(text.trimmed());
        break;
    default: {
        QString why;
        // Every other type is parsed as a form-file value; a parse failure reports the property
        // and the parser's reason.
        const auto parsed = tw::forms::parseSfmValue(text.trimmed(), &why);
        if (!parsed) {
            if (error) *error = QStringLiteral("%1: %2").arg(info->name, why);
            return false;
        }
        v = *parsed;
    }
    }
    // info->name carries the catalog's spelling of the property.
    return setProperty(names, info->name, v, error);
}

bool FormDocument::rename(const QString& oldName, const QString& newName, QString* error)
{
    return edit(QStringLiteral("Rename %1").arg(oldName),
                [&](Component& root, QStringList& sel, QString* why) {
                    Component* c = tw::forms::findComponent(root, oldName);
                    if (!c) {
                        *why = QStringLiteral("no component named %1").arg(oldName);
                        return false;
                    }
                    if (!tw::forms::isIdentifier(newName)) {
                        *why = QStringLiteral("'%1' is not a valid name").arg(newName);
                        return false;
                    }
                    // Finding the component itself is allowed, so renaming to the current name
                    // passes.
                    const Component* other = tw::forms::findComponent(std::as_const(root), newName);
                    if (other && other != c) {
                        *why = QStringLiteral("the name %1 is used already").arg(newName);
                        return false;
                    }
                    const QString was = c->name;
                    // The form's class follows its name only while it is "T" plus that name: Form1
                    // of class TForm1 renamed to Main becomes TMain. Any other class name stays.
                    if (c == &root && c->className.compare(QLatin1String("T") + was, Qt::CaseInsensitive) == 0)
                        c->className = QLatin1String("T") + newName;
                    c->name = newName;
                    // References in the tree and entries in the selection follow the new name, so
                    // the component stays selected and no reference is lost.
                    renameReferences(root, was, newName);
                    for (QString& s : sel)
                        if (s.compare(was, Qt::CaseInsensitive) == 0) s = newName;
                    return true;
                },
                error);
}

bool FormDocument::setHandler(const QString& name, const QString& event, const QString& handler, QString* error)
{
    return edit(QStringLiteral("Set %1").arg(event),
                [&](Component& root, QStringList&, QString* why) {
                    Component* c = tw::forms::findComponent(root, name);
                    const ClassInfo* cls = c ? c->classInfo(c == &root) : nullptr;
                    if (!cls || !cls->findEvent(event)) {
                        *why = QStringLiteral("%1 has no event %2").arg(name, event);
                        return false;
                    }
                    // An empty handler passes the check and goes on to Component::setHandler as it
                    // is.
                    if (!handler.isEmpty() && !tw::forms::isIdentifier(handler)) {
                        *why = QStringLiteral("'%1' is not a valid routine name").arg(handler);
                        return false;
                    }
                    // findEvent's result gives the catalog's spelling of the event.
                    c->setHandler(cls->findEvent(event)->name, handler, c == &root);
                    return true;
                },
                error);
}

namespace {
void setRect(Component& c, QRect r)
{
    // Every component gets Left and Top. Only visual ones get Width and Height, each at least 1.
    c.setProperty(QStringLiteral("Left"), PropertyValue::fromInteger(r.left()));
    c.setProperty(QStringLiteral("Top"), PropertyValue::fromInteger(r.top()));
    const ClassInfo* cls = c.classInfo(false);
    if (cls && cls->visual) {
        c.setProperty(QStringLiteral("Width"), PropertyValue::fromInteger(std::max(1, r.width())));
        c.setProperty(QStringLiteral("Height"), PropertyValue::fromInteger(std::max(1, r.height())));
    }
}
} // namespace

void FormDocument::setBounds(const QString& name, QRect relative)
{
    edit(QStringLiteral("Size %1").arg(name),
         [&](Component& root, QStringList&, QString*) {
             Component* c = tw::forms::findComponent(root, name);
             if (!c) return false;
             // For the form only the client size is stored; relative's position is ignored. For
             // any other component relative counts from its parent's client area. A name that is
             // not found refuses silently.
             if (c == &root) {
                 c->setProperty(QStringLiteral("ClientWidth"), PropertyValue::fromInteger(relative.width()), true);
                 c->setProperty(QStringLiteral("ClientHeight"), PropertyValue::fromInteger(relative.height()), true);
             } else {
                 setRect(*c, relative);
             }
             return true;
         },
         nullptr);
}

namespace {
// Moves the top-level selected components of [root] by [delta] (snapping the
// anchor to the grid when asked).
void moveIn(Component& root, const QStringList& names, QPoint delta, bool snap)
{
    if (names.isEmpty()) return;
    if (snap) {
        const Component* anchor = tw::forms::findComponent(std::as_const(root), names.first());
        if (anchor) {
            const int l = anchor->intValue(u"Left"), t = anchor->intValue(u"Top");
            // The first name's component lands on the grid and the rest keep their offsets to it.
            // With a grid step of 8, an anchor at Left 10 moved by 5 goes to snapTo(15) = 16, so
            // every component moves by 6.
            delta = QPoint(snapTo(l + delta.x()) - l, snapTo(t + delta.y()) - t);
        }
    }
    for (const QString& n : names) {
        Component* c = tw::forms::findComponent(root, n);
        // The form and tab sheets never move.
        if (!c || c == &root || c->className == QLatin1String("TTabSheet")) continue;
        c->setProperty(QStringLiteral("Left"), PropertyValue::fromInteger(c->intValue(u"Left") + delta.x()));
        c->setProperty(QStringLiteral("Top"), PropertyValue::fromInteger(c->intValue(u"Top") + delta.y()));
    }
}
} // namespace

void FormDocument::moveSelection(QPoint delta, bool snap)
{
    // The names are taken from the selection before the edit, so children of moved containers are
    // not moved twice.
    const QStringList names = topSelection();
    edit(QStringLiteral("Move"),
         [&](Component& root, QStringList&, QString*) {
             moveIn(root, names, delta, snap);
             return true;
         },
         nullptr);
}

void FormDocument::deleteSelection()
{
    // Only top-level selections are removed, and their children go with them. Afterwards any
    // property still naming a removed component is dropped.
    const QStringList names = topSelection();
    if (names.isEmpty()) return;
    edit(QStringLiteral("Delete"),
         [&](Component& root, QStringList& sel, QString*) {
             for (const QString& n : names) {
                 Component* parent = tw::forms::findParent(root, n);
                 if (!parent) continue;
                 for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
                     if (it->name.compare(n, Qt::CaseInsensitive) == 0) {
                         parent->children.erase(it);
                         break;
                     }
             }
             dropDanglingReferences(root);
             sel.clear();
             return true;
         },
         nullptr);
}

void FormDocument::alignSelection(AlignMode mode)
{
    QStringList names = topSelection();
    if (names.size() < 2) return;
    // The first top-level selection is the anchor. Positions are compared in form coordinates, and
    // only the difference goes into Left and Top, so components in different parents still line up
    // on the form.
    const QRect anchor = rectOf(names.first());
    edit(QStringLiteral("Align"),
         [&](Component& root, QStringList&, QString*) {
             for (const QString& n : names.mid(1)) {
                 Component* c = tw::forms::findComponent(root, n);
                 const ClassInfo* cls = c ? c->classInfo(false) : nullptr;
                 // Non-visual components and tab sheets are left as they are.
                 if (!cls || !cls->visual || cls->name == QLatin1String("TTabSheet")) continue;
                 const QRect r = rectOf(n);
                 QPoint d;
                 int w = r.width(), h = r.height();
                 switch (mode) {
                 // An anchor at left 40 and a component at left 60 give d.x = -20, so Left drops
                 // by 20.
                 case AlignMode::Lefts: d.setX(anchor.left() - r.left()); break;
                 case AlignMode::Rights: d.setX(anchor.right() - r.right()); break;
                 case AlignMode::Tops: d.setY(anchor.top() - r.top()); break;
                 case AlignMode::Bottoms: d.setY(anchor.bottom() - r.bottom()); break;
                 case AlignMode::HorizontalCenters: d.setX(anchor.center().x() - r.center().x()); break;
                 case AlignMode::VerticalCenters: d.setY(anchor.center().y() - r.center().y()); break;
                 case AlignMode::SameWidth: w = anchor.width(); break;
                 case AlignMode::SameHeight: h = anchor.height(); break;
                 }
                 setRect(*c, QRect(c->intValue(u"Left") + d.x(), c->intValue(u"Top") + d.y(), w, h));
             }
             return true;
         },
         nullptr);
}

QStringList FormDocument::tabOrder(const QString& parentName) const
{
    const Component* parent = tw::forms::findComponent(mRoot, parentName);
    if (!parent) return {};
    QList<std::pair<int, int>> keyed;   // (TabOrder or a large number, position)
    for (int i = 0; i < int(parent->children.size()); ++i) {
        const Component& c = parent->children[size_t(i)];
        if (!isWindowed(c.classInfo(false))) continue;
        const int t = c.intValue(u"TabOrder");
        // Negative TabOrder values sort last; ties keep child order through the position in the
        // key. Children A at 2, B at -1 and C at 0 give C, A, B.
        keyed.append({t < 0 ? INT_MAX : t, i});
    }
    std::stable_sort(keyed.begin(), keyed.end());
    QStringList out;
    for (const auto& k : keyed) out << parent->children[size_t(k.second)].name;
    return out;
}

void FormDocument::setTabOrder(const QString& parentName, const QStringList& names)
{
    edit(QStringLiteral("Tab order"),
         [&](Component& root, QStringList&, QString*) {
             Component* parent = tw::forms::findComponent(root, parentName);
             if (!parent) return false;
             int next = 0;
             QSet<QString> done;
             for (const QString& n : names)
                 for (Component& c : parent->children)
                     if (c.name.compare(n, Qt::CaseInsensitive) == 0 && isWindowed(c.classInfo(false))) {
                         // Named windowed children get 0, 1, 2 and so on in the order given.
                         c.setProperty(QStringLiteral("TabOrder"), PropertyValue::fromInteger(next++));
                         // Stored in lower case because names compare case-insensitively.
                         done.insert(c.name.toLower());
                     }
             // Any not named keep their order after those that were.
             for (const QString& n : tabOrder(parentName))
                 if (!done.contains(n.toLower()))
                     tw::forms::findComponent(root, n)->setProperty(QStringLiteral("TabOrder"),
                                                                    PropertyValue::fromInteger(next++));
             return true;
         },
         nullptr);
}

// {===== Clipboard

QByteArray FormDocument::copySelection() const
{
    Component clip;
    // The top-level selections become children of a TForm named Clipboard, written in the form
    // file format.
    clip.name = QStringLiteral("Clipboard");
    clip.className = QStringLiteral("TForm");
    for (const QString& n : topSelection())
        if (const Component* c = tw::forms::findComponent(mRoot, n)) clip.children.push_back(*c);
    if (clip.children.empty()) return {};
    // References to components that were not copied are dropped, so a paste never points outside
    // what it brings.
    dropDanglingReferences(clip);
    return tw::forms::writeSfm(clip);
}

bool FormDocument::paste(const QByteArray& text, QString* error)
{
    // The text must read as a form; its children are the components pasted.
    const tw::forms::SfmReadResult r = tw::forms::readSfm(text, QStringLiteral("the clipboard"));
    if (!r.form) {
        if (error) *error = r.error.text();
        return false;
    }
    return edit(QStringLiteral("Paste"),
                [&](Component& root, QStringList& sel, QString* why) {
                    // Into the selected container, else beside the selected component.
                    Component* target = &root;
                    if (mSelection.size() == 1) {
                        Component* s = tw::forms::findComponent(root, mSelection.first());
                        if (s) {
                            const ClassInfo* sc = s->classInfo(s == &root);
                            // A selected container receives the paste; otherwise the selected
                            // component's parent does.
                            target = sc && sc->container ? s : tw::forms::findParent(root, s->name);
                            if (!target) target = &root;
                        }
                    }
                    Component pasted = *r.form;
                    QStringList added;
                    for (Component& c : pasted.children) {
                        Component* into = target;
                        const ClassInfo* cc = c.classInfo(false);
                        // A component the target cannot hold goes on the form; one the form cannot
                        // hold refuses the whole paste.
                        if (!tw::forms::canContain(*into->classInfo(into == &root), *cc)) into = &root;
                        if (!tw::forms::canContain(*root.classInfo(true), *cc)) {
                            *why = QStringLiteral("a %1 cannot be pasted here").arg(cc->name);
                            return false;
                        }
                        // Fresh names where the form has them already.
                        bool clash = false;
                        // Each name in the pasted subtree that the form already has gets a fresh
                        // unique one, and references inside the pasted component follow it.
                        walk(c, nullptr, [&](Component& x, Component*) {
                            if (tw::forms::findComponent(std::as_const(root), x.name)) {
                                clash = true;
                                const QString fresh = tw::forms::uniqueComponentName(root, x.className);
                                renameReferences(c, x.name, fresh);
                                x.name = fresh;
                            }
                        });
                        // A copy pasted where its original is goes one grid step down and right.
                        if (clash && cc->visual) {
                            c.setProperty(QStringLiteral("Left"), PropertyValue::fromInteger(c.intValue(u"Left") + kGrid));
                            c.setProperty(QStringLiteral("Top"), PropertyValue::fromInteger(c.intValue(u"Top") + kGrid));
                        }
                        added << c.name;
                        into->children.push_back(c);
                    }
                    // The pasted components become the selection.
                    sel = added;
                    return true;
                },
                error);
}

// {===== Drags

void FormDocument::beginDrag()
{
    // Saves the tree and selection the drag starts from; every drag step starts again from this
    // copy.
    mDragging = true;
    mDragStart = mRoot;
    mDragSelection = mSelection;
}

void FormDocument::dragMoveSelection(QPoint totalDelta, bool snap)
{
    if (!mDragging) return;
    // Each step applies the total delta to the starting tree, never to the last step, so snapping
    // errors cannot build up.
    mRoot = mDragStart;
    moveIn(mRoot, topSelection(), totalDelta, snap);
    // The tree changes without an undo step until endDrag.
    emit changed();
}

void FormDocument::dragResize(const QString& name, QRect newFormRect, bool snap)
{
    if (!mDragging) return;
    mRoot = mDragStart;
    Component* c = tw::forms::findComponent(mRoot, name);
    if (!c) return;
    QRect r = newFormRect.normalized();
    // Left and top snap directly; right and bottom snap as exclusive edges. 3,3 to 20,20 with a
    // grid step of 8 becomes 0,0 to 23,23, which is 24 pixels wide.
    if (snap) r = QRect(QPoint(snapTo(r.left()), snapTo(r.top())), QPoint(snapTo(r.right() + 1) - 1, snapTo(r.bottom() + 1) - 1));
    // A resize never goes below one grid step in either direction.
    if (r.width() < kGrid) r.setWidth(kGrid);
    if (r.height() < kGrid) r.setHeight(kGrid);
    if (c == &mRoot) {
        c->setProperty(QStringLiteral("ClientWidth"), PropertyValue::fromInteger(r.width()), true);
        c->setProperty(QStringLiteral("ClientHeight"), PropertyValue::fromInteger(r.height()), true);
    } else {
        Component* parent = tw::forms::findParent(mRoot, name);
        const QRect client = parent ? clientRectOf(parent->name) : QRect();
        // Subtracting the parent's client corner turns form coordinates into Left and Top.
        setRect(*c, r.translated(-client.topLeft()));
    }
    emit changed();
}

void FormDocument::endDrag(const QString& text)
{
    if (!mDragging) return;
    const Component after = mRoot;
    const QStringList sel = mSelection;
    // commit reads mDragStart while mDragging is set, so the drag state may only be cleared after
    // it.
    commit(text, after, sel);
    mDragging = false;
    mDragStart = Component();
}

} // namespace tw::ide
