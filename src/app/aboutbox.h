// The About box: on a black, animated starfield the product name, the maker and the
// trademark line slide in, then the version and the maker's web address.
#pragma once

#include "app/appdata.h"

#include <QDialog>

#include <optional>

class QPushButton;

namespace tw::app {

class BehaviorLabel;
class Starfield;

// The web address shown under the version.
QString makerWebAddress();

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);

    // Each activation: starts the starfield, fills the first label and starts its
    // slide, and sizes and centres the first panel. Hides the second label until the
    // first comes to rest.
    void FormActivate();
    // The first label has come to rest: the second label gets the version and the web
    // address and slides in; its panel is sized and centred.
    void JvBehaviorLabel1Stop();

    // The values shown: the application data unless other values are given.
    void setShownData(const AppData& data) { mData = data; }
    const AppData& shownData() const { return mData ? *mData : applicationData(); }

    Starfield* JvStarfield1 = nullptr;
    QWidget* Panel1 = nullptr;
    QWidget* Panel2 = nullptr;
    BehaviorLabel* JvBehaviorLabel1 = nullptr;   // product, "By " company, trademark line
    BehaviorLabel* JvBehaviorLabel2 = nullptr;   // "Ver. " file version, web address
    QPushButton* BitBtn1 = nullptr;

protected:
    bool event(QEvent* event) override;
    void done(int result) override;

private:
    std::optional<AppData> mData;
};

} // namespace tw::app
