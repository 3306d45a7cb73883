// The component selector: a drop-down list of the components of the form being
// designed ("Button1: TButton"), the form first. Choosing one selects it on the
// design surface; the surface's selection shows here.
#pragma once

#include <QComboBox>
#include <QPointer>

namespace tw::ide {

class FormDocument;

class ComponentSelector : public QComboBox {
    Q_OBJECT
public:
    explicit ComponentSelector(QWidget* parent = nullptr);
    void setDocument(FormDocument* doc);

private:
    void fill();
    void showSelection();
    QPointer<FormDocument> mDoc;
};

} // namespace tw::ide
