// The form being designed: its design tree, the selection, the geometry of every
// component on the design surface, and the edits the designer makes, each one an
// undo step. No widgets: the surface, the inspector and the tests all work through
// this class.
//
// Coordinates are those of the form's client area: (0, 0) is its top-left corner.
// A component's Left and Top are relative to its parent's client area, which for a
// panel or group box is the component's own top-left corner and for a tab sheet the
// page area of its page control. Components without a window sit on the form at
// their Left and Top as small icons.
#pragma once

#include "forms/formdesign.h"

#include <QObject>
#include <QRect>
#include <QStringList>
#include <functional>
#include <vector>

class QUndoStack;

namespace tw::forms { struct ClassInfo; }

namespace tw::ide {

class FormDocument : public QObject {
    Q_OBJECT
public:
    explicit FormDocument(QObject* parent = nullptr);
    ~FormDocument() override;

    // Starts editing [form]: the undo history is emptied, nothing is selected.
    void setDesign(const tw::forms::Component& form);
    const tw::forms::Component& design() const { return mRoot; }
    QUndoStack* undoStack() const { return mUndo; }
    // Whether the design changed since setDesign or the last markSaved.
    bool isModified() const;
    void markSaved();

    // {===== Selection: names of components; the first is the one others align to.
    QStringList selection() const { return mSelection; }
    void select(const QStringList& names);
    void toggleSelected(const QString& name);
    bool isSelected(QStringView name) const;

    // {===== Geometry
    // The grid that moves and sizes snap to, in pixels.
    static constexpr int kGrid = 8;
    // The size of a component without a window on the surface.
    static constexpr int kIconBox = 28;
    QSize formSize() const;
    // The component's rectangle on the form (the root: the whole client area); an
    // empty rectangle for a name not in the form or on a hidden tab sheet.
    QRect rectOf(QStringView name) const;
    // Where [name]'s children go (its client area) on the form.
    QRect clientRectOf(QStringView name) const;
    // The topmost component under [p], the form's name when none.
    QString componentAt(QPoint p) const;
    // The component that a new [cls] dropped at [p] goes into: the topmost container
    // under [p] that may hold it, else the form.
    QString dropTargetAt(QPoint p, const tw::forms::ClassInfo& cls) const;
    // The rectangles of [parent]'s children on the form, in order, laid out in its
    // client area [client] (empty for a hidden tab sheet and for a class not known).
    std::vector<QRect> childRects(const tw::forms::Component& parent, QRect client) const;
    // The client area of [c] when it stands at [rect].
    static QRect clientArea(const tw::forms::Component& c, QRect rect);
    // The tab sheet a page control shows: its ActivePage, else its first sheet.
    const tw::forms::Component* shownPage(const tw::forms::Component& pageControl) const;

    // {===== Edits (each is one undo step; false, with [error] set, when refused)
    // Adds a new [className] into [parentName] at [rect] (form coordinates; an empty
    // size takes the class's default size); selects it and returns its name.
    QString addComponent(const QString& className, const QString& parentName, QRect rect,
                         QString* error = nullptr);
    bool setProperty(const QStringList& names, const QString& property, const tw::forms::PropertyValue& value,
                     QString* error = nullptr);
    // Sets a property from text as the inspector shows it (a string without quotes,
    // a number, a name, a set in brackets); checked against the catalog.
    bool setPropertyText(const QStringList& names, const QString& property, const QString& text,
                         QString* error = nullptr);
    bool rename(const QString& oldName, const QString& newName, QString* error = nullptr);
    bool setHandler(const QString& name, const QString& event, const QString& handler, QString* error = nullptr);
    // Sets [name]'s rectangle relative to its parent (snapped as given).
    void setBounds(const QString& name, QRect relative);
    // Moves the selected components (not those inside another selected one) by
    // [delta]; [snap] puts the anchor's new corner on the grid and moves the rest
    // with it.
    void moveSelection(QPoint delta, bool snap);
    void deleteSelection();
    enum class AlignMode { Lefts, Rights, Tops, Bottoms, HorizontalCenters, VerticalCenters, SameWidth, SameHeight };
    void alignSelection(AlignMode mode);
    // The components under [parentName] that take the keyboard focus, in tab order.
    QStringList tabOrder(const QString& parentName) const;
    void setTabOrder(const QString& parentName, const QStringList& names);

    // {===== Clipboard: form text of the selected components, under a form named
    // "Clipboard"; pasting puts them into the selected container (or beside the
    // selected component), renaming any whose name is taken.
    QByteArray copySelection() const;
    bool paste(const QByteArray& text, QString* error = nullptr);

    // {===== Drags: changes shown at once and recorded as one step at the end.
    void beginDrag();
    void dragMoveSelection(QPoint totalDelta, bool snap);
    void dragResize(const QString& name, QRect newFormRect, bool snap);
    void endDrag(const QString& text);
    bool isDragging() const { return mDragging; }

    // The undo step that replaces the design by [after]; used by every edit.
    void commit(const QString& text, const tw::forms::Component& after, const QStringList& selectionAfter);

signals:
    void changed();
    void selectionChanged();

private:
    friend class DesignCommand;
    void restore(const tw::forms::Component& root, const QStringList& selection);
    bool edit(const QString& text, const std::function<bool(tw::forms::Component&, QStringList&, QString*)>& fn,
              QString* error);
    QRect childRect(const tw::forms::Component& parent, QRect parentClient, const tw::forms::Component& child,
                    bool parentIsRoot) const;
    bool findRect(const tw::forms::Component& c, QRect client, bool isRoot, QStringView name, QRect* rect,
                  QRect* clientOut) const;
    QStringList topSelection() const;

    tw::forms::Component mRoot;
    QStringList mSelection;
    QUndoStack* mUndo;
    bool mDragging = false;
    tw::forms::Component mDragStart;
    QStringList mDragSelection;
};

// The whole-design undo step.
class DesignCommand;

} // namespace tw::ide
