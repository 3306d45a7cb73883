// The component palette: an arrow and one flat 29-pixel button per component class,
// in the catalog's order. Choosing a class makes the design surface place one on the
// next click; the palette then returns to the arrow.
#pragma once

#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace tw::ide {

class ComponentPalette : public QWidget {
    Q_OBJECT
public:
    explicit ComponentPalette(QWidget* parent = nullptr);
    // The button of [className] ("" for the arrow), or nullptr.
    QToolButton* button(const QString& className) const;
    QString chosenClass() const;

public slots:
    void resetToArrow();

signals:
    // The class to place next, or "" for the arrow.
    void classChosen(const QString& className);

private:
    QButtonGroup* mGroup;
};

} // namespace tw::ide
