// Starting a program or opening a document on a script's behalf.
#pragma once

#include <QString>

namespace tw {

class OpsHost;

// The program that [fileName] names, as an absolute path, or an empty string when it
// names none.
//  - A name with a folder part names the file at that path (relative to the current
//    folder).
//  - A bare name names the program of that name found on the search path (PATH),
//    else the file of that name in the current folder.
// The file is a program when it is a regular file that the user may execute: on
// Windows one with the extension .exe or .com; elsewhere one with the executable
// permission. Batch files (.bat, .cmd) do not count: the command interpreter would
// parse their argument text again.
QString ProgramPath(const QString& fileName);

// Starts the program that [fileName] names with [param] as its one argument, exactly
// as given (spaces, quotes and every other character included; an empty [param] is
// one empty argument). No shell takes part. Any other name is handed to the host to
// open with the desktop's handler for its type. A failed start is not reported.
void ExecuteFile(OpsHost& host, const QString& fileName, const QString& param);

} // namespace tw
