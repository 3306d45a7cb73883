#include "app/startup.h"

#include "app/aboutbox.h"
#include "app/appdata.h"
#include "app/mainform.h"
#include "app/settings.h"
#include "scriptlib/tapewrightops.h"

#include <QApplication>

namespace tw::app {

Workbench::Workbench()
{
    // 1. Every script engine made from now on has the operations library.
    RegisterTapewrightOps();
    // 2. The application's title.
    QApplication::setApplicationName(QStringLiteral("Tapewright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tapewright"));
    QApplication::setOrganizationName(QStringLiteral("Norvane Software"));
    // 3. Application data and the user files folder, once, before any window.
    setUpApplicationData();
    // 4. The windows: the main window (FormCreate runs in its constructor), the About
    //    box, then the settings dialog, whose creation reads the settings file into
    //    the script engine and sets the caption. The utilities list comes later.
    mMainForm = std::make_unique<TMainForm>();
    mAboutBox = new TAboutBox(mMainForm.get());
    mMainForm->setAboutBox(mAboutBox);
    TMainForm* form = mMainForm.get();
    mSettingsForm = new TSettingsForm(form->IDEScripter1(), settingsFilePath(applicationData().UserFilesFolder),
                                      [form] { form->set_title(); }, form);
    mMainForm->setSettingsForm(mSettingsForm);
}

Workbench::~Workbench() = default;

} // namespace tw::app
