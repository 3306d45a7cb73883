// Values the whole workbench shares, settled once at start-up before any window: the
// product name, company, trademark line and file version from the program's version
// block, the short version, and the user files folder.
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace tw::app {

// Reads the version block of a program file (see versionblock.h).
class TEPInfoExe {
public:
    // The language part of the string table to read, four hexadecimal digits. Only
    // tables of this language with the code page 04E4 are read.
    QString LangId = QStringLiteral("0409");
    // The program file to read. A bare file name is looked for in the application's
    // own folder first, then along PATH; a name with a folder part is taken as given.
    QString ExeName;

    // Fills the nine values from ExeName's block. Without a file or a block, every
    // value keeps what it held and false is returned. A block without the string
    // table asked for, or a table without a name, gives empty text for that value.
    // Names are matched without regard to case.
    bool Execute();

    // The file Execute would read for ExeName, or an empty string.
    QString resolvedFileName() const;

    const QString& CompanyName() const { return mCompanyName; }
    const QString& FileDescription() const { return mFileDescription; }
    const QString& FileVersion() const { return mFileVersion; }
    const QString& InternalName() const { return mInternalName; }
    const QString& LegalCopyright() const { return mLegalCopyright; }
    const QString& LegalTradeMarks() const { return mLegalTradeMarks; }
    const QString& ProductName() const { return mProductName; }
    const QString& Comments() const { return mComments; }
    const QString& LastCompiledTime() const { return mLastCompiledTime; }

private:
    QString mCompanyName, mFileDescription, mFileVersion, mInternalName, mLegalCopyright,
        mLegalTradeMarks, mProductName, mComments, mLastCompiledTime;
};

struct AppData {
    QString FileVersion;      // empty when the version block has none
    QString TrademarkLine;
    QString ProductName;
    QString CompanyName;
    QString ShortVersion;     // the first three characters of FileVersion
    QString UserFilesFolder;  // ends with a path separator; empty until set up
};

// The trademark line used when the version block carries none.
QString DefaultTrademarkLine();

// Reads one value of the installation's read-only settings by its key, as QSettings
// names it ("Version", "1.0/UserFilesPath"); empty text when missing.
using InstallationReader = std::function<QString(const QString& key)>;

// The installation's settings: QSettings in the native format, system scope,
// organisation "Norvane Software", application "Tapewright" (on Windows the
// registry key HKEY_LOCAL_MACHINE\Software\Norvane Software\Tapewright; elsewhere
// the system configuration file "Norvane Software/Tapewright.conf"). A subkey of the
// registry is a group of that file: "<version>/UserFilesPath".
InstallationReader systemInstallationReader();

// What the set-up depends on, so that tests can supply their own.
struct AppDataInputs {
    // The running program's file, full path.
    QString programFile;
    // The documents folder shared by all users; nothing when the platform has none.
    std::optional<QString> sharedDocumentsFolder;
    // The installation's settings.
    InstallationReader installation;
    // Fills a reader with the running program's version block (the platform's
    // inputs run Execute on the program file's bare name). Empty: no block, so the
    // defaults hold.
    std::function<void(TEPInfoExe&)> readVersion;
};

// The inputs of the running program on this platform.
AppDataInputs platformAppDataInputs();

// Works the values out from [inputs]; touches nothing, creates no folder.
AppData computeApplicationData(const AppDataInputs& inputs);

// Sets the application data from the platform once; later calls do nothing.
void setUpApplicationData();
// The same from given inputs (tests, or a program that knows better); also only once.
void setUpApplicationData(const AppDataInputs& inputs);

// The values set up; all empty before setUpApplicationData.
const AppData& applicationData();

// The installation's user files path: "<Version>/UserFilesPath" where Version is
// read first ("UserFilesPath" when there is no version); empty when missing.
// Returned as stored, without a separator added.
QString installationUserFilesPath();
QString installationUserFilesPath(const InstallationReader& installation);

// The help file: the user files folder followed by "Tapewright.chm".
QString helpFilePath();

} // namespace tw::app
