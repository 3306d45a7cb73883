// The list of a run's warnings under the NC program: one entry per kind with its
// count, and below it each NC line with what was found there. A click on a line's
// entry asks for that line; the list is hidden while there is nothing to show.
#pragma once

#include <QTreeWidget>

namespace tw {
class WarningLog;
}

namespace tw::app {

class WarningList : public QTreeWidget {
    Q_OBJECT
public:
    explicit WarningList(QWidget* parent = nullptr);

    // Shows the warnings of [log] (and the list itself when there are any).
    void showWarnings(const WarningLog& log);
    // Empties and hides the list.
    void clearWarnings();

    // The NC line (from 1) an entry stands for, or 0 for a kind's entry and a text
    // that came from no line.
    static int lineOf(const QTreeWidgetItem* item);

signals:
    // An entry of NC line [line] (from 1) was clicked.
    void lineActivated(int line);
};

} // namespace tw::app
