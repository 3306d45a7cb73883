/*
 * Implements the headless runner: runMain answers --help and --version, parseArguments turns the
 * command line into RunOptions, and run does the rest in a fixed order. run reads the source units
 * (or takes a compiled .pcu), loads the NC program into a LineStore under the memory budget, and
 * installs a HeadlessHost as the host of the process-wide OpsModule. It then compiles or loads the
 * code, runs it, reports warnings, and writes --out, --print and --plot as the outcome allows.
 * Each return after the host is set clears it again.
 */
#include "cli/runner.h"

#include "engine/engine.h"
#include "engine/unitfile.h"
#include "fileio/safefile.h"
#include "forms/formruntime.h"
#include "forms/sfmformat.h"
#include "engine/rt/memorybudget.h"
#include "engine/rt/rterror.h"
#include "motion/motionreader.h"
#include "motion/plotpicture.h"
#include "nc/bufferops.h"
#include "nc/linestore.h"
#include "nc/ncfile.h"
#include "nc/ansitext.h"
#include "nc/opshost.h"
#include "nc/progress.h"
#include "nc/warninglog.h"
#include "scriptlib/tapewrightops.h"
#include "words/operror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QBuffer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace tw::cli {

namespace {

// Converts to the local 8-bit encoding and flushes at once, so each message is out before anything
// that follows it.
void printErr(const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

bool parseInt(const QString& text, int& out)
{
    // toInt writes 0 into out when it fails, so callers check the result before they use the
    // number.
    bool ok = false;
    out = text.toInt(&ok);
    return ok;
}

// The user files folder when --user-files is not given: the shared documents folder's
// Norvane/Tapewright/ when it exists, else the folder of the program file. The folder
// is never created here.
QString defaultUserFilesFolder()
{
    // An empty result means the platform has no documents location, and the program's folder is
    // used instead.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!docs.isEmpty()) {
        const QString folder = QDir(docs).filePath(QStringLiteral("Norvane/Tapewright/"));
        // Only a folder that already exists is taken.
        if (QFileInfo(folder).isDir())
            return QDir::toNativeSeparators(folder);
    }
    QString own = QCoreApplication::applicationDirPath();
    // The trailing separator gives the same form as the documents path, whose literal ends in a
    // slash.
    if (!own.endsWith(u'/'))
        own += u'/';
    return QDir::toNativeSeparators(own);
}

// The error for standard output that could not be written.
OpError stdoutError(int errorNumber)
{
    return OpError(QStringLiteral("Cannot write standard output. %1").arg(fileio::SystemErrorText(errorNumber)));
}

// Writes [bytes] to standard output after what the script wrote there. Throws OpError
// when they cannot all be written (a full disk, a reader that has gone).
void writeStdout(const QByteArray& bytes)
{
    // errno is cleared first, so a flush that fails without setting it is reported as EIO rather
    // than with an old number.
    errno = 0;
    // The script's buffered stdio output goes out first, and the bytes then go straight to the
    // descriptor; without this flush they could overtake what the script wrote.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw stdoutError(errno ? errno : EIO);
    // A nonzero return from WriteAll is taken as the error number.
    if (const int error = fileio::WriteAll(STDOUT_FILENO, bytes))
        throw stdoutError(error);
}

// --progress: each task as lines "progress: TASK: N%" at every tenth of it, then
// "progress: TASK: done". A task shows once it has run for the delay (none for
// loading and saving; half a second for range operations during the run, so that a
// script of many short ones stays quiet).
class StderrProgress : public Progress {
public:
    void setDelay(int milliseconds) { mDelay = milliseconds; }

protected:
    // The second argument is not used; each start resets the clock and the shown tenth, so one
    // instance follows one task at a time.
    void started(const QString& task, bool) override
    {
        mTask = task;
        mClock.start();
        mShownTenth = -1;
    }
    bool reached(double fraction) override
    {
        // Nothing is printed until the delay has passed; once a line has been printed, the delay
        // no longer holds back later tenths. The result is true in every case.
        if (mShownTenth < 0 && mClock.elapsed() < mDelay)
            return true;
        // The clamp to 0..9 leaves 100% to the done line. For example, a fraction of 0.37 gives
        // tenth 3, printed as 30%, and a fraction of 1.0 gives 90%.
        const int tenth = std::clamp(int(fraction * 10), 0, 9);
        if (tenth > mShownTenth) {
            // A line for each tenth reached; a long step may pass over one.
            mShownTenth = tenth;
            printErr(QStringLiteral("progress: %1: %2%").arg(mTask).arg(tenth * 10));
        }
        return true;
    }
    void finished() override
    {
        // done is printed for a task that showed any percentage, and also with no delay (loading
        // and saving), even when no reached call came.
        if (mShownTenth >= 0 || mDelay == 0)
            printErr(QStringLiteral("progress: %1: done").arg(mTask));
    }

private:
    QString mTask;
    QElapsedTimer mClock;
    int mDelay = 0;
    // -1 means that nothing has been printed for the current task yet.
    int mShownTenth = -1;
};

} // namespace

QString usageText()
{
    return QStringLiteral(
        "usage: tapewright-run [options] MAIN [UNIT ...]\n"
        "Runs the script project whose main unit is MAIN (.psc, .bsc or compiled .pcu);\n"
        "further units are available to `uses`.\n"
        "  --nc FILE                load FILE into the NC program buffer first\n"
        "  --select A:B             select lines A to B (1-based) before the run\n"
        "  --goto N                 place the caret on line N before the run\n"
        "  --out FILE               write the NC program after the run (- for standard output)\n"
        "  --print FILE             write the print buffer after the run (- for standard output)\n"
        "  --user-files DIR         the user files folder\n"
        "  --option-explicit        undeclared names are compile errors\n"
        "  --on-stop abort|ignore   the answer to Stop (default abort)\n"
        "  --compile-only FILE.pcu  compile the project and save the compiled code\n"
        "  --strict                 any warning fails the run (exit 2, --out not written)\n"
        "  --quiet-warnings         do not print the warnings (FILE:LINE: warning: TEXT)\n"
        "  --max-memory SIZE        the memory the run may use (512M, 2G; default: half\n"
        "                           of the machine's); past it the script gets the\n"
        "                           run-time error \"Out of memory\"\n"
        "  --plot FILE.svg|FILE.png\n"
        "                           draw the toolpath after the run, the one before it\n"
        "                           in grey\n"
        "  --plot-numbers whole|implied\n"
        "                           how --plot reads a dimension without a point: X10\n"
        "                           is 10 (whole, the default) or 0.010 mm / 0.0010 in\n"
        "  --progress               report the progress of loading and saving the NC\n"
        "                           program, and of range operations that take longer\n"
        "                           than half a second, on standard error (progress:\n"
        "                           TASK: N%, then progress: TASK: done)\n"
        "  --help                   print this text and exit\n"
        "  --version                print the version and exit\n"
        "After a run-time error or a stop, --out and --plot are not written; --print is.\n"
        "Exit status: 0 clean run, 1 compile error, 2 run-time error, 3 stopped (Stop\n"
        "answered with abort), 64 bad usage, 74 the output files could not be written.");
}

// Options and positional arguments may come in any order: the first non-option is the main unit
// and the rest are units. A repeated option replaces the earlier value, and a lone "-" is a file
// name.
std::optional<RunOptions> parseArguments(const QStringList& args, QString& error)
{
    RunOptions o;
    bool sawMain = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        // Takes the next argument as the value even when it starts with a dash, so "--nc --out"
        // loads a file named --out. It advances i so that the loop skips the value.
        auto value = [&](QString& out) -> bool {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("option %1 needs a value").arg(a);
                return false;
            }
            out = args.at(++i);
            return true;
        };
        if (a == u"--nc") {
            if (!value(o.ncFile)) return std::nullopt;
        } else if (a == u"--select") {
            QString v;
            if (!value(v)) return std::nullopt;
            // Exactly one colon is wanted. "3:7" gives from 3 and to 7, while "3" or "3:7:9" is
            // refused.
            const QStringList parts = v.split(u':');
            int from = 0, to = 0;
            if (parts.size() != 2 || !parseInt(parts[0], from) || !parseInt(parts[1], to)) {
                error = QStringLiteral("--select wants A:B with two line numbers, not '%1'").arg(v);
                return std::nullopt;
            }
            o.select = std::make_pair(from, to);
        } else if (a == u"--goto") {
            QString v;
            int n = 0;
            if (!value(v)) return std::nullopt;
            if (!parseInt(v, n)) {
                error = QStringLiteral("--goto wants a line number, not '%1'").arg(v);
                return std::nullopt;
            }
            o.gotoLine = n;
        } else if (a == u"--out") {
            if (!value(o.outFile)) return std::nullopt;
        } else if (a == u"--print") {
            if (!value(o.printFile)) return std::nullopt;
        } else if (a == u"--user-files") {
            if (!value(o.userFiles)) return std::nullopt;
        } else if (a == u"--option-explicit") {
            o.optionExplicit = true;
        } else if (a == u"--on-stop") {
            QString v;
            if (!value(v)) return std::nullopt;
            if (v == u"abort") o.abortOnStop = true;
            else if (v == u"ignore") o.abortOnStop = false;
            else {
                error = QStringLiteral("--on-stop wants abort or ignore, not '%1'").arg(v);
                return std::nullopt;
            }
        } else if (a == u"--progress") {
            o.progress = true;
        } else if (a == u"--strict") {
            o.strict = true;
        } else if (a == u"--quiet-warnings") {
            o.quietWarnings = true;
        } else if (a == u"--compile-only") {
            if (!value(o.compileOnly)) return std::nullopt;
        } else if (a == u"--max-memory") {
            QString v;
            size_t bytes = 0;
            if (!value(v)) return std::nullopt;
            if (!rt::memory::parseSize(v, bytes)) {
                error = QStringLiteral("--max-memory wants a size such as 512M or 2G, not '%1'").arg(v);
                return std::nullopt;
            }
            o.maxMemory = bytes;
        } else if (a == u"--plot") {
            if (!value(o.plotFile)) return std::nullopt;
            // The suffix is compared without regard to case, so plot.PNG is accepted; writePlot
            // picks the format from the same suffix.
            const QString suffix = QFileInfo(o.plotFile).suffix().toLower();
            if (suffix != u"svg" && suffix != u"png") {
                error = QStringLiteral("--plot wants a file ending in .svg or .png, not '%1'").arg(o.plotFile);
                return std::nullopt;
            }
        } else if (a == u"--plot-numbers") {
            QString v;
            if (!value(v)) return std::nullopt;
            if (v == u"whole") o.plotImpliedDecimals = false;
            else if (v == u"implied") o.plotImpliedDecimals = true;
            else {
                error = QStringLiteral("--plot-numbers wants whole or implied, not '%1'").arg(v);
                return std::nullopt;
            }
        } else if (a == u"--") {
            // After -- every argument is positional, so a unit whose name starts with a dash can
            // still be given.
            for (++i; i < args.size(); ++i) {
                if (!sawMain) { o.mainFile = args.at(i); sawMain = true; }
                else o.unitFiles.append(args.at(i));
            }
        } else if (a.startsWith(u'-') && a.size() > 1) {
            error = QStringLiteral("unknown option %1").arg(a);
            return std::nullopt;
        } else if (!sawMain) {
            o.mainFile = a;
            sawMain = true;
        } else {
            o.unitFiles.append(a);
        }
    }
    if (!sawMain) {
        error = QStringLiteral("no main unit given");
        return std::nullopt;
    }
    // An empty value, as in --out "", leaves outFile empty just as no --out does; looking for the
    // option itself tells the two cases apart.
    if (o.outFile.isEmpty() && args.contains(QStringLiteral("--out"))) {
        error = QStringLiteral("--out needs a file name");
        return std::nullopt;
    }
    return o;
}

// The lines of the NC program buffer.
static QStringList bufferLines(const NcBuffer& buffer)
{
    // Copies every line by index; reserving first avoids regrowth for a long program.
    QStringList lines;
    lines.reserve(buffer.lineCount());
    for (int i = 0; i < buffer.lineCount(); ++i)
        lines.append(buffer.lineText(i));
    return lines;
}

// The size of the pictures --plot writes, in pixels.
constexpr int kPlotWidth = 1200;
constexpr int kPlotHeight = 900;

// Writes the --plot picture of [before] and [after]. Throws OpError when the file
// cannot be written.
static void writePlot(const RunOptions& o, const QStringList& before, const QStringList& after)
{
    // Both versions are read with the same options, so a number without a point means the same
    // thing in the grey path and in the new one.
    motion::ReaderOptions reading;
    if (o.plotImpliedDecimals)
        reading.numbersWithoutPoint = motion::NumbersWithoutPoint::ImpliedDecimals;
    const motion::Toolpath beforePath = motion::readToolpath(before, reading);
    const motion::Toolpath afterPath = motion::readToolpath(after, reading);
    motion::PlotPicture picture;
    // The picture holds pointers to the two paths, which live on this frame until the bytes are
    // made.
    picture.after = &afterPath;
    picture.before = &beforePath;
    // For example, --nc part.nc with main unit conv.psc gives the title "part.nc after conv.psc".
    const QString program = o.ncFile.isEmpty() ? QStringLiteral("(no NC file)") : QFileInfo(o.ncFile).fileName();
    const QString title = QStringLiteral("%1 after %2").arg(program, QFileInfo(o.mainFile).fileName());
    const QSize size(kPlotWidth, kPlotHeight);
    QByteArray bytes;
    if (QFileInfo(o.plotFile).suffix().compare(u"svg", Qt::CaseInsensitive) == 0) {
        bytes = motion::svgDocument(picture, size, title).toUtf8();
    } else {
        // Under a plain QCoreApplication a PNG cannot be drawn, so the OpError is thrown before
        // any drawing is tried.
        if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            throw OpError(QStringLiteral("Cannot draw \"%1\": a PNG picture needs the program's GUI libraries").arg(o.plotFile));
        // The image is encoded into memory, so the PNG is written by the same SaveFileBytes call
        // as the SVG text.
        QBuffer device(&bytes);
        device.open(QIODevice::WriteOnly);
        if (!motion::renderImage(picture, size, title).save(&device, "PNG"))
            throw OpError(QStringLiteral("Cannot make the picture for \"%1\"").arg(o.plotFile));
    }
    SaveFileBytes(o.plotFile, bytes);
}

bool needsGuiApplication(const QStringList& args)
{
    // The last --plot counts, as the option parser takes it.
    const qsizetype at = args.lastIndexOf(QStringLiteral("--plot"));
    // No value after --plot, or a value not ending in .png in any case, needs no GUI; "--plot
    // a.PNG" gives true.
    return at >= 0 && at + 1 < args.size() && args.at(at + 1).endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
}

// Writes --out (when [writeOut]) and --print. Returns false (after reporting) when a
// file could not be written.
static bool writeOutputs(const RunOptions& o, bool writeOut, LineStore& buffer, HeadlessHost& host)
{
    // The two outputs sit in separate try blocks, so a failed --out still lets --print be written,
    // and each failure is reported.
    bool ok = true;
    try {
        if (!o.outFile.isEmpty() && writeOut) {
            if (o.outFile == u"-") {
                QByteArray bytes;
                {
                    // The inner scope ends the progress task as soon as the bytes are built,
                    // before writing to standard output starts.
                    const ProgressTask task(buffer.progress(), QStringLiteral("Writing standard output"));
                    bytes = TrimmedNcFileBytes(buffer);
                }
                writeStdout(bytes);
            } else
                SaveNcFile(buffer, o.outFile);
        }
    } catch (const OpError& e) {
        printErr(QStringLiteral("tapewright-run: error: %1").arg(e.message()));
        ok = false;
    }
    try {
        if (!o.printFile.isEmpty()) {
            const QStringList& lines = host.printBuffer().lines();
            if (o.printFile == u"-")
                writeStdout(ToAnsiLines(lines));
            else
                SaveAnsiLines(o.printFile, lines);
        }
    } catch (const OpError& e) {
        printErr(QStringLiteral("tapewright-run: error: %1").arg(e.message()));
        ok = false;
    }
    return ok;
}

// Usage problems are found before anything is loaded. ExitUsage covers a bad unit name, a missing
// .pcu and an NC file that cannot be loaded, while ExitCompileError covers an unreadable form or a
// script that does not compile.
int run(const RunOptions& o)
{
    // Which file each unit came from, to name it in messages.
    struct UnitFile {
        QString path;
        script::SourceUnit unit;
    };
    std::vector<UnitFile> files;
    // A compiled main unit holds the whole project.
    const bool compiled = QFileInfo(o.mainFile).suffix().compare(u"pcu", Qt::CaseInsensitive) == 0;
    if (compiled && !o.unitFiles.isEmpty()) {
        printErr(QStringLiteral("tapewright-run: %1 is compiled code and holds the whole project; give no further units")
                     .arg(o.mainFile));
        return ExitUsage;
    }
    if (compiled && !o.compileOnly.isEmpty()) {
        printErr(QStringLiteral("tapewright-run: --compile-only needs script sources, not %1").arg(o.mainFile));
        return ExitUsage;
    }
    // A compiled main unit is not opened in the loop below, so its existence is checked here.
    if (compiled && !QFileInfo(o.mainFile).isFile()) {
        printErr(QStringLiteral("tapewright-run: Cannot open file \"%1\". No such file").arg(o.mainFile));
        return ExitUsage;
    }
    // The main unit comes first in files, followed by the units in command-line order; for a
    // compiled main unit nothing is read here.
    const QStringList paths = compiled ? QStringList() : QStringList{o.mainFile} + o.unitFiles;
    for (const QString& path : paths) {
        UnitFile f;
        f.path = path;
        // The unit name is the file name up to its last dot: "lib/conv.part.psc" gives
        // "conv.part".
        f.unit.name = QFileInfo(path).completeBaseName();
        const auto language = script::languageForUnitFile(path);
        if (!language) {
            printErr(QStringLiteral("tapewright-run: %1: a unit must be a .psc or .bsc file (or a compiled .pcu main unit)").arg(path));
            return ExitUsage;
        }
        f.unit.language = *language;
        script::UnitText text;
        QString error;
        if (!script::readUnitFile(path, text, error)) {
            printErr(QStringLiteral("tapewright-run: %1").arg(error));
            return ExitUsage;
        }
        f.unit.text = std::move(text.text);
        // A form unit's design sits beside it, with the same base name.
        const QFileInfo info(path);
        // For example, "work/conv.psc" has its design in "work/conv.sfm".
        const QString formPath = info.dir().filePath(info.completeBaseName() + QStringLiteral(".sfm"));
        if (QFileInfo(formPath).isFile()) {
            forms::SfmReadResult form = forms::readSfmFile(formPath);
            if (!form.form) {
                printErr(QStringLiteral("tapewright-run: error: %1").arg(form.error.text()));
                // A design that exists but cannot be read counts as a compile error, not as bad
                // usage.
                return ExitCompileError;
            }
            forms::attachDesign(f.unit, *form.form);
        }
        files.push_back(std::move(f));
    }
    // Maps a unit name from a diagnostic back to the path that was given, ignoring case; a name
    // not among the files is shown as it stands.
    auto pathOfUnit = [&](const QString& unitName) {
        for (const UnitFile& f : files)
            if (f.unit.name.compare(unitName, Qt::CaseInsensitive) == 0)
                return f.path;
        return unitName;
    };

    // The NC program buffer and the host of the operations.
    LineStore buffer;
    StderrProgress progress;
    // Only with --progress is the reporter attached to the buffer.
    if (o.progress)
        buffer.setProgress(&progress);
    HeadlessHost host(&buffer);
    host.setUserFilesFolder(o.userFiles.isEmpty() ? defaultUserFilesFolder() : o.userFiles);
    host.setStopAnswer(o.abortOnStop ? StopAnswer::Abort : StopAnswer::Ignore);
    bool stopped = false;
    // Every Stop is printed. stopped turns true only when the answer is abort and never turns
    // back, so one aborted Stop leads to ExitStopped unless a run-time error outranks it.
    host.setStopSink([&](const QString& message) {
        printErr(QStringLiteral("stop: %1").arg(message));
        stopped = stopped || o.abortOnStop;
    });
    // Without --max-memory the budget keeps its default.
    if (o.maxMemory)
        rt::memory::setLimit(*o.maxMemory);
    try {
        if (!o.ncFile.isEmpty()) {
            // The program takes at least its own size in memory; one larger than the
            // budget is refused before reading it.
            const size_t fileSize = size_t(std::max<qint64>(0, QFileInfo(o.ncFile).size()));
            rt::memory::charge(fileSize);
            LoadFile(buffer, o.ncFile);
        }
        // The order is fixed: load first, then goto, then select.
        if (o.gotoLine)
            GotoLine(buffer, *o.gotoLine);
        if (o.select)
            SelectLines(buffer, o.select->first, o.select->second);
    } catch (const OpError& e) {
        printErr(QStringLiteral("tapewright-run: %1").arg(e.message()));
        return ExitUsage;
    } catch (const rt::RtError&) {
        printErr(QStringLiteral("tapewright-run: %1: Out of memory: the program does not fit the memory budget of %2 "
                                "(--max-memory)")
                     .arg(o.ncFile, rt::memory::formatSize(rt::memory::limit())));
        return ExitUsage;
    } catch (const std::bad_alloc&) {
        // The lines loaded so far are dropped to give memory back before the message is formatted.
        buffer.replaceAllLines({});
        printErr(QStringLiteral("tapewright-run: %1: Out of memory: the program does not fit in memory").arg(o.ncFile));
        return ExitUsage;
    }

    // The program as it was before the run, for the grey path of --plot.
    const QStringList linesBefore = o.plotFile.isEmpty() ? QStringList() : bufferLines(buffer);

    // The operation and form libraries are registered, and the host is set, before the engine is
    // made.
    RegisterTapewrightOps();
    forms::RegisterFormsLibrary();
    // OpsModule outlives this call, so every later return clears the host; otherwise the module
    // would keep pointing at this local object.
    OpsModule::instance().setHost(&host);
    script::Engine engine;
    // The engine's own host writes WriteLn to standard output and answers every
    // question with its default.
    engine.setOptionExplicit(o.optionExplicit);
    // A debug reset from a script asks the local engine to halt; the engine outlives the run that
    // calls this.
    host.setDebugResetHandler([&engine] { engine.requestHalt(); });

    if (compiled) {
        QString error;
        if (!engine.LoadCodeFromFile(o.mainFile, &error)) {
            printErr(QStringLiteral("%1: error: %2").arg(o.mainFile, error));
            OpsModule::instance().setHost(nullptr);
            return ExitCompileError;
        }
    } else {
        std::vector<script::SourceUnit> units;
        for (const UnitFile& f : files)
            units.push_back(f.unit);
        // Each compile error is printed as PATH:LINE:COLUMN, for example "work/conv.psc:12:5:
        // error: ...".
        if (!engine.compile(units, 0)) {
            for (const script::Diagnostic& d : engine.compileErrors())
                printErr(QStringLiteral("%1:%2:%3: error: %4").arg(pathOfUnit(d.unitName)).arg(d.line).arg(d.column).arg(d.message));
            OpsModule::instance().setHost(nullptr);
            return ExitCompileError;
        }
    }
    // --compile-only stops after compiling: nothing runs, and only the .pcu is written; a failed
    // save gives exit 74.
    if (!o.compileOnly.isEmpty()) {
        QString error;
        const bool saved = engine.SaveCodeToFile(o.compileOnly, &error);
        if (!saved)
            printErr(QStringLiteral("tapewright-run: %1").arg(error));
        OpsModule::instance().setHost(nullptr);
        return saved ? ExitOk : ExitOutputError;
    }

    // Warnings left in the shared module by earlier use are cleared, so only this run's warnings
    // are counted.
    OpsModule::instance().warnings().clear();
    int status = ExitOk;
    // Range operations wait half a second only while the script runs; loading before the run and
    // saving after it report at once.
    progress.setDelay(500);
    const bool ran = engine.run();
    progress.setDelay(0);
    // A run-time error outranks a Stop. Its message names the unit's file when the name is known,
    // and it is left out when the engine kept no error.
    if (!ran) {
        const auto& failure = engine.lastError();
        if (failure)
            printErr(QStringLiteral("%1:%2: runtime error: %3").arg(pathOfUnit(failure->unitName)).arg(failure->line).arg(failure->message));
        status = ExitRuntimeError;
    } else if (stopped) {
        status = ExitStopped;
    }
    // Where the operations probably did not do what a control would. With --strict
    // any of them fails the run, and the NC program is not written.
    const WarningLog& warnings = OpsModule::instance().warnings();
    // --quiet-warnings hides the lines, but --strict still counts the warnings.
    if (!o.quietWarnings) {
        for (const QString& line : warningLines(o.ncFile, warnings))
            printErr(line);
    }
    RunOptions written = o;
    // Under --strict, warnings turn a clean run into exit 2 and keep the status of a run that
    // failed or stopped. Only the copy's outFile is cleared, so the message below still names it
    // and the "did not finish" message is not printed for it again.
    if (o.strict && warnings.count() > 0) {
        printErr(QStringLiteral("tapewright-run: error: %1 warning(s) with --strict%2")
                     .arg(warnings.count())
                     .arg(o.outFile.isEmpty() ? QString() : QStringLiteral("; %1 not written").arg(o.outFile)));
        written.outFile.clear();
        if (status == ExitOk)
            status = ExitRuntimeError;
    }
    // A run that did not finish leaves the program half converted: it is not written,
    // least of all over its own input.
    const bool finished = status == ExitOk;
    if (!finished && !written.outFile.isEmpty())
        printErr(QStringLiteral("tapewright-run: %1 not written: the run did not finish")
                     .arg(o.outFile == u"-" ? QStringLiteral("standard output") : o.outFile));
    // writeOutputs reports its own errors; exit 74 replaces only a clean status, so the status of
    // an earlier failure is kept.
    if (!writeOutputs(written, finished, buffer, host) && status == ExitOk)
        status = ExitOutputError;
    if (!o.plotFile.isEmpty()) {
        // The picture is drawn only after a finished run, like --out.
        if (!finished) {
            printErr(QStringLiteral("tapewright-run: %1 not written: the run did not finish").arg(o.plotFile));
        } else {
            try {
                writePlot(o, linesBefore, bufferLines(buffer));
            } catch (const OpError& e) {
                printErr(QStringLiteral("tapewright-run: error: %1").arg(e.message()));
                // finished is true here, so the status was clean or already 74.
                status = ExitOutputError;
            }
        }
    }
    // What the script wrote to standard output (WriteLn) must have arrived as well.
    errno = 0;
    // This check counts only when nothing else has failed, so the status of an earlier failure is
    // kept.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && status == ExitOk) {
        // An earlier failed write set the error flag; its errno is gone by now.
        printErr(QStringLiteral("tapewright-run: error: %1").arg(stdoutError(errno ? errno : EIO).message()));
        status = ExitOutputError;
    }
    OpsModule::instance().setHost(nullptr);
    return status;
}

QStringList warningLines(const QString& ncFile, const WarningLog& log, int perKind)
{
    // The list holds pointers into the log, not copies. stable_sort keeps the log's own order
    // among warnings with the same line and kind.
    QList<const NcWarning*> sorted;
    for (const NcWarning& w : log.entries())
        sorted.append(&w);
    std::stable_sort(sorted.begin(), sorted.end(), [](const NcWarning* a, const NcWarning* b) {
        return a->line != b->line ? a->line < b->line : a->kind < b->kind;
    });
    // Without --nc the runner's name is used as the prefix.
    const QString file = ncFile.isEmpty() ? QStringLiteral("tapewright-run") : ncFile;
    QStringList lines;
    std::array<int, kWarningKindCount> shown{};
    for (const NcWarning* w : sorted) {
        // shown counts every warning of a kind, printed or not, so after the loop it holds each
        // kind's total. For example, with perKind 20 and 23 warnings of one kind, 20 are printed
        // and the summary says 3 more (23 in all).
        if (shown[size_t(w->kind)]++ >= perKind)
            continue;
        // A line of 0 or less marks a text that came from no line of the program.
        if (w->line > 0)
            lines << QStringLiteral("%1:%2: warning: %3").arg(file).arg(w->line).arg(w->text());
        else
            lines << QStringLiteral("%1: warning: %2 (in a text from no line of the program)").arg(file, w->text());
    }
    for (int k = 0; k < kWarningKindCount; ++k) {
        if (shown[size_t(k)] > perKind)
            lines << QStringLiteral("%1: warning: %2 more of \"%3\" (%4 in all)")
                         .arg(file)
                         .arg(shown[size_t(k)] - perKind)
                         .arg(WarningTitle(WarningKind(k)))
                         .arg(shown[size_t(k)]);
    }
    return lines;
}

int runMain(const QStringList& args)
{
    // --help, -h and --version are looked for anywhere before parsing, so they win over any error
    // elsewhere on the command line.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::printf("%s\n", usageText().toLocal8Bit().constData());
        return ExitOk;
    }
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("tapewright-run %s\n", TW_VERSION);
        return ExitOk;
    }
    QString error;
    const auto options = parseArguments(args, error);
    if (!options) {
        // The reason and then the whole usage text go to standard error, with exit status 64.
        printErr(QStringLiteral("tapewright-run: %1").arg(error));
        printErr(usageText());
        return ExitUsage;
    }
    return run(*options);
}

} // namespace tw::cli
