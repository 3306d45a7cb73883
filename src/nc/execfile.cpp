#include "nc/execfile.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "nc/opshost.h"

namespace tw {

static bool HasFolderPart(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QLatin1Char(':'));
}

static bool IsProgramFile(const QFileInfo& info)
{
    if (!info.isFile())
        return false;
#if defined(Q_OS_WIN)
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("exe") || suffix == QLatin1String("com");
#else
    return info.isExecutable();
#endif
}

QString ProgramPath(const QString& fileName)
{
    if (fileName.isEmpty())
        return {};
    if (!HasFolderPart(fileName)) {
        const QString found = QStandardPaths::findExecutable(fileName);
        if (!found.isEmpty() && IsProgramFile(QFileInfo(found)))
            return QFileInfo(found).absoluteFilePath();
    }
    const QFileInfo info(fileName);
    return IsProgramFile(info) ? info.absoluteFilePath() : QString();
}

void ExecuteFile(OpsHost& host, const QString& fileName, const QString& param)
{
    const QString program = ProgramPath(fileName);
    if (!program.isEmpty()) {
        QProcess::startDetached(program, {param});
        return;
    }
    if (fileName.isEmpty())
        return;
    // An existing document goes to the opener by its absolute path, which also keeps
    // a name that starts with "-" from being read as an option; anything else (a web
    // address, for instance) goes as given.
    const QFileInfo info(fileName);
    if (info.exists())
        host.openDocument(info.absoluteFilePath());
    else if (!fileName.startsWith(QLatin1Char('-')))
        host.openDocument(fileName);
}

} // namespace tw
