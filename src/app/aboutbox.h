// The About box: the product name, the maker, the trademark line and the file version
// from the application data, on a black background.
#pragma once

#include <QDialog>

class QLabel;

namespace tw::app {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // Fills the labels from the application data; runs each time the box is shown.
    void FormActivate();

    QLabel* JvBehaviorLabel1 = nullptr;   // product, "By " company, trademark line
    QLabel* JvBehaviorLabel2 = nullptr;   // "Ver. " file version

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace tw::app
