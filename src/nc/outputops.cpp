#include "nc/outputops.h"

#include <QThread>

#include "nc/ansitext.h"
#include "nc/opshost.h"
#include "nc/scriptfile.h"

namespace tw {

void Print(OpsHost& host, const QString& text) { host.printBuffer().print(text); }

void ClearPrint(OpsHost& host) { host.printBuffer().clear(); }

QString SavePrintPath(const QString& fileName, const QString& userFilesFolder)
{
    const bool hasFolder = fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\'))
        || fileName.contains(QLatin1Char(':'));
    return hasFolder ? fileName : userFilesFolder + fileName;
}

void SavePrint(OpsHost& host, const QString& fileName)
{
    SaveAnsiLines(SavePrintPath(fileName, host.userFilesFolder()), host.printBuffer().lines());
}

void Note(OpsHost& host, const QString& text) { host.setStatusText(text); }

void TriggerAutoSave(OpsHost& host, const QString& fileName)
{
    host.setStatusText(QStringLiteral("AutoSave:") + fileName);
}

bool SendFile(OpsHost& host, const QString& fileName)
{
    host.setStatusText(QStringLiteral("Sent file: ") + fileName);
    return true;
}

void Stop(OpsHost& host, const QString& message)
{
    if (host.askStop(message) == StopAnswer::Abort)
        host.requestDebugReset();
}

void ScriptReset(OpsHost& host, ScriptTextFile& file)
{
    host.requestDebugReset();
    file.close();
}

void Wait(int milliseconds)
{
    // The count is not reinterpreted as unsigned: -1 would become a wait of weeks.
    if (milliseconds > 0)
        QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QString GetMachineName() { return QStringLiteral("Default"); }

void Output(const QString&) {}
void Cancel() {}
void Punch() {}
void PunchLeader(int) {}
void PunchManRead(const QString&) {}
void SendXon() {}
void SendXoff() {}

} // namespace tw
