// Help's built-in reference of the operations library, made from its method table.
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QTreeWidget;

namespace tw::app {

// One row of the reference.
struct OperationReferenceEntry {
    QString name;
    QString parameters;   // the parameter hints, empty for none
    QString result;       // "none", "Integer" or "value"
    QString description;  // one line
};

// Every operation of the library, in registration order.
QList<OperationReferenceEntry> operationReferenceEntries();

class OperationsReference : public QDialog {
    Q_OBJECT
public:
    explicit OperationsReference(QWidget* parent = nullptr);

    // Shows only the rows whose name or description contains [text] (any case).
    void setFilterText(const QString& text);
    int visibleRowCount() const;

    QLineEdit* SearchEdit = nullptr;
    QTreeWidget* OperationList = nullptr;
};

} // namespace tw::app
