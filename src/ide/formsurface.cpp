/*
 * Draws the document's design and turns mouse and keyboard input into FormDocument edits. A press
 * picks a drag mode from the pending palette class, the handle under the pointer and the component
 * hit. Moves then feed drag changes to the document, and the release finishes the gesture: it
 * places a component, ends the drag as one undo step, or selects with the band. Widget points
 * become form coordinates through formOrigin, and the document's changed signal resizes and
 * repaints the widget. Painting walks the design tree one container at a time, clipping each
 * container's children to its client area.
 */
#include "ide/formsurface.h"

#include "forms/componentcatalog.h"
#include "ide/componentpainter.h"
#include "ide/formdocument.h"
#include "ide/taborderdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUndoStack>

using tw::forms::Component;

namespace tw::ide {

namespace {
constexpr int kMargin = 8;          // space around the form
constexpr int kCaption = 22;        // the drawn title bar above the client area
constexpr int kHandle = 5;          // size of a sizing handle
} // namespace

// Strong focus lets the surface receive the arrow, Delete and shortcut keys. Mouse tracking
// delivers moves with no button held, which the handle cursors need.
FormSurface::FormSurface(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAutoFillBackground(false);
}

void FormSurface::setDocument(FormDocument* doc)
{
    // Drops every connection from the previous document to this widget, so its signals no longer
    // repaint this surface.
    if (mDoc) disconnect(mDoc, nullptr, this, nullptr);
    mDoc = doc;
    if (mDoc) {
        connect(mDoc, &FormDocument::changed, this, [this] {
            updateSize();
            update();
        });
        // A selection change can't alter the form's size, so it only repaints.
        connect(mDoc, &FormDocument::selectionChanged, this, qOverload<>(&QWidget::update));
    }
    updateSize();
    update();
}

void FormSurface::setPendingClass(const QString& className)
{
    mPending = className;
    setCursor(className.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

// The 2 leaves room for the frame's left border drawn in paintEvent, and kCaption for the title
// bar above the client area; with the defaults this is (10, 30).
QPoint FormSurface::formOrigin() const { return QPoint(kMargin + 2, kMargin + kCaption); }

QSize FormSurface::sizeHint() const
{
    const QSize f = mDoc ? mDoc->formSize() : QSize(400, 300);
    // Form size plus margins, caption and 12 px of slack; a 400x300 form gives 428x350.
    return QSize(f.width() + 2 * kMargin + 12, f.height() + kCaption + 2 * kMargin + 12);
}

void FormSurface::updateSize()
{
    // The widget never shrinks below the whole drawn form with its frame.
    setMinimumSize(sizeHint());
}

// {===== Painting

void FormSurface::paintChildren(QPainter& p, const Component& parent, QRect client)
{
    // One layout pass per container: drawing a form costs what its size does.
    const std::vector<QRect> rects = mDoc->childRects(parent, client);
    for (size_t i = 0; i < parent.children.size(); ++i) {
        const Component& c = parent.children[i];
        const tw::forms::ClassInfo* cls = c.classInfo(false);
        const QRect r = rects[i];
        // Unknown classes, components without a window and empty rectangles (hidden tab sheets)
        // are skipped along with all their children. Windowless components are drawn separately as
        // icons.
        if (!cls || !cls->visual || r.isEmpty()) continue;
        // A tab sheet isn't drawn on its own; its page control draws it, being told which page it
        // shows.
        if (cls->name != QLatin1String("TTabSheet"))
            paintComponent(p, c, r, this, c.className == QLatin1String("TPageControl") ? mDoc->shownPage(c) : nullptr);
        if (!c.children.empty()) {
            const QRect inner = FormDocument::clientArea(c, r);
            // IntersectClip narrows the clip to this container's client area within every
            // ancestor's, and restore gives the parent's clip back for the next sibling.
            p.save();
            p.setClipRect(inner, Qt::IntersectClip);
            paintChildren(p, c, inner);
            p.restore();
        }
    }
}

void FormSurface::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Mid));
    if (!mDoc) return;
    const Component& form = mDoc->design();
    const QSize size = mDoc->formSize();
    const QPoint o = formOrigin();

    // The window frame and title bar around the client area.
    const QRect frame(o.x() - 2, o.y() - kCaption, size.width() + 4, size.height() + kCaption + 2);
    p.fillRect(frame, QColor(0x3a, 0x6e, 0xa5));
    const QRect title(frame.left() + 6, frame.top(), frame.width() - 12, kCaption);
    p.setPen(Qt::white);
    QFont tf = font();
    tf.setBold(true);
    p.setFont(tf);
    const tw::forms::PropertyValue* caption = form.value(u"Caption", true);
    p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, caption ? caption->text : QString());
    p.setFont(font());

    p.save();
    // From here on, painting uses form coordinates, the same ones the document's rectangles use.
    p.translate(o);
    const QRect client(QPoint(0, 0), size);
    p.setClipRect(client);
    paintFormBackground(p, form, client, this, FormDocument::kGrid);
    paintChildren(p, form, client);
    // The form's own windowless children are drawn after the visual tree, so their icons sit on
    // top.
    for (const Component& c : form.children) {
        const tw::forms::ClassInfo* cls = c.classInfo(false);
        if (cls && !cls->visual) paintComponent(p, c, mDoc->rectOf(c.name), this);
    }
    // Clipping is off so handles on the form's edges can reach past its client area.
    p.setClipping(false);

    // Selection: black handles on one component, grey corners on several.
    const QStringList sel = mDoc->selection();
    for (const QString& n : sel) {
        const QRect r = mDoc->rectOf(n);
        if (r.isEmpty()) continue;
        const bool single = sel.size() == 1;
        for (int h = 0; h < 8; ++h) {
            // With several components selected, the odd handles (edge midpoints) are skipped,
            // leaving four grey corners on each.
            if (!single && h % 2 == 1) continue;
            const QRect hr = handleRect(r, h);
            p.fillRect(hr, single ? QColor(Qt::black) : QColor(Qt::gray));
            if (single) {
                p.setPen(Qt::white);
                // The outline is shrunk by one pixel because a one-pixel pen draws one past the
                // rectangle's right and bottom.
                p.drawRect(hr.adjusted(0, 0, -1, -1));
            }
        }
    }
    // A placement band appears only once the pointer has left the press point, so a plain click
    // draws nothing.
    if (mDrag == Drag::Band || (mDrag == Drag::Place && mNowForm != mPressForm)) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(mPressForm, mNowForm).normalized());
    }
    p.restore();
}

QRect FormSurface::handleRect(QRect r, int h) const
{
    // Each handle is 5 px, offset by 2 to centre it on the edge. The +1 puts the right and bottom
    // handles on the first pixel past the rectangle. For left 10 and width 40, the x values are 8,
    // 27 and 48.
    const int xs[3] = {r.left() - kHandle / 2, r.center().x() - kHandle / 2, r.right() - kHandle / 2 + 1};
    const int ys[3] = {r.top() - kHandle / 2, r.center().y() - kHandle / 2, r.bottom() - kHandle / 2 + 1};
    static const int hx[8] = {0, 1, 2, 2, 2, 1, 0, 0};
    static const int hy[8] = {0, 0, 0, 1, 2, 2, 2, 1};
    return QRect(xs[hx[h]], ys[hy[h]], kHandle, kHandle);
}

int FormSurface::handleAt(QPoint fp) const
{
    if (!mDoc || mDoc->selection().size() != 1) return -1;
    const QString name = mDoc->selection().first();
    const Component* c = tw::forms::findComponent(mDoc->design(), name);
    if (!c) return -1;
    const bool isRoot = c == &mDoc->design();
    const tw::forms::ClassInfo* cls = c->classInfo(isRoot);
    // Only one selected visual component other than a tab sheet has handles.
    if (!cls || !cls->visual || cls->name == QLatin1String("TTabSheet")) return -1;
    const QRect r = mDoc->rectOf(name);
    for (int h = 0; h < 8; ++h) {
        // The form sizes only from its right and bottom edges.
        if (isRoot && h != 3 && h != 4 && h != 5) continue;
        // The hit area is the handle grown by one pixel on each side (7x7).
        if (handleRect(r, h).adjusted(-1, -1, 1, 1).contains(fp)) return h;
    }
    return -1;
}

// {===== Mouse

void FormSurface::mousePressEvent(QMouseEvent* e)
{
    if (!mDoc || e->button() != Qt::LeftButton) return;
    setFocus();
    // Both points start at the press, so a click without movement leaves an empty band.
    mPressForm = mNowForm = toForm(e->position().toPoint());
    // A pending palette class takes precedence over handles and selection.
    if (!mPending.isEmpty()) {
        mDrag = Drag::Place;
        return;
    }
    // Handles are tested before components, so a handle over another component still sizes the
    // selected one.
    const int h = handleAt(mPressForm);
    if (h >= 0) {
        mDrag = Drag::Resize;
        mHandle = h;
        mResizeName = mDoc->selection().first();
        mResizeStart = mDoc->rectOf(mResizeName);
        // The document keeps the state at the start, so the whole drag becomes one undo step in
        // endDrag.
        mDoc->beginDrag();
        return;
    }
    const QString hit = mDoc->componentAt(mPressForm);
    // componentAt returns the form's name when no component is hit.
    const bool onForm = hit.compare(mDoc->design().name, Qt::CaseInsensitive) == 0;
    const bool toggle = e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
    // Shift or Ctrl only toggles components; on the empty form it falls through to a band
    // selection.
    if (toggle && !onForm) {
        mDoc->toggleSelected(hit);
        mDrag = Drag::None;
        return;
    }
    if (onForm) {
        mDoc->select({hit});
        mDrag = Drag::Band;
        return;
    }
    // Pressing an already selected component keeps the whole selection, so the group moves
    // together.
    if (!mDoc->isSelected(hit)) mDoc->select({hit});
    mDrag = Drag::Move;
    mDoc->beginDrag();
}

void FormSurface::mouseMoveEvent(QMouseEvent* e)
{
    if (!mDoc) return;
    const QPoint fp = toForm(e->position().toPoint());
    if (mDrag == Drag::None) {
        static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                                  Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                  Qt::SizeBDiagCursor, Qt::SizeHorCursor};
        // No handle cursor while a class waits to be placed.
        const int h = mPending.isEmpty() ? handleAt(fp) : -1;
        setCursor(h >= 0 ? shapes[h] : (mPending.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor));
        return;
    }
    mNowForm = fp;
    const bool snap = !(e->modifiers() & Qt::AltModifier);
    switch (mDrag) {
    // The delta is the total since the press, not the step since the last move.
    case Drag::Move: mDoc->dragMoveSelection(fp - mPressForm, snap); break;
    case Drag::Resize: {
        // Each move starts again from the rectangle at the press and moves only the edges the
        // handle's column and row name. Dragging handle 4 (bottom-right) of (10,10 40x20) by (8,4)
        // gives 48x24.
        QRect r = mResizeStart;
        const QPoint d = fp - mPressForm;
        static const int hx[8] = {0, 1, 2, 2, 2, 1, 0, 0};
        static const int hy[8] = {0, 0, 0, 1, 2, 2, 2, 1};
        if (hx[mHandle] == 0) r.setLeft(r.left() + d.x());
        if (hx[mHandle] == 2) r.setRight(r.right() + d.x());
        if (hy[mHandle] == 0) r.setTop(r.top() + d.y());
        if (hy[mHandle] == 2) r.setBottom(r.bottom() + d.y());
        mDoc->dragResize(mResizeName, r, snap);
        break;
    }
    // Place and Band only need the rubber band repainted.
    default: update(); break;
    }
}

void FormSurface::mouseReleaseEvent(QMouseEvent* e)
{
    if (!mDoc || e->button() != Qt::LeftButton) return;
    const Drag drag = mDrag;
    mDrag = Drag::None;
    mNowForm = toForm(e->position().toPoint());
    switch (drag) {
    case Drag::Place: {
        const tw::forms::ClassInfo* cls = tw::forms::findComponentClass(mPending);
        // The class name is kept because setPendingClass clears mPending; with Shift held the
        // class stays, for placing several.
        const QString placed = mPending;
        if (!(e->modifiers() & Qt::ShiftModifier)) setPendingClass(QString());
        if (!cls) break;
        QRect r = QRect(mPressForm, mNowForm).normalized();
        // Anything under 4 px both ways counts as a click: an empty size, so the class's default
        // size is used.
        if (r.width() < 4 && r.height() < 4) r = QRect(mPressForm, QSize());
        // The container is chosen at the press point, not the release.
        const QString target = mDoc->dropTargetAt(mPressForm, *cls);
        QString error;
        const QString name = mDoc->addComponent(placed, target, r, &error);
        if (name.isEmpty())
            refused(error);
        else
            emit componentPlaced(name);
        break;
    }
    case Drag::Move: mDoc->endDrag(QStringLiteral("Move")); break;
    case Drag::Resize: mDoc->endDrag(QStringLiteral("Size")); break;
    case Drag::Band: {
        const QRect band = QRect(mPressForm, mNowForm).normalized();
        // A band under 3 px both ways was a click, which leaves the form selected from the press.
        if (band.width() < 3 && band.height() < 3) break;
        QStringList hits;
        // Only the form's direct children are tested against the band.
        for (const Component& c : mDoc->design().children)
            if (mDoc->rectOf(c.name).intersects(band)) hits << c.name;
        mDoc->select(hits.isEmpty() ? QStringList{mDoc->design().name} : hits);
        break;
    }
    case Drag::None: break;
    }
    update();
}

void FormSurface::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (!mDoc || e->button() != Qt::LeftButton || !mPending.isEmpty()) return;
    const QString hit = mDoc->componentAt(toForm(e->position().toPoint()));
    mDoc->select({hit});
    emit componentDoubleClicked(hit);
}

// {===== Keyboard and commands

void FormSurface::keyPressEvent(QKeyEvent* e)
{
    if (!mDoc) return;
    const auto mods = e->modifiers();
    if (e->matches(QKeySequence::Undo)) return mDoc->undoStack()->undo();
    // Ctrl+Y is accepted as redo alongside the platform's own redo sequence.
    if (e->matches(QKeySequence::Redo) || (e->key() == Qt::Key_Y && (mods & Qt::ControlModifier)))
        return mDoc->undoStack()->redo();
    if (e->matches(QKeySequence::Copy)) return copySelection();
    if (e->matches(QKeySequence::Cut)) return cutSelection();
    if (e->matches(QKeySequence::Paste)) return pasteClipboard();
    if (e->key() == Qt::Key_Delete) return mDoc->deleteSelection();
    if (e->key() == Qt::Key_Escape) {
        if (!mPending.isEmpty()) return setPendingClass(QString());
        if (mDoc->selection().size() == 1) {
            // The const_cast only serves findParent's signature; nothing is changed here.
            Component& root = const_cast<Component&>(mDoc->design());
            if (Component* parent = tw::forms::findParent(root, mDoc->selection().first())) mDoc->select({parent->name});
        }
        return;
    }
    QPoint d;
    switch (e->key()) {
    case Qt::Key_Left: d = QPoint(-1, 0); break;
    case Qt::Key_Right: d = QPoint(1, 0); break;
    case Qt::Key_Up: d = QPoint(0, -1); break;
    case Qt::Key_Down: d = QPoint(0, 1); break;
    default: QWidget::keyPressEvent(e); return;
    }
    if (mods & Qt::ShiftModifier) {
        // Shift+arrow sizes only a single selection. The size changes by one pixel and never falls
        // below 1, so a width of 1 with Shift+Left stays 1.
        if (mDoc->selection().size() != 1) return;
        const QString n = mDoc->selection().first();
        const Component* c = tw::forms::findComponent(mDoc->design(), n);
        if (!c) return;
        const bool isRoot = c == &mDoc->design();
        const QRect r = isRoot ? QRect(QPoint(0, 0), mDoc->formSize())
                               : QRect(c->intValue(u"Left"), c->intValue(u"Top"), c->intValue(u"Width"), c->intValue(u"Height"));
        mDoc->setBounds(n, QRect(r.topLeft(), QSize(std::max(1, r.width() + d.x()), std::max(1, r.height() + d.y()))));
        return;
    }
    // Ctrl moves by kGrid (8 px); snap is off, so the move keeps any offset from the grid.
    mDoc->moveSelection(mods & Qt::ControlModifier ? d * FormDocument::kGrid : d, false);
}

void FormSurface::copySelection()
{
    if (!mDoc) return;
    const QByteArray text = mDoc->copySelection();
    // With nothing to copy, the clipboard keeps its contents.
    if (!text.isEmpty()) QApplication::clipboard()->setText(QString::fromUtf8(text));
}

void FormSurface::cutSelection()
{
    if (!mDoc) return;
    // Copying comes first, since deleting empties the selection.
    copySelection();
    mDoc->deleteSelection();
}

void FormSurface::pasteClipboard()
{
    if (!mDoc) return;
    QString error;
    if (!mDoc->paste(QApplication::clipboard()->text().toUtf8(), &error)) refused(error);
}

void FormSurface::showTabOrderDialog()
{
    if (!mDoc) return;
    // The order among the selected component's siblings, or the form's own controls.
    QString parent = mDoc->design().name;
    if (mDoc->selection().size() == 1) {
        Component& root = const_cast<Component&>(mDoc->design());
        const QString sel = mDoc->selection().first();
        const Component* c = tw::forms::findComponent(root, sel);
        const tw::forms::ClassInfo* cls = c ? c->classInfo(c == &root) : nullptr;
        // A selected container with focusable children edits its own order; an empty one, or any
        // other component, falls back to its parent's children.
        if (cls && cls->container && !mDoc->tabOrder(sel).isEmpty())
            parent = sel;
        else if (Component* p = tw::forms::findParent(root, sel))
            parent = p->name;
    }
    TabOrderDialog dialog(mDoc->tabOrder(parent), this);
    // The new order is applied only when the dialog is accepted.
    if (dialog.exec() == QDialog::Accepted) mDoc->setTabOrder(parent, dialog.order());
}

void FormSurface::refused(const QString& message)
{
    // Kept for lastError, so callers without the signal can read the last refusal.
    mLastError = message;
    emit editRefused(message);
}

void FormSurface::contextMenuEvent(QContextMenuEvent* e)
{
    if (!mDoc) return;
    const QString hit = mDoc->componentAt(toForm(e->pos()));
    // Right-clicking inside the selection keeps it, so Align acts on the whole group.
    if (!mDoc->isSelected(hit)) mDoc->select({hit});
    QMenu menu(this);
    using A = FormDocument::AlignMode;
    QMenu* align = menu.addMenu(QStringLiteral("Align"));
    const std::pair<const char*, A> modes[] = {
        {"Left Edges", A::Lefts},       {"Right Edges", A::Rights},       {"Tops", A::Tops},
        {"Bottoms", A::Bottoms},        {"Horizontal Centers", A::HorizontalCenters},
        {"Vertical Centers", A::VerticalCenters}, {"Same Width", A::SameWidth}, {"Same Height", A::SameHeight}};
    for (const auto& [text, mode] : modes) {
        // Copied to a plain variable for the lambda, since C++17 lambdas can't capture structured
        // bindings.
        const A m = mode;
        align->addAction(QString::fromLatin1(text), this, [this, m] { mDoc->alignSelection(m); });
    }
    // Aligning needs at least two components.
    align->setEnabled(mDoc->selection().size() > 1);
    menu.addAction(QStringLiteral("Tab Order..."), this, &FormSurface::showTabOrderDialog);
    const Component* c = tw::forms::findComponent(mDoc->design(), hit);
    if (c && (c->className == QLatin1String("TPageControl") || c->className == QLatin1String("TTabSheet"))) {
        Component& root = const_cast<Component&>(mDoc->design());
        // For a tab sheet, the new page goes into its parent page control.
        const QString pc = c->className == QLatin1String("TPageControl") ? c->name : tw::forms::findParent(root, c->name)->name;
        menu.addAction(QStringLiteral("New Page"), this, [this, pc] {
            QString error;
            // An empty rectangle gives the sheet its default size.
            if (mDoc->addComponent(QStringLiteral("TTabSheet"), pc, QRect(), &error).isEmpty()) refused(error);
        });
    }
    menu.addSeparator();
    // Enabled states reflect the undo stack when the menu opens.
    menu.addAction(QStringLiteral("Undo"), mDoc->undoStack(), &QUndoStack::undo)->setEnabled(mDoc->undoStack()->canUndo());
    menu.addAction(QStringLiteral("Redo"), mDoc->undoStack(), &QUndoStack::redo)->setEnabled(mDoc->undoStack()->canRedo());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cut"), this, &FormSurface::cutSelection);
    menu.addAction(QStringLiteral("Copy"), this, &FormSurface::copySelection);
    menu.addAction(QStringLiteral("Paste"), this, &FormSurface::pasteClipboard);
    // The QPointer is unwrapped because the receiver must be a plain pointer.
    menu.addAction(QStringLiteral("Delete"), mDoc.data(), &FormDocument::deleteSelection);
    menu.exec(e->globalPos());
}

} // namespace tw::ide
