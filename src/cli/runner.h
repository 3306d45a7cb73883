// The headless runner behind tapewright-run, callable in-process by the tests.
#pragma once

#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>

namespace tw {
class WarningLog;
}

namespace tw::cli {

// ExitStopped: the script called Stop and the answer was abort (--on-stop abort).
// ExitOutputError: the run itself went well but --out, --print or standard output could
// not be written.
enum ExitStatus {
    ExitOk = 0,
    ExitCompileError = 1,
    ExitRuntimeError = 2,
    ExitStopped = 3,
    ExitUsage = 64,
    ExitOutputError = 74
};

struct RunOptions {
    QString ncFile;                 // --nc
    std::optional<std::pair<int, int>> select;   // --select A:B
    std::optional<int> gotoLine;    // --goto N
    QString outFile;                // --out (empty: none; "-": standard output)
    QString printFile;              // --print
    QString userFiles;              // --user-files
    bool optionExplicit = false;    // --option-explicit
    bool abortOnStop = true;        // --on-stop abort|ignore
    QString compileOnly;            // --compile-only FILE.pcu
    bool strict = false;            // --strict: any warning fails the run
    bool quietWarnings = false;     // --quiet-warnings
    std::optional<size_t> maxMemory;  // --max-memory SIZE (bytes); unset: the machine's default
    QString plotFile;               // --plot FILE.svg|FILE.png
    bool plotImpliedDecimals = false;  // --plot-numbers implied (default whole)
    bool progress = false;          // --progress
    QString mainFile;
    QStringList unitFiles;
};

// Parses the command line (without the program name). On failure returns nullopt and
// puts the reason in [error].
std::optional<RunOptions> parseArguments(const QStringList& args, QString& error);

// The usage text printed for bad usage and --help.
QString usageText();

// Parses [args], runs, and returns the exit status. Messages go to standard error,
// output of the script (WriteLn) to standard output. A run that ended with a run-time
// error or was stopped writes no --out: the program buffer is left half converted.
// The print buffer still goes to --print, for diagnosis. The caller should ignore
// SIGPIPE, so that a standard output whose reader has gone is reported (exit 74)
// rather than ending the process.
int runMain(const QStringList& args);

// Whether the command line asks for a picture that needs a QGuiApplication (a PNG
// --plot): main() makes one then, on the offscreen platform unless one is named.
bool needsGuiApplication(const QStringList& args);

// Runs with parsed options.
int run(const RunOptions& options);

// The warnings of a run as standard error shows them: "FILE:LINE: warning: TEXT" in
// line order, at most [perKind] of each kind, then a line for each kind with more.
// [ncFile] names the NC program; a warning on a text from no known line has no LINE.
QStringList warningLines(const QString& ncFile, const WarningLog& log, int perKind = 20);

} // namespace tw::cli
