/*
 * Starts a private headless LibreOffice as a child process and drives it over UNO for the Calc
 * link tests. The constructor calls start, which forks and execs soffice.bin with a fresh profile
 * folder and pipe name. It starts the office again when the office asks for that, and polls the
 * pipe until a remote Desktop can be made. If anything fails, the child is killed and the files
 * removed before the exception is rethrown. Uno holds the local context, the desktop and the
 * current document, and caches sheet references that closeDocument clears. The destructor asks the
 * office to terminate, waits up to five seconds, kills it, disposes UNO and removes the profile,
 * pipe and recorded socket files.
 */
#include "calc_office.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/bootstrap.hxx>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;

namespace tw::testing {

namespace {

// Both types store 16-bit UTF-16 code units, so the units are copied as they are and surrogate
// pairs pass through unchanged.
rtl::OUString ou(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}

// The same copy of UTF-16 units as ou, in the other direction.
QString qs(const rtl::OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

// The UNO message converted to UTF-8, for the text of std::runtime_error.
std::string text(const css::uno::Exception& e)
{
    return rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr();
}

} // namespace

struct CalcOffice::Uno {
    Reference<css::uno::XComponentContext> local;
    Reference<css::frame::XDesktop2> desktop;
    Reference<css::lang::XComponent> document;

    // The sheets of the document, looked up once each.
    std::map<int, Reference<css::sheet::XSpreadsheet>> sheets;

    // The index is 0-based. operator[] inserts an empty reference before the lookup, so if the
    // lookup throws, the empty entry stays and the next call tries again.
    Reference<css::sheet::XSpreadsheet> sheet(int index)
    {
        Reference<css::sheet::XSpreadsheet>& known = sheets[index];
        if (!known.is()) {
            Reference<css::sheet::XSpreadsheetDocument> doc(document, UNO_QUERY_THROW);
            Reference<css::container::XIndexAccess> all(doc->getSheets(), UNO_QUERY_THROW);
            known.set(all->getByIndex(index), UNO_QUERY_THROW);
        }
        return known;
    }
    Reference<css::table::XCell> cell(int sheetIndex, int row, int col)
    {
        // Rows and columns from 1 become the 0-based, column-first position that getCellByPosition
        // takes: row 2, column 3 becomes (2, 1).
        return sheet(sheetIndex)->getCellByPosition(col - 1, row - 1);
    }
};

namespace {
// How long a starting office may take to answer on its pipe.
constexpr int kStartSeconds = 120;
} // namespace

// A constructor that throws never runs its destructor, so the catch cleans up here. The socket
// list is taken only after a successful start, from the running office's pid, so removeFiles can
// later delete the sockets a killed office leaves.
CalcOffice::CalcOffice() : mUno(std::make_unique<Uno>())
{
    try {
        start();
    } catch (...) {
        kill();
        releaseUno();
        removeFiles();
        throw;
    }
    mOwnSockets = socketsOf(mPid);
}

void CalcOffice::start()
{
    static int serial = 0;
    // The process id, a per-process counter and a random number together give each office its own
    // pipe name. Two offices in one program, or in test programs running side by side, therefore
    // do not share a pipe.
    const QString tag = QStringLiteral("%1_%2_%3").arg(getpid()).arg(++serial).arg(std::rand() % 100000);
    mPipe = QStringLiteral("tw_calc_test_") + tag;
    // mkdtemp replaces the XXXXXX in place, so dirTemplate then holds the path of the new folder.
    char dirTemplate[] = "/tmp/tw-calc-profile-XXXXXX";
    if (!mkdtemp(dirTemplate))
        throw std::runtime_error("cannot make a profile folder under /tmp");
    mProfile = QString::fromLocal8Bit(dirTemplate);

    const std::string office = TW_LO_PROGRAM_DIR "/soffice.bin";
    // The program is checked before forking, so a missing install gives this message instead of a
    // child that exits with 127.
    if (access(office.c_str(), X_OK) != 0)
        throw std::runtime_error("LibreOffice is not installed: " + office + " is missing (scripts/setup.sh installs it)");
    // UserInstallation points the office at the fresh profile, and --accept makes it listen on the
    // named pipe with the urp protocol.
    const std::vector<std::string> args = {
        office,
        "-env:UserInstallation=file://" + mProfile.toStdString(),
        "--headless", "--invisible", "--norestore", "--nodefault", "--nolockcheck", "--nologo",
        "--accept=pipe,name=" + mPipe.toStdString() + ";urp;",
    };
    // The parent's pid is taken before the fork, so the child can tell whether that parent has
    // already gone.
    const pid_t parent = getpid();
    auto spawn = [&] {
        const pid_t pid = fork();
        if (pid < 0)
            throw std::runtime_error("fork failed");
        if (pid == 0) {
            // The office goes when this program goes, even when it crashes.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died between fork and prctl, the death signal will never come, so the
            // child gives up. _exit skips the parent's atexit handlers and destructors in the
            // child.
            if (getppid() != parent)
                _exit(1);
            std::vector<char*> argv;
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        // Each spawn, including a restart, replaces mPid.
        mPid = pid;
    };
    spawn();

    // URE_BOOTSTRAP points the local UNO runtime at the office's fundamentalrc, which
    // defaultBootstrap_InitialComponentContext reads to find types and services.
    rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                        rtl::OUString("vnd.sun.star.pathname:" TW_LO_PROGRAM_DIR "/fundamentalrc"));
    mUno->local = cppu::defaultBootstrap_InitialComponentContext();
    Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(mUno->local);
    const rtl::OUString url = ou(QStringLiteral("uno:pipe,name=%1;urp;StarOffice.ComponentContext").arg(mPipe));
    std::string lastError = "no answer";
    int restarts = 0;
    // A first start sets up the profile and starts again; on a busy machine the two
    // together have taken a minute before the pipe answered.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStartSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // A non-zero waitpid result means the child has exited or cannot be waited on. Exit code
        // 81 spawns again at most twice, because restarts++ < 2 holds only for 0 and 1. In every
        // other case mPid becomes -1, so kill never signals a pid that has already been reaped.
        if (waitpid(pid_t(mPid), &status, WNOHANG) != 0) {
            // On its first start with a new profile the office sets the profile up and
            // exits with the code that asks its launcher to start it again.
            constexpr int kRestartRequested = 81;
            if (WIFEXITED(status) && WEXITSTATUS(status) == kRestartRequested && restarts++ < 2) {
                spawn();
                continue;
            }
            mPid = -1;
            throw std::runtime_error("LibreOffice exited while starting (status " + std::to_string(status) + ")");
        }
        try {
            // When resolve succeeds, the remote context yields the Desktop and start returns. When
            // it fails, the reason is kept for the final message and the loop tries again after
            // 100 ms.
            Reference<css::uno::XComponentContext> remote(resolver->resolve(url), UNO_QUERY_THROW);
            mUno->desktop = css::frame::Desktop::create(remote);
            return;
        } catch (const css::uno::Exception& e) {
            lastError = text(e);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    throw std::runtime_error("LibreOffice did not answer on its pipe within " + std::to_string(kStartSeconds) +
                             " s: " + lastError);
}

CalcOffice::~CalcOffice()
{
    // Only a running office is asked to close its document and terminate. The loop then waits up
    // to 100 × 50 ms = 5 s for it to exit, and kill ends it if it has not.
    if (running()) {
        try {
            closeDocument();
            if (mUno->desktop.is())
                mUno->desktop->terminate();
        } catch (const css::uno::Exception&) {
            // The office quits under the call; the reply may never come.
        }
        for (int i = 0; i < 100 && running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill();
    releaseUno();
    removeFiles();
}

// Lets go of the office's objects and disposes the local component context, whose
// services hold one another in a cycle that only disposing breaks.
void CalcOffice::releaseUno()
{
    // The sheet, document and desktop references are dropped before the local context is disposed.
    mUno->sheets.clear();
    mUno->document.clear();
    mUno->desktop.clear();
    if (mUno->local.is())
        Reference<css::lang::XComponent>(mUno->local, UNO_QUERY_THROW)->dispose();
    mUno->local.clear();
}

void CalcOffice::removeFiles()
{
    std::error_code ec;
    // mProfile is empty when start failed before mkdtemp, so nothing is removed in that case. The
    // error_code overloads keep a failed removal from throwing inside the destructor.
    if (!mProfile.isEmpty())
        std::filesystem::remove_all(mProfile.toStdString(), ec);
    std::filesystem::remove(pipePath().toStdString(), ec);
    // A killed office leaves its socket files behind.
    for (const QString& path : mOwnSockets)
        std::filesystem::remove(path.toStdString(), ec);
}

// The paths of the named sockets that process [pid] listens on: its open socket
// inodes looked up in the kernel's table of Unix sockets.
QStringList CalcOffice::socketsOf(long pid)
{
    // Each /proc/<pid>/fd link to a socket reads "socket:[<inode>]". mid(8) skips the eight
    // characters of "socket:[" and chopped(1) drops the "]", leaving the inode digits.
    QSet<QString> inodes;
    const QString fdDir = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo& fd : QDir(fdDir).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        // When QFileInfo gives no link target, QFile::symLinkTarget on the fd path is tried
        // instead.
        const QString target = fd.symLinkTarget().isEmpty() ? QFile::symLinkTarget(fd.filePath()) : fd.symLinkTarget();
        const QString name = QFileInfo(target).fileName();
        if (name.startsWith(QLatin1String("socket:[")))
            inodes << name.mid(8).chopped(1);
    }
    QStringList paths;
    QFile table(QStringLiteral("/proc/net/unix"));
    // If the kernel's socket table cannot be read, no socket files are recorded.
    if (!table.open(QIODevice::ReadOnly))
        return paths;
    const QString prefix = QStringLiteral("/tmp/OSL_PIPE_%1_").arg(getuid());
    for (const QByteArray& line : table.readAll().split('\n')) {
        // simplified collapses runs of spaces so that split gives one field per column, with the
        // inode in field 6 and the path in field 7. Lines with fewer than eight fields, such as
        // the header and unnamed sockets, are skipped. Only paths with this user's OSL_PIPE prefix
        // are kept.
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() >= 8 && inodes.contains(QString::fromLatin1(f[6])) && f[7].startsWith(prefix.toLatin1()))
            paths << QString::fromLatin1(f[7]);
    }
    return paths;
}

QString CalcOffice::connection() const
{
    return QStringLiteral("pipe,name=%1;urp;").arg(mPipe);
}

QString CalcOffice::pipePath() const
{
    // The same /tmp/OSL_PIPE_<uid>_ pattern that socketsOf matches, completed with this office's
    // pipe name.
    return QStringLiteral("/tmp/OSL_PIPE_%1_%2").arg(getuid()).arg(mPipe);
}

bool CalcOffice::running() const
{
    if (mPid <= 0)
        return false;
    int status = 0;
    // A result of 0 means the child still runs. Any other result, whether the child was reaped or
    // waitpid failed, sets mPid to -1 through const_cast, so later calls skip it.
    const pid_t r = waitpid(pid_t(mPid), &status, WNOHANG);
    if (r == 0)
        return true;
    const_cast<CalcOffice*>(this)->mPid = -1;
    return false;
}

void CalcOffice::kill()
{
    // The blocking waitpid reaps the killed child so no zombie remains, and mPid = -1 makes a
    // second call do nothing.
    if (mPid > 0) {
        ::kill(pid_t(mPid), SIGKILL);
        int status = 0;
        waitpid(pid_t(mPid), &status, 0);
        mPid = -1;
    }
}

void CalcOffice::newDocument()
{
    closeDocument();
    Reference<css::frame::XComponentLoader> loader(mUno->desktop, UNO_QUERY_THROW);
    css::uno::Sequence<css::beans::PropertyValue> props(1);
    // Hidden = true keeps the document's window from showing. The "_blank" target gives the new
    // spreadsheet its own frame.
    props.getArray()[0].Name = rtl::OUString("Hidden");
    props.getArray()[0].Value <<= true;
    mUno->document = loader->loadComponentFromURL(rtl::OUString("private:factory/scalc"), rtl::OUString("_blank"), 0,
                                                  props);
}

void CalcOffice::closeDocument()
{
    if (!mUno->document.is())
        return;
    // The sheet cache is cleared so no sheet of the closed document is used again. A document
    // without XCloseable only loses its references.
    Reference<css::util::XCloseable> closeable(mUno->document, UNO_QUERY);
    mUno->sheets.clear();
    mUno->document.clear();
    if (closeable.is())
        closeable->close(true);
}

void CalcOffice::setValue(int sheet, int row, int col, double value)
{
    mUno->cell(sheet, row, col)->setValue(value);
}

void CalcOffice::setString(int sheet, int row, int col, const QString& s)
{
    Reference<css::text::XTextRange>(mUno->cell(sheet, row, col), UNO_QUERY_THROW)->setString(ou(s));
}

void CalcOffice::setFormula(int sheet, int row, int col, const QString& formula)
{
    mUno->cell(sheet, row, col)->setFormula(ou(formula));
}

QString CalcOffice::string(int sheet, int row, int col)
{
    return qs(Reference<css::text::XTextRange>(mUno->cell(sheet, row, col), UNO_QUERY_THROW)->getString());
}

bool CalcOffice::isNumber(int sheet, int row, int col)
{
    return mUno->cell(sheet, row, col)->getType() == css::table::CellContentType_VALUE;
}

double CalcOffice::value(int sheet, int row, int col)
{
    return mUno->cell(sheet, row, col)->getValue();
}

int CalcOffice::backColor(int sheet, int row, int col)
{
    // If the property does not hold an integer, the >>= extraction fails and 0 is returned.
    sal_Int32 color = 0;
    Reference<css::beans::XPropertySet>(mUno->cell(sheet, row, col), UNO_QUERY_THROW)
            ->getPropertyValue(rtl::OUString("CellBackColor")) >>= color;
    return color;
}

bool CalcOffice::backgroundTransparent(int sheet, int row, int col)
{
    bool transparent = false;
    Reference<css::beans::XPropertySet>(mUno->cell(sheet, row, col), UNO_QUERY_THROW)
            ->getPropertyValue(rtl::OUString("IsCellBackgroundTransparent")) >>= transparent;
    return transparent;
}

// gotoEndOfUsedArea moves the cursor to the last used cell, whose 0-based address is then made
// 1-based. An empty sheet also reports A1, so A1 itself is checked: an empty A1 gives {0, 0},
// while a sheet with only A1 filled gives {1, 1}.
std::pair<int, int> CalcOffice::usedEnd(int sheetIndex)
{
    Reference<css::sheet::XSpreadsheet> sheet = mUno->sheet(sheetIndex);
    Reference<css::sheet::XSheetCellCursor> cursor = sheet->createCursor();
    Reference<css::sheet::XUsedAreaCursor>(cursor, UNO_QUERY_THROW)->gotoEndOfUsedArea(false);
    const css::table::CellRangeAddress a =
        Reference<css::sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress();
    // An empty sheet's used area is A1 with nothing in it.
    if (a.EndRow == 0 && a.EndColumn == 0 && mUno->cell(sheetIndex, 1, 1)->getType() == css::table::CellContentType_EMPTY)
        return {0, 0};
    return {a.EndRow + 1, a.EndColumn + 1};
}

void CalcOffice::addSheetAndActivate(const QString& name)
{
    Reference<css::sheet::XSpreadsheetDocument> doc(mUno->document, UNO_QUERY_THROW);
    Reference<css::sheet::XSpreadsheets> sheets = doc->getSheets();
    // Inserting at the current count puts the new sheet after the last one, and at is then its
    // index for the view and the sheet cache.
    const sal_Int16 at = sal_Int16(Reference<css::container::XIndexAccess>(sheets, UNO_QUERY_THROW)->getCount());
    sheets->insertNewByName(ou(name), at);
    Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
    Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
    view->setActiveSheet(mUno->sheet(at));
}

ScopedEnv::ScopedEnv(const char* name, const QString& value)
    : mName(name), mOld(qgetenv(name)), mHad(qEnvironmentVariableIsSet(name))
{
    qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv()
{
    if (mHad)
        qputenv(mName.constData(), mOld);
    else
        qunsetenv(mName.constData());
}

} // namespace tw::testing
