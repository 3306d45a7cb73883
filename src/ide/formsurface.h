// The design surface: draws the form being designed and lets the user place,
// select, move and size its components with the mouse and the keyboard. Every change
// goes through the FormDocument, so it can be undone.
//
// Mouse: with a palette class chosen, a click places a new component (a drag gives
// its size); else a click selects (Shift or Ctrl adds or removes), a drag moves the
// selection on the grid (Alt: without the grid), the eight handles of one selected
// component size it, a drag on the empty form selects what it touches, and a
// double click asks for the component's default event handler.
// Keys: arrows move by a pixel (Ctrl: by the grid), Shift+arrows size; Delete;
// Ctrl+C, Ctrl+X, Ctrl+V; Ctrl+Z, Ctrl+Y (or Ctrl+Shift+Z); Esc selects the parent.
#pragma once

#include <QPointer>
#include <QWidget>

class QMenu;

namespace tw::forms { struct Component; }

namespace tw::ide {

class FormDocument;

class FormSurface : public QWidget {
    Q_OBJECT
public:
    explicit FormSurface(QWidget* parent = nullptr);

    void setDocument(FormDocument* doc);
    FormDocument* document() const { return mDoc; }

    // The class the next click places ("" for none); the palette sets it.
    void setPendingClass(const QString& className);
    QString pendingClass() const { return mPending; }

    // Where the form's client area starts on this widget.
    QPoint formOrigin() const;
    // A surface point to form coordinates and back.
    QPoint toForm(QPoint widgetPoint) const { return widgetPoint - formOrigin(); }
    QPoint toWidget(QPoint formPoint) const { return formPoint + formOrigin(); }

    // The commands of the context menu, for the window's menus and for tests.
    void cutSelection();
    void copySelection();
    void pasteClipboard();
    void showTabOrderDialog();
    QString lastError() const { return mLastError; }

    QSize sizeHint() const override;

signals:
    // A component was double-clicked: the window creates its default handler.
    void componentDoubleClicked(const QString& name);
    // A component was placed; the palette goes back to its arrow.
    void componentPlaced(const QString& name);
    // An edit was refused (a paste of text that is no form...).
    void editRefused(const QString& message);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    enum class Drag { None, Place, Move, Resize, Band };
    // The handle (0..7, clockwise from the top-left) of the one selected component
    // under [formPoint], or -1.
    int handleAt(QPoint formPoint) const;
    QRect handleRect(QRect r, int handle) const;
    void paintChildren(QPainter& p, const tw::forms::Component& parent, QRect client);
    void refused(const QString& message);
    void updateSize();

    QPointer<FormDocument> mDoc;
    QString mPending;
    Drag mDrag = Drag::None;
    QPoint mPressForm;      // form coordinates of the press
    QPoint mNowForm;
    int mHandle = -1;
    QRect mResizeStart;
    QString mResizeName;
    QString mLastError;
};

} // namespace tw::ide
