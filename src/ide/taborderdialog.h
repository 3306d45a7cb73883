// The tab order dialog: the controls of one container in the order the Tab key
// visits them, with buttons to move the chosen one up or down.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;

namespace tw::ide {

class TabOrderDialog : public QDialog {
    Q_OBJECT
public:
    explicit TabOrderDialog(const QStringList& order, QWidget* parent = nullptr);
    QStringList order() const;
    // Moves the chosen row by [delta] rows (-1 up, +1 down).
    void moveCurrent(int delta);
    QListWidget* list() const { return mList; }

private:
    QListWidget* mList;
};

} // namespace tw::ide
