#include "app/settings.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

#include "app/inifile.h"
#include "engine/rt/memorybudget.h"
#include "engine/engine.h"
#include "fileio/safefile.h"

namespace tw::app {

using tw::script::Language;

QString settingsFilePath(const QString& userFilesFolder)
{
    return userFilesFolder + QStringLiteral("Tapewright.ini");
}

TSettingsForm::TSettingsForm(tw::script::Engine& engine, const QString& iniPath,
                             std::function<void()> setTitle, QWidget* parent)
    : QDialog(parent), mEngine(engine), mIniPath(iniPath), mSetTitle(std::move(setTitle))
{
    setObjectName(QStringLiteral("SettingsForm"));
    setWindowTitle(QStringLiteral("Script Language"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(218, 144);
    setModal(true);

    GroupBox1 = new QGroupBox(QStringLiteral("Select Script Language"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(16, 8, 185, 89);

    BasicRadio = new QRadioButton(QStringLiteral("Basic"), GroupBox1);
    BasicRadio->setObjectName(QStringLiteral("BasicRadio"));
    BasicRadio->setGeometry(24, 24, 137, 17);

    PascalRadio = new QRadioButton(QStringLiteral("Pascal"), GroupBox1);
    PascalRadio->setObjectName(QStringLiteral("PascalRadio"));
    PascalRadio->setGeometry(24, 48, 137, 17);

    OptionExplicit = new QCheckBox(QStringLiteral("Option Explicit"), GroupBox1);
    OptionExplicit->setObjectName(QStringLiteral("OptionExplicit"));
    OptionExplicit->setGeometry(24, 68, 137, 17);
    OptionExplicit->setVisible(false);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(24, 108, 75, 25);
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TSettingsForm::BitBtn1Click);

    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(119, 108, 75, 25);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    load_settings();
    set_settings_display();
    if (mSetTitle)
        mSetTitle();
}

void TSettingsForm::load_settings()
{
    QByteArray text;
    QFile file(mIniPath);
    if (file.open(QIODevice::ReadOnly))
        text = file.readAll();
    const QString section = QString::fromLatin1(kSettingsSection);
    const int languageType = IniReadInteger(text, section, QString::fromLatin1(kLanguageTypeKey), 1);
    mEngine.setDefaultLanguage(languageType == 1 ? Language::Basic : Language::Pascal);
    mEngine.setOptionExplicit(IniReadInteger(text, section, QString::fromLatin1(kOptionExplicitKey), 0) != 0);
    size_t budget = 0;
    const std::optional<QString> maxMemory = IniReadString(text, section, QString::fromLatin1(kMaxMemoryKey));
    if (!maxMemory || !tw::rt::memory::parseSize(*maxMemory, budget))
        budget = tw::rt::memory::defaultLimit();
    tw::rt::memory::setLimit(budget);
    set_settings_display();
}

bool TSettingsForm::save_settings()
{
    QString error;
    QByteArray text;
    QFile existing(mIniPath);
    if (existing.exists()) {
        // Other sections and keys of the file stay; a file that cannot be read is not
        // replaced by one that would lose them.
        if (!existing.open(QIODevice::ReadOnly)) {
            error = QStringLiteral("Cannot read \"%1\": %2")
                        .arg(QFileInfo(mIniPath).absoluteFilePath(), existing.errorString());
            emit settingsWriteFailed(error);
            return false;
        }
        text = existing.readAll();
        existing.close();
    }
    const QString section = QString::fromLatin1(kSettingsSection);
    const bool basic = mEngine.DefaultLanguage() == Language::Basic;
    text = IniWriteString(text, section, QString::fromLatin1(kLanguageTypeKey),
                          basic ? QStringLiteral("1") : QStringLiteral("0"));
    text = IniWriteString(text, section, QString::fromLatin1(kOptionExplicitKey),
                          mEngine.OptionExplicit() ? QStringLiteral("1") : QStringLiteral("0"));
    QString reason;
    if (!fileio::WriteFileSafely(mIniPath, text, &reason)) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(QFileInfo(mIniPath).absoluteFilePath(), reason);
        emit settingsWriteFailed(error);
        return false;
    }
    return true;
}

void TSettingsForm::set_settings_display()
{
    if (mEngine.DefaultLanguage() == Language::Pascal)
        PascalRadio->setChecked(true);
    else
        BasicRadio->setChecked(true);
    OptionExplicit->setChecked(false);
}

bool TSettingsForm::optionExplicitChecked() const
{
    return OptionExplicit->isChecked();
}

void TSettingsForm::BitBtn1Click()
{
    mEngine.setOptionExplicit(OptionExplicit->isChecked());
    mEngine.setDefaultLanguage(PascalRadio->isChecked() ? Language::Pascal : Language::Basic);
    // When the file cannot be written the engine keeps the new values, the controls
    // and the caption are left as they are, and the command that showed the dialog
    // still goes on.
    if (save_settings()) {
        set_settings_display();
        if (mSetTitle)
            mSetTitle();
    }
    accept();
}

} // namespace tw::app
