// The output operations of the script library: the print buffer, status reports,
// stopping and waiting, and the machine-link operations, which take their arguments
// and do nothing.
#pragma once

#include <QString>

namespace tw {

class OpsHost;
class ScriptTextFile;

// Appends [text] to the print buffer, one line for each piece between CR LF pairs.
void Print(OpsHost& host, const QString& text);
// Empties the print buffer.
void ClearPrint(OpsHost& host);

// The file SavePrint writes for [fileName]: a bare name (nothing up to a last "/",
// "\" or drive ":") is put into [userFilesFolder]; any other name is used as given.
// The scripts' own file routines (TStringList.SaveToFile...) follow the same rule.
QString SavePrintPath(const QString& fileName, const QString& userFilesFolder);
// Writes the print buffer to the file SavePrintPath names, in the system ANSI code
// page, each line followed by CR LF, without a byte-order mark. The file is replaced
// only once it is complete. Throws OpError "Cannot create file "NAME". REASON"; the
// print buffer is never changed.
void SavePrint(OpsHost& host, const QString& fileName);

// Status reports.
void Note(OpsHost& host, const QString& text);
void TriggerAutoSave(OpsHost& host, const QString& fileName);
// Shows "Sent file: NAME"; no file is read or sent. Always returns true.
bool SendFile(OpsHost& host, const QString& fileName);

// Asks the user whether to abort the run; on Abort the host halts the running script.
void Stop(OpsHost& host, const QString& message);
// Halts the running script, then closes the script text file. Throws IoError 103 when
// that file is not open; the halt has been requested all the same.
void ScriptReset(OpsHost& host, ScriptTextFile& file);

// Blocks the calling thread for [milliseconds]. A count of 0 or less returns at once.
void Wait(int milliseconds);

// "Default".
QString GetMachineName();

// The machine-link operations: they take their arguments and change nothing.
void Output(const QString& text);
void Cancel();
void Punch();
void PunchLeader(int inches);
void PunchManRead(const QString& text);
void SendXon();
void SendXoff();

} // namespace tw
