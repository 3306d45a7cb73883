/*
 * Settles the shared application values once. computeApplicationData reads the version block
 * through the inputs' readVersion callback and fills the names from it, with fixed fallbacks. It
 * then picks a user files folder from the shared documents folder, the installation's settings or
 * the program's own folder. setUpApplicationData stores the result in a file-local AppData that
 * applicationData and helpFilePath read; a non-empty UserFilesFolder marks set-up as done.
 * TEPInfoExe resolves a program file, hands its bytes to FindVersionBlock and copies nine named
 * strings out of one table.
 */
#include "app/appdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include "app/versionblock.h"

#if defined(Q_OS_WIN)
#include <shlobj.h>
#endif

namespace tw::app {

namespace {

// On Windows a drive colon or either slash counts as a folder part, elsewhere only '/'; a name
// with one is taken as a path instead of being searched for.
bool hasFolderPart(const QString& name)
{
#if defined(Q_OS_WIN)
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':'));
#else
    return name.contains(QLatin1Char('/'));
#endif
}

// [folder] in native form, ending with exactly one separator.
QString withSeparator(const QString& folder)
{
    // toNativeSeparators comes first, so on Windows both "C:/a" and "C:/a/" end as "C:\a\" with
    // exactly one separator.
    QString f = QDir::toNativeSeparators(folder);
    if (!f.endsWith(QDir::separator()))
        f += QDir::separator();
    return f;
}

// QFileInfo resolves a relative programFile against the current folder before the separator is
// added.
QString programFolder(const QString& programFile)
{
    return withSeparator(QFileInfo(programFile).absolutePath());
}

QString userFilesSubfolder(const QString& base)
{
    const QChar sep = QDir::separator();
    // Each appended name is followed by a separator, so the result ends with exactly one, like
    // withSeparator's.
    return withSeparator(base) + QStringLiteral("Norvane") + sep + QStringLiteral("Tapewright") + sep;
}

// The key of the installation's user files path for [shortVersion]: a group named
// after the version, or the installation's own level when there is no version.
QString userFilesPathKey(const QString& shortVersion)
{
    // For example "1.0" gives "1.0/UserFilesPath", while an empty version gives the top-level
    // "UserFilesPath".
    return shortVersion.isEmpty() ? QStringLiteral("UserFilesPath")
                                  : shortVersion + QStringLiteral("/UserFilesPath");
}

// The one copy applicationData returns; an empty UserFilesFolder means set-up has not run yet.
AppData gAppData;

} // namespace

QString TEPInfoExe::resolvedFileName() const
{
    if (ExeName.isEmpty())
        return {};
    if (hasFolderPart(ExeName)) {
        const QFileInfo info(ExeName);
        return info.isFile() ? info.absoluteFilePath() : QString();
    }
    // applicationDirPath needs a QCoreApplication, so without one the own-folder step is skipped
    // and only PATH is searched.
    if (QCoreApplication::instance()) {
        const QFileInfo own(QDir(QCoreApplication::applicationDirPath()).filePath(ExeName));
        if (own.isFile())
            return own.absoluteFilePath();
    }
    const QString onPath = QStandardPaths::findExecutable(ExeName);
    return onPath.isEmpty() ? QString() : QFileInfo(onPath).absoluteFilePath();
}

bool TEPInfoExe::Execute()
{
    const QString path = resolvedFileName();
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    std::optional<QList<VersionStringTable>> tables;
    // An empty file is neither mapped nor read, so tables stays unset and Execute returns false
    // with every value untouched.
    if (file.size() > 0) {
        // Mapping avoids reading the whole program into memory; if map fails, readAll supplies the
        // same bytes instead, and the mapping is released as soon as FindVersionBlock returns.
        if (const uchar* bytes = file.map(0, file.size())) {
            tables = FindVersionBlock(QByteArrayView(bytes, file.size()));
            file.unmap(const_cast<uchar*>(bytes));
        } else {
            tables = FindVersionBlock(file.readAll());
        }
    }
    if (!tables)
        return false;

    // With the default LangId "0409" the table looked for is "040904E4", compared without regard
    // to case.
    const QString tableId = LangId + QStringLiteral("04E4");
    const VersionStringTable* table = nullptr;
    for (const VersionStringTable& t : *tables) {
        if (t.id.compare(tableId, Qt::CaseInsensitive) == 0) {
            table = &t;
            break;
        }
    }
    // A missing table or name yields empty text, so once a block exists all nine values are
    // overwritten, even when the table asked for is absent.
    auto lookup = [table](const char* name) {
        if (!table)
            return QString();
        for (const auto& [key, value] : table->entries) {
            if (key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return value;
        }
        return QString();
    };
    mCompanyName = lookup("CompanyName");
    mFileDescription = lookup("FileDescription");
    mFileVersion = lookup("FileVersion");
    mInternalName = lookup("InternalName");
    mLegalCopyright = lookup("LegalCopyright");
    mLegalTradeMarks = lookup("LegalTradeMarks");
    mProductName = lookup("ProductName");
    mComments = lookup("Comments");
    mLastCompiledTime = lookup("LastCompiledTime");
    return true;
}

QString DefaultTrademarkLine()
{
    return QStringLiteral("Tapewright is a trademark of Norvane Software.");
}

InstallationReader systemInstallationReader()
{
    // Each call opens the settings and reads one key; toString turns a missing key into empty
    // text.
    return [](const QString& key) {
#if defined(Q_OS_WIN)
        // The installer is a 32-bit program: its values live in the 32-bit view.
        QSettings settings(QStringLiteral("HKEY_LOCAL_MACHINE\\Software\\Norvane Software\\Tapewright"),
                           QSettings::Registry32Format);
#else
        QSettings settings(QSettings::NativeFormat, QSettings::SystemScope,
                           QStringLiteral("Norvane Software"), QStringLiteral("Tapewright"));
#endif
        return settings.value(key).toString();
    };
}

static std::optional<QString> platformSharedDocumentsFolder()
{
#if defined(Q_OS_WIN)
    PWSTR path = nullptr;
    std::optional<QString> folder;
    // CoTaskMemFree accepts null, so the buffer is released whether or not the shell call
    // succeeded.
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_PublicDocuments, 0, nullptr, &path)) && path)
        folder = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return folder;
#else
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Off Windows the user's writable documents location serves instead, and an empty location
    // counts as none.
    if (documents.isEmpty())
        return std::nullopt;
    return documents;
#endif
}

AppDataInputs platformAppDataInputs()
{
    AppDataInputs inputs;
    inputs.programFile = QCoreApplication::applicationFilePath();
    inputs.sharedDocumentsFolder = platformSharedDocumentsFolder();
    inputs.installation = systemInstallationReader();
    const QString programName = QFileInfo(inputs.programFile).fileName();
    // Only the bare file name is passed, so Execute searches the application folder, then PATH;
    // its false result is ignored and the defaults below apply.
    inputs.readVersion = [programName](TEPInfoExe& info) {
        info.ExeName = programName;
        info.Execute();
    };
    return inputs;
}

AppData computeApplicationData(const AppDataInputs& inputs)
{
    TEPInfoExe info;
    if (inputs.readVersion)
        inputs.readVersion(info);

    AppData data;
    data.FileVersion = info.FileVersion();
    // Each empty value from the block falls back to a fixed default text.
    data.TrademarkLine = info.LegalTradeMarks().isEmpty() ? DefaultTrademarkLine() : info.LegalTradeMarks();
    data.ProductName = info.ProductName().isEmpty() ? QStringLiteral("Tapewright") : info.ProductName();
    data.CompanyName = info.CompanyName().isEmpty() ? QStringLiteral("Norvane Software") : info.CompanyName();
    data.ShortVersion = data.FileVersion.left(3);

    const QString ownFolder = programFolder(inputs.programFile);
    QString folder;
    // A shared documents folder wins outright and the installation's settings are then never read;
    // otherwise the installed path's subfolder is used, or the program's folder when the settings
    // hold no path.
    if (inputs.sharedDocumentsFolder && !inputs.sharedDocumentsFolder->isEmpty()) {
        folder = userFilesSubfolder(*inputs.sharedDocumentsFolder);
    } else {
        const QString installed =
            inputs.installation ? inputs.installation(userFilesPathKey(data.ShortVersion)) : QString();
        folder = installed.isEmpty() ? ownFolder : userFilesSubfolder(installed);
    }
    // The folder is only ever found, never made.
    if (!QFileInfo(folder).isDir())
        folder = ownFolder;
    data.UserFilesFolder = folder;
    return data;
}

void setUpApplicationData()
{
    // computeApplicationData always returns a folder ending with a separator, so after the first
    // call every later call of either overload returns here.
    if (!gAppData.UserFilesFolder.isEmpty())
        return;
    gAppData = computeApplicationData(platformAppDataInputs());
}

void setUpApplicationData(const AppDataInputs& inputs)
{
    if (!gAppData.UserFilesFolder.isEmpty())
        return;
    gAppData = computeApplicationData(inputs);
}

const AppData& applicationData()
{
    // The reference stays valid for the program's life and shows empty values before set-up.
    return gAppData;
}

QString installationUserFilesPath(const InstallationReader& installation)
{
    if (!installation)
        return {};
    // Without a version the value is looked for at the installation's own level, as
    // the key named by an empty version is the installation's key itself.
    return installation(userFilesPathKey(installation(QStringLiteral("Version"))));
}

QString installationUserFilesPath()
{
    return installationUserFilesPath(systemInstallationReader());
}

QString helpFilePath()
{
    // Plain joining relies on UserFilesFolder ending with a separator; before set-up the result is
    // the bare file name.
    return gAppData.UserFilesFolder + QStringLiteral("Tapewright.chm");
}

} // namespace tw::app
