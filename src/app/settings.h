// The settings dialog "Script Language" and the settings file Tapewright.ini: the
// default script language and the Option Explicit flag, kept from one start to the next.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tw::script {
class Engine;
}

namespace tw::app {

// The settings file's section and keys.
inline constexpr char kSettingsSection[] = "Tapewright";
inline constexpr char kLanguageTypeKey[] = "LanguageType";
inline constexpr char kOptionExplicitKey[] = "OptionExplicit";
// The memory a script run may use ("512M", "2G"); absent or unreadable: half
// of the machine's. Only read; the dialog does not show it.
inline constexpr char kMaxMemoryKey[] = "MaxMemory";
// How the Plot page reads a dimension without a point: "whole" (X10 is 10, the
// default) or "implied" (X10 is 0.010 mm or 0.0010 in). Written by the Plot page.
inline constexpr char kPlotNumbersKey[] = "PlotNumbers";

// The settings file in [userFilesFolder] (which ends with a separator).
QString settingsFilePath(const QString& userFilesFolder);

class TSettingsForm : public QDialog {
    Q_OBJECT
public:
    // Creation reads the settings file [iniPath] into [engine] (load_settings), sets
    // the controls once more and calls [setTitle] (the main window's set_title; may be
    // empty).
    TSettingsForm(tw::script::Engine& engine, const QString& iniPath,
                  std::function<void()> setTitle, QWidget* parent = nullptr);

    // Reads the file: LanguageType (default 1; 1 is Basic, any other value Pascal) and
    // OptionExplicit (default 0; any non-zero integer is on) into the engine and
    // MaxMemory into the run's memory budget, then set_settings_display. A missing or unreadable file gives the defaults.
    void load_settings();
    // Writes the engine's default language and Option Explicit flag to the file. On
    // failure returns false and emits settingsWriteFailed with a message naming the file.
    bool save_settings();
    // Sets the controls from the engine: PascalRadio when the default language is
    // Pascal, else BasicRadio; OptionExplicit unchecked whatever the flag.
    void set_settings_display();

    bool optionExplicitChecked() const;
    QString iniPath() const { return mIniPath; }

    // The controls, also reachable by findChild under these object names.
    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* BasicRadio = nullptr;
    QRadioButton* PascalRadio = nullptr;
    QCheckBox* OptionExplicit = nullptr;  // never shown
    QPushButton* BitBtn1 = nullptr;       // OK
    QPushButton* BitBtn2 = nullptr;       // Cancel

signals:
    // The settings file could not be written after OK. The engine has already taken
    // the new values; the dialog still closes with the OK result. The window shows
    // [message] in its error report.
    void settingsWriteFailed(const QString& message);

private slots:
    void BitBtn1Click();

private:
    tw::script::Engine& mEngine;
    QString mIniPath;
    std::function<void()> mSetTitle;
};

} // namespace tw::app
