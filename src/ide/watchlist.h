// The watch list: a view of the IDE engine's watches, one row each, with a check box
// (the watch's enabled flag), the expression and its value as the paused script sees
// it. Values computed at a pause of a run that has ended are shown as stale.
#pragma once

#include "engine/ast.h"

#include <QTreeWidget>

namespace tw::ide {

class IdeEngine;
class ScriptEditor;

class WatchListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit WatchListView(QWidget* parent = nullptr);

    // The engine whose watches the rows show (null: none).
    void setIdeEngine(IdeEngine* ide);
    IdeEngine* ideEngine() const { return mIde; }

    // Adds a watch for [expression] (enabled, evaluated at once when the script is
    // paused) and returns its row; -1 for a blank expression.
    int AddWatch(const QString& expression);
    void setRowChecked(int row, bool checked);
    bool isRowChecked(int row) const;
    int watchCount() const;
    QString expression(int row) const;
    QString valueText(int row) const;
    void uncheckAll();
    void removeWatch(int row);
    void clearWatches();
    // True when row [row] shows a value of a run that has ended.
    bool isRowStale(int row) const;
    // Evaluates the enabled watches when the script is paused and shows the results;
    // otherwise shows the rows with the values they last had.
    void refreshValues();
    // Rebuilds the rows from the engine's watches.
    void syncFromEngine();

    // Drags that start in [editor] are accepted; a drop emits textDropped.
    void setDragSourceEditor(ScriptEditor* editor);
    // True when a drag started by [source] comes from [editor] (the editor itself or
    // one of its child widgets).
    static bool isFromEditor(const QObject* source, const ScriptEditor* editor);

signals:
    void textDropped(const QString& text);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool acceptsDrag(const QDropEvent* event) const;
    void showRow(int row);
    void onItemChanged(QTreeWidgetItem* item, int column);

    IdeEngine* mIde = nullptr;
    QMetaObject::Connection mWatchesConnection;
    ScriptEditor* mDragSource = nullptr;
    bool mUpdating = false;
};

} // namespace tw::ide
