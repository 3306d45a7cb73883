#include "app/startup.h"

#include "app/aboutbox.h"
#include "app/appdata.h"
#include "app/mainform.h"
#include "app/look.h"
#include "app/settings.h"
#include "app/utilities.h"
#include "forms/formruntime.h"
#include "scriptlib/tapewrightops.h"

#include <QApplication>
#include <QFile>

namespace tw::app {

Workbench::Workbench()
{
    // 1. Every script engine made from now on has the operations library.
    RegisterTapewrightOps();
    // ... and the script forms.
    tw::forms::RegisterFormsLibrary();
    // 2. The application's title.
    QApplication::setApplicationName(QStringLiteral("Tapewright"));
    QApplication::setApplicationDisplayName(QStringLiteral("Tapewright"));
    QApplication::setOrganizationName(QStringLiteral("Norvane Software"));
    // 3. Application data and the user files folder, once, before any window.
    setUpApplicationData();
    // The look of every window, from the settings file.
    const QString settingsFile = settingsFilePath(applicationData().UserFilesFolder);
    QFile settings(settingsFile);
    applyLook(*qApp, lookFromSettings(settings.open(QIODevice::ReadOnly) ? settings.readAll() : QByteArray()));
    // 4. The windows: the main window (FormCreate runs in its constructor), the About
    //    box, the settings dialog, whose creation reads the settings file into the
    //    script engine and sets the caption, and the utilities list, whose creation
    //    reads the list file from the installation's user files path.
    mMainForm = std::make_unique<TMainForm>();
    mAboutBox = new TAboutBox(mMainForm.get());
    mMainForm->setAboutBox(mAboutBox);
    TMainForm* form = mMainForm.get();
    mSettingsForm = new TSettingsForm(form->IDEScripter1(), settingsFile, [form] { form->set_title(); }, form);
    mMainForm->setSettingsForm(mSettingsForm);
    mUtilitiesForm = new TUtilitiesForm(utilitiesFolder(installationUserFilesPath()), form->fileDialogs(), form);
    mMainForm->setUtilitiesForm(mUtilitiesForm);
}

Workbench::~Workbench() = default;

} // namespace tw::app
