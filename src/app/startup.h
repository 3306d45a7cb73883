// The start-up of the workbench, in its order: the operations library is registered,
// the application is named, the application data is settled, and the windows are made
// (the main window, the About box, the settings dialog, which reads the settings file
// and sets the caption, and the utilities list).
#pragma once

#include <memory>

namespace tw::app {

class TAboutBox;
class TMainForm;
class TSettingsForm;
class TUtilitiesForm;

class Workbench {
public:
    // Needs the QApplication. Runs every step up to the message loop; the main window
    // is not shown yet.
    Workbench();
    ~Workbench();

    TMainForm& mainForm() { return *mMainForm; }
    TAboutBox& aboutBox() { return *mAboutBox; }
    TSettingsForm& settingsForm() { return *mSettingsForm; }
    TUtilitiesForm& utilitiesForm() { return *mUtilitiesForm; }

private:
    std::unique_ptr<TMainForm> mMainForm;
    // Owned by the main window (dialogs centre on it and close with it).
    TAboutBox* mAboutBox = nullptr;
    TSettingsForm* mSettingsForm = nullptr;
    TUtilitiesForm* mUtilitiesForm = nullptr;
};

} // namespace tw::app
