// The watch list: one row per watch of the debugger, with a check box (the watch's
// enabled flag), the expression and its value as the paused script sees it.
#pragma once

#include "engine/ast.h"

#include <QTreeWidget>

namespace tw::script {
class Debugger;
}

namespace tw::ide {

class ScriptEditor;

class WatchListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit WatchListView(QWidget* parent = nullptr);

    void setDebugger(tw::script::Debugger* debugger);
    tw::script::Debugger* debugger() const { return mDebugger; }

    // Adds a watch for [expression] (enabled, evaluated at once when the script is
    // paused) and returns its row.
    int AddWatch(const QString& expression);
    void setRowChecked(int row, bool checked);
    bool isRowChecked(int row) const;
    int watchCount() const;
    QString expression(int row) const;
    QString valueText(int row) const;
    void uncheckAll();
    void removeWatch(int row);
    void clearWatches();
    // Evaluates the enabled watches when the script is paused and shows the results;
    // otherwise shows the rows with the values they last had.
    void refreshValues();
    // Rebuilds the rows from the debugger's watches.
    void syncFromDebugger();

    // The dialect in which watches are evaluated (the unit the script stopped in, or
    // the active unit).
    void setContextLanguage(tw::script::Language language) { mContextLanguage = language; }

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

    tw::script::Debugger* mDebugger = nullptr;
    ScriptEditor* mDragSource = nullptr;
    tw::script::Language mContextLanguage = tw::script::Language::Pascal;
    bool mUpdating = false;
};

} // namespace tw::ide
