// The spreadsheet link to a running LibreOffice Calc over UNO. This file is the whole
// plugin: it attaches to an office that already accepts UNO connections (it never
// starts one), and hands out the active document and its active sheet as the
// spreadsheet objects of the operations.
//
// Every remote call runs under a watchdog: an office that accepts the connection and
// then never answers would block the GUI thread forever, so the watchdog disposes the
// bridge after a deadline, which makes the waiting call return with an exception.
// UNO exceptions do not derive from std::exception; they are translated into OpError
// here, at the plugin's boundary, and never leave it.
#include "nc/calclink/calclink.h"
#include "nc/spreadsheet.h"
#include "words/operror.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XFramesSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/IndexOutOfBoundsException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/sheet/FormulaResult.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/CellContentType.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/implbase1.hxx>
#include <rtl/bootstrap.hxx>

#include <array>
#include <atomic>
#include <map>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY;

namespace tw {
namespace {

using Clock = std::chrono::steady_clock;

// How long an attach step, and a cell operation, may wait for the office. Attaching
// is a handful of small calls; a peer that has not answered them within seconds
// never will. A cell call gets longer, since a large sheet may be recalculating.
constexpr std::chrono::milliseconds kAttachTimeout{3000};
constexpr std::chrono::milliseconds kCallTimeout{30000};

QString fromOU(const rtl::OUString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getStr()), s.getLength());
}

rtl::OUString toOU(const QString& s)
{
    return rtl::OUString(reinterpret_cast<const sal_Unicode*>(s.utf16()), sal_Int32(s.size()));
}

// {===== The watchdog

// Runs [onExpiry] on its own thread when a deadline armed by arm() passes before
// disarm(). Arming and disarming cost a lock and a clock reading: the thread is only
// woken when it sleeps without a deadline or past the new one.
class Watchdog {
public:
    explicit Watchdog(std::function<void()> onExpiry)
        : mOnExpiry(std::move(onExpiry)), mThread([this] { run(); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(mMutex);
            mStop = true;
        }
        mWake.notify_one();
        mThread.join();
    }

    void arm(std::chrono::milliseconds timeout)
    {
        const Clock::time_point deadline = Clock::now() + timeout;
        std::lock_guard lock(mMutex);
        mDeadline = deadline;
        if (!mSleepingUntil || deadline < *mSleepingUntil)
            mWake.notify_one();
    }
    void disarm()
    {
        std::lock_guard lock(mMutex);
        mDeadline.reset();
    }
    bool fired() const
    {
        std::lock_guard lock(mMutex);
        return mFired;
    }

private:
    void run()
    {
        std::unique_lock lock(mMutex);
        while (!mStop) {
            if (!mDeadline) {
                mSleepingUntil.reset();
                mWake.wait(lock);
                continue;
            }
            if (Clock::now() >= *mDeadline) {
                mDeadline.reset();
                mFired = true;
                lock.unlock();
                mOnExpiry();
                lock.lock();
                continue;
            }
            mSleepingUntil = *mDeadline;
            mWake.wait_until(lock, *mDeadline);
        }
    }

    std::function<void()> mOnExpiry;
    mutable std::mutex mMutex;
    std::condition_variable mWake;
    std::optional<Clock::time_point> mDeadline;
    std::optional<Clock::time_point> mSleepingUntil;  // empty: asleep without a deadline
    bool mFired = false;
    bool mStop = false;
    std::thread mThread;  // last: starts when the members above exist
};

// {===== The local UNO runtime

// The process's own component context, made once. It is held in storage that is
// never destroyed, and released by ShutDown() while the UNO runtime still stands:
// UNO references released during static destruction crash the process.
struct Runtime {
    Reference<css::uno::XComponentContext> context;
    bool triedBootstrap = false;
    bool shutDown = false;
    std::vector<class Connection*> connections;  // every open connection
    std::map<QString, std::weak_ptr<class Connection>> open;  // by connection and protocol
};

Runtime& runtime()
{
    static Runtime* r = new Runtime;
    return *r;
}

void ShutDown();

Reference<css::uno::XComponentContext> localContext()
{
    Runtime& rt = runtime();
    if (rt.triedBootstrap)
        return rt.context;
    rt.triedBootstrap = true;
    try {
        // Without the path to the office's fundamental settings the bootstrap finds no
        // types and services, and the first remote call crashes.
        rtl::Bootstrap::set(rtl::OUString("URE_BOOTSTRAP"),
                            "vnd.sun.star.pathname:" TW_LO_PROGRAM_DIR "/fundamentalrc");
        rt.context = cppu::defaultBootstrap_InitialComponentContext();
    } catch (const css::uno::Exception& e) {
        std::fprintf(stderr, "tapewright: the UNO runtime did not start: %s\n",
                     rtl::OUStringToOString(e.Message, RTL_TEXTENCODING_UTF8).getStr());
    } catch (...) {
        std::fprintf(stderr, "tapewright: the UNO runtime did not start\n");
    }
    if (rt.context.is()) {
        // Registered after the runtime's own state exists, so that it runs before that
        // state is torn down at exit. A program with an application object lets go
        // earlier still, when the application object goes.
        std::atexit(ShutDown);
        if (QCoreApplication::instance())
            qAddPostRoutine(ShutDown);
    }
    return rt.context;
}

// {===== A connection to one office

// The objects handed out hold UNO references; each registers with its connection so
// that the connection can let go of them all (at exit, before the runtime goes).
class Holder {
public:
    virtual ~Holder() = default;
    virtual void dropReferences() = 0;
};

// Notes that a bridge has gone, whoever disposed it.
class BridgeListener : public cppu::WeakImplHelper1<css::lang::XEventListener> {
public:
    explicit BridgeListener(std::shared_ptr<std::atomic<bool>> gone) : mGone(std::move(gone)) {}
    void SAL_CALL disposing(const css::lang::EventObject&) override { mGone->store(true); }

private:
    std::shared_ptr<std::atomic<bool>> mGone;
};

// One bridge to one office, shared by the application, workbook and sheet objects of
// every attach to that office while any of them lives. The bridge is disposed when the
// last of them goes (release_excel), when the watchdog gives up on the office, or at
// exit. Attaching again while objects of an earlier attach live must reuse their
// bridge: remote objects are known to the UNO runtime by identity, so a second bridge
// to the same office hands out the first one's proxies, which die with it.
class Connection {
public:
    Connection() : mWatchdog([this] { disposeBridge(); }) { runtime().connections.push_back(this); }
    ~Connection()
    {
        close();
        auto& all = runtime().connections;
        std::erase(all, this);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects and fetches the office's desktop; throws a UNO exception when nothing
    // answers at [connection] within the attach deadline.
    void open(const Reference<css::uno::XComponentContext>& local, const rtl::OUString& connection,
              const rtl::OUString& protocol)
    {
        struct Disarm {
            Watchdog& w;
            ~Disarm() { w.disarm(); }
        } disarm{mWatchdog};
        mWatchdog.arm(kAttachTimeout);
        Reference<css::connection::XConnection> link =
            css::connection::Connector::create(local)->connect(connection);
        Reference<css::bridge::XBridge> bridge =
            css::bridge::BridgeFactory::create(local)->createBridge(rtl::OUString(), protocol, link, nullptr);
        {
            std::lock_guard lock(mBridgeMutex);
            mBridge.set(bridge, UNO_QUERY);
        }
        // The bridge also goes when the office does (closed, killed); the listener
        // notes it.
        mBridge->addEventListener(new BridgeListener(mBridgeGone));
        if (mWatchdog.fired())
            disposeBridge();
        Reference<css::uno::XComponentContext> remote(bridge->getInstance(rtl::OUString("StarOffice.ComponentContext")),
                                                      UNO_QUERY);
        if (!remote.is())
            throw css::uno::RuntimeException(rtl::OUString("the office offers no component context"));
        mDesktop = css::frame::Desktop::create(remote);
    }

    const Reference<css::frame::XDesktop2>& desktop() const { return mDesktop; }

    // Whether the bridge still stands: neither disposed here nor gone with the office.
    bool alive() const { return !mClosed && !mBridgeGone->load(); }

    void add(Holder* h) { mHolders.push_back(h); }
    void remove(Holder* h) { std::erase(mHolders, h); }

    // Lets go of every reference of this connection and of its objects, and closes
    // the bridge. Later calls on the objects raise a run-time error.
    void close()
    {
        for (Holder* h : mHolders)
            h->dropReferences();
        mDesktop.clear();
        disposeBridge();
        std::lock_guard lock(mBridgeMutex);
        mBridge.clear();
        mClosed = true;
    }

    // Runs one remote call [f] under the watchdog and turns its failures into OpError.
    // [what] names the action for the message ("write cell (3, 2)").
    template <class F>
    auto call(const QString& what, std::chrono::milliseconds timeout, F&& f) -> decltype(f())
    {
        if (mClosed)
            throw OpError(QStringLiteral("Cannot %1: the link to LibreOffice Calc is closed").arg(what));
        struct Disarm {
            Watchdog& w;
            ~Disarm() { w.disarm(); }
        } disarm{mWatchdog};
        mWatchdog.arm(timeout);
        try {
            return f();
        } catch (const css::lang::IndexOutOfBoundsException&) {
            throw OpError(QStringLiteral("Cannot %1: the cell is outside the sheet").arg(what));
        } catch (const css::uno::Exception& e) {
            throw translate(what, timeout, e);
        }
    }

private:
    OpError translate(const QString& what, std::chrono::milliseconds timeout, const css::uno::Exception& e) const
    {
        const bool gone = !alive();
        if (mWatchdog.fired())
            return OpError(QStringLiteral("Cannot %1: LibreOffice Calc did not answer within %2 s; "
                                          "call release_excel and attach again")
                               .arg(what)
                               .arg(timeout.count() / 1000));
        if (gone)
            return OpError(QStringLiteral("Cannot %1: LibreOffice Calc is no longer reachable (it was closed "
                                          "or the connection broke); call release_excel to detach")
                               .arg(what));
        const QString detail = fromOU(e.Message).trimmed();
        return OpError(QStringLiteral("Cannot %1: LibreOffice Calc refused it%2")
                           .arg(what, detail.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(detail)));
    }

    // May run on the watchdog's thread while the GUI thread waits in a call; that
    // call then returns with a DisposedException.
    void disposeBridge()
    {
        Reference<css::lang::XComponent> bridge;
        {
            std::lock_guard lock(mBridgeMutex);
            if (mBridgeDisposed)
                return;
            bridge = mBridge;
            if (bridge.is())
                mBridgeDisposed = true;
        }
        if (!bridge.is())
            return;
        try {
            bridge->dispose();
        } catch (...) {
        }
    }

    mutable std::mutex mBridgeMutex;
    Reference<css::lang::XComponent> mBridge;
    bool mBridgeDisposed = false;
    std::shared_ptr<std::atomic<bool>> mBridgeGone = std::make_shared<std::atomic<bool>>(false);
    Reference<css::frame::XDesktop2> mDesktop;
    bool mClosed = false;
    std::vector<Holder*> mHolders;
    Watchdog mWatchdog;  // last: its thread may call disposeBridge()
};

void ShutDown()
{
    Runtime& rt = runtime();
    if (rt.shutDown)
        return;
    rt.shutDown = true;
    for (Connection* c : rt.connections)
        c->close();
    if (rt.context.is()) {
        Reference<css::lang::XComponent> c(rt.context, UNO_QUERY);
        rt.context.clear();
        try {
            if (c.is())
                c->dispose();
        } catch (...) {
        }
    }
}

// {===== Cell text and colours


// The classic 56-colour palette of spreadsheet workbooks, as 0xRRGGBB, by index 1..56.
constexpr std::array<sal_Int32, 56> kPalette = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //  1.. 8
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  //  9..16
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  // 17..24
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  // 25..32
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  // 33..40
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  // 41..48
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,  // 49..56
};
// The two indexes that take the fill away ("none" and "automatic").
constexpr int kColorIndexNone = -4142;
constexpr int kColorIndexAutomatic = -4105;

QString cellName(int row, int col)
{
    return QStringLiteral("(%1, %2)").arg(row).arg(col);
}

// {===== The spreadsheet objects

class CalcSheet : public SpreadsheetSheet, Holder {
public:
    CalcSheet(std::shared_ptr<Connection> connection, Reference<css::sheet::XSpreadsheet> sheet)
        : mConnection(std::move(connection)), mSheet(std::move(sheet))
    {
        mConnection->add(this);
    }
    ~CalcSheet() override
    {
        mSheet.clear();
        mConnection->remove(this);
    }
    void dropReferences() override { mSheet.clear(); }

    // Writes like typing: "12.5" becomes a number, "=A1*2" a formula, other text text.
    void setCellValue(int row, int col, const QString& value) override
    {
        mConnection->call(QStringLiteral("write cell %1").arg(cellName(row, col)), kCallTimeout,
                          [&] { cell(row, col)->setFormula(toOU(value)); });
    }

    CellContent cellValue(int row, int col) override
    {
        return mConnection->call(QStringLiteral("read cell %1").arg(cellName(row, col)), kCallTimeout, [&] {
            const Reference<css::table::XCell> c = cell(row, col);
            switch (c->getType()) {
            case css::table::CellContentType_EMPTY:
                return CellContent{};
            case css::table::CellContentType_VALUE:
                return CellContent{c->getValue(), QString()};
            case css::table::CellContentType_TEXT:
                return CellContent{std::nullopt, textOf(c)};
            case css::table::CellContentType_FORMULA:
            default: {
                // A formula reads as its result; an error result as the text Calc
                // shows for it (#DIV/0!, Err:502).
                sal_Int32 kind = 0;
                Reference<css::beans::XPropertySet>(c, css::uno::UNO_QUERY_THROW)
                        ->getPropertyValue(rtl::OUString("FormulaResultType2")) >>= kind;
                if (kind == css::sheet::FormulaResult::VALUE)
                    return CellContent{c->getValue(), QString()};
                return CellContent{std::nullopt, textOf(c)};
            }
            }
        });
    }

    void setCellColorIndex(int row, int col, int colorIndex) override
    {
        const QString what = QStringLiteral("colour cell %1").arg(cellName(row, col));
        const bool clear = colorIndex == kColorIndexNone || colorIndex == kColorIndexAutomatic;
        if (!clear && (colorIndex < 1 || colorIndex > int(kPalette.size())))
            throw OpError(QStringLiteral("Cannot %1: colour index %2 is not in the palette (1 to 56, or -4142 "
                                         "for no fill)")
                              .arg(what)
                              .arg(colorIndex));
        mConnection->call(what, kCallTimeout, [&] {
            Reference<css::beans::XPropertySet> props(cell(row, col), css::uno::UNO_QUERY_THROW);
            if (clear)
                props->setPropertyValue(rtl::OUString("IsCellBackgroundTransparent"), css::uno::Any(true));
            else
                props->setPropertyValue(rtl::OUString("CellBackColor"), css::uno::Any(kPalette[size_t(colorIndex - 1)]));
        });
    }

private:
    Reference<css::table::XCell> cell(int row, int col)
    {
        if (!mSheet.is())
            throw css::lang::DisposedException(rtl::OUString("the link was closed"));
        return mSheet->getCellByPosition(col - 1, row - 1);
    }
    static QString textOf(const Reference<css::table::XCell>& c)
    {
        return fromOU(Reference<css::text::XTextRange>(c, css::uno::UNO_QUERY_THROW)->getString());
    }

    std::shared_ptr<Connection> mConnection;
    Reference<css::sheet::XSpreadsheet> mSheet;
};

class CalcWorkbook : public SpreadsheetWorkbook, Holder {
public:
    CalcWorkbook(std::shared_ptr<Connection> connection, Reference<css::frame::XModel> model)
        : mConnection(std::move(connection)), mModel(std::move(model))
    {
        mConnection->add(this);
    }
    ~CalcWorkbook() override
    {
        mModel.clear();
        mConnection->remove(this);
    }
    void dropReferences() override { mModel.clear(); }

    // The sheet shown in the document's view; null when the document has no view.
    std::shared_ptr<SpreadsheetSheet> activeSheet() override
    {
        Reference<css::sheet::XSpreadsheet> sheet =
            mConnection->call(QStringLiteral("find the active sheet"), kAttachTimeout, [&] {
                if (!mModel.is())
                    throw css::lang::DisposedException(rtl::OUString("the link was closed"));
                Reference<css::sheet::XSpreadsheetView> view(mModel->getCurrentController(), UNO_QUERY);
                return view.is() ? view->getActiveSheet() : Reference<css::sheet::XSpreadsheet>();
            });
        if (!sheet.is())
            return nullptr;
        return std::make_shared<CalcSheet>(mConnection, sheet);
    }

private:
    std::shared_ptr<Connection> mConnection;
    Reference<css::frame::XModel> mModel;
};

class CalcApplication : public SpreadsheetApplication, Holder {
public:
    CalcApplication(std::shared_ptr<Connection> connection, Reference<css::frame::XDesktop2> desktop)
        : mConnection(std::move(connection)), mDesktop(std::move(desktop))
    {
        mConnection->add(this);
    }
    ~CalcApplication() override
    {
        mDesktop.clear();
        mConnection->remove(this);
    }
    void dropReferences() override { mDesktop.clear(); }

    // The document the user works in when it is a spreadsheet; else the first
    // spreadsheet document among the office's windows, then among all its documents
    // (hidden documents have no window that is current).
    std::shared_ptr<SpreadsheetWorkbook> activeWorkbook() override
    {
        Reference<css::frame::XModel> model =
            mConnection->call(QStringLiteral("find the active document"), kAttachTimeout, [&] {
                if (!mDesktop.is())
                    throw css::lang::DisposedException(rtl::OUString("the link was closed"));
                return findDocument();
            });
        if (!model.is())
            return nullptr;
        return std::make_shared<CalcWorkbook>(mConnection, model);
    }

private:
    static Reference<css::frame::XModel> spreadsheetModel(const Reference<css::uno::XInterface>& x)
    {
        Reference<css::sheet::XSpreadsheetDocument> doc(x, UNO_QUERY);
        return doc.is() ? Reference<css::frame::XModel>(doc, UNO_QUERY) : Reference<css::frame::XModel>();
    }
    static Reference<css::frame::XModel> modelOfFrame(const Reference<css::frame::XFrame>& frame)
    {
        if (!frame.is())
            return {};
        Reference<css::frame::XController> controller = frame->getController();
        return controller.is() ? spreadsheetModel(controller->getModel()) : Reference<css::frame::XModel>();
    }

    Reference<css::frame::XModel> findDocument()
    {
        Reference<css::frame::XModel> m = spreadsheetModel(mDesktop->getCurrentComponent());
        if (m.is())
            return m;
        m = modelOfFrame(mDesktop->getCurrentFrame());
        if (m.is())
            return m;
        Reference<css::container::XIndexAccess> frames(mDesktop->getFrames(), UNO_QUERY);
        for (sal_Int32 i = 0, n = frames.is() ? frames->getCount() : 0; i < n; ++i) {
            m = modelOfFrame(Reference<css::frame::XFrame>(frames->getByIndex(i), UNO_QUERY));
            if (m.is())
                return m;
        }
        Reference<css::container::XEnumerationAccess> all(mDesktop->getComponents(), UNO_QUERY);
        Reference<css::container::XEnumeration> e = all.is() ? all->createEnumeration() : nullptr;
        while (e.is() && e->hasMoreElements()) {
            m = spreadsheetModel(Reference<css::uno::XInterface>(e->nextElement(), UNO_QUERY));
            if (m.is())
                return m;
        }
        return {};
    }

    std::shared_ptr<Connection> mConnection;
    Reference<css::frame::XDesktop2> mDesktop;
};

// {===== The link

// The connect string split into its connection and protocol parts; throws OpError
// naming the setting when it is not of the form "KIND,PARAMS;PROTOCOL[;OBJECT]".
std::pair<QString, QString> parseConnection(const QString& setting)
{
    QString s = setting.trimmed();
    if (s.startsWith(QLatin1String("uno:"), Qt::CaseInsensitive))
        s.remove(0, 4);
    const QStringList parts = s.split(u';');
    const QString connection = parts.value(0).trimmed();
    const QString protocol = parts.value(1).trimmed();
    const QString kind = connection.section(u',', 0, 0).trimmed().toLower();
    if (parts.size() < 2 || parts.size() > 3 || (kind != QLatin1String("pipe") && kind != QLatin1String("socket"))
        || protocol.isEmpty())
        throw OpError(QStringLiteral("%1 is \"%2\", which is not a UNO connection; expected, for example, "
                                     "\"%3\"")
                          .arg(QLatin1String(calclink::kConnectionVariable), setting,
                               QLatin1String(calclink::kDefaultConnection)));
    return {connection, protocol};
}

class CalcLink : public SpreadsheetLink {
public:
    std::shared_ptr<SpreadsheetApplication> findRunningApplication() override
    {
        QString setting = qEnvironmentVariable(calclink::kConnectionVariable);
        if (setting.trimmed().isEmpty())
            setting = QLatin1String(calclink::kDefaultConnection);
        if (setting.trimmed().compare(QLatin1String(calclink::kNoConnection), Qt::CaseInsensitive) == 0)
            return nullptr;
        const auto [connection, protocol] = parseConnection(setting);

        if (runtime().shutDown)
            return nullptr;
        const Reference<css::uno::XComponentContext> local = localContext();
        if (!local.is())
            return nullptr;
        std::weak_ptr<Connection>& cached = runtime().open[connection + u';' + protocol];
        std::shared_ptr<Connection> link = cached.lock();
        if (!link || !link->alive()) {
            link = std::make_shared<Connection>();
            try {
                link->open(local, toOU(connection), toOU(protocol));
            } catch (const css::uno::Exception&) {
                // Nothing listens there, or what listens does not answer: not found.
                return nullptr;
            }
            cached = link;
        }
        return std::make_shared<CalcApplication>(link, link->desktop());
    }
};

} // namespace
} // namespace tw

extern "C" Q_DECL_EXPORT int tw_calclink_interface_version()
{
    return tw::calclink::kInterfaceVersion;
}

extern "C" Q_DECL_EXPORT tw::SpreadsheetLink* tw_calclink_create()
{
    return new tw::CalcLink;
}
