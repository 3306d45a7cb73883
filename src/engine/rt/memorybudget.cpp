#include "memorybudget.h"
#include "rterror.h"

#include <QFile>
#include <atomic>
#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace tw::rt::memory {

namespace {

// Small requests are added up; the heap is measured once they reach this much,
// and at once for a request of this size or more.
constexpr size_t kMeasureEvery = size_t(4) << 20;
constexpr size_t kReserveBytes = size_t(1) << 20;
constexpr size_t kMaxSize = size_t(1) << 62;

std::atomic<size_t> gLimit{std::numeric_limits<size_t>::max()};   // not yet set: defaultLimit()
std::atomic<size_t> gPending{0};
void* gReserve = nullptr;

size_t physicalMemory()
{
#if defined(__linux__)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) return size_t(pages) * size_t(pageSize);
#endif
    return size_t(8) << 30;
}

// The memory limit of the control group the process runs in (containers, CI).
size_t cgroupLimit()
{
    QFile f(QStringLiteral("/sys/fs/cgroup/memory.max"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    bool ok = false;
    const qulonglong v = f.readAll().trimmed().toULongLong(&ok);
    return ok ? size_t(v) : 0;
}

size_t residentBytes()
{
#if defined(__linux__)
    QFile f(QStringLiteral("/proc/self/statm"));
    if (f.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> fields = f.readAll().split(' ');
        if (fields.size() > 1) return size_t(fields[1].toULongLong()) * size_t(sysconf(_SC_PAGESIZE));
    }
#endif
    return 0;
}

} // namespace

size_t defaultLimit()
{
    size_t machine = physicalMemory();
#if defined(__linux__)
    rlimit rl{};
    if (getrlimit(RLIMIT_AS, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && size_t(rl.rlim_cur) < machine)
        machine = size_t(rl.rlim_cur);
    if (getrlimit(RLIMIT_DATA, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY && size_t(rl.rlim_cur) < machine)
        machine = size_t(rl.rlim_cur);
#endif
    const size_t group = cgroupLimit();
    if (group > 0 && group < machine) machine = group;
    return machine / 2;
}

size_t limit()
{
    size_t l = gLimit.load(std::memory_order_relaxed);
    if (l == std::numeric_limits<size_t>::max()) {
        l = defaultLimit();
        gLimit.store(l, std::memory_order_relaxed);
    }
    return l;
}

void setLimit(size_t bytes) { gLimit.store(bytes, std::memory_order_relaxed); }

bool parseSize(const QString& text, size_t& bytes)
{
    QString t = text.trimmed().toUpper();
    if (t.endsWith(QLatin1String("IB"))) t.chop(2);
    else if (t.endsWith(u'B')) t.chop(1);
    double unit = 1;
    if (!t.isEmpty()) {
        switch (t.back().unicode()) {
        case u'K': unit = 1024.0; break;
        case u'M': unit = 1024.0 * 1024; break;
        case u'G': unit = 1024.0 * 1024 * 1024; break;
        case u'T': unit = 1024.0 * 1024 * 1024 * 1024; break;
        default: break;
        }
        if (unit != 1) t.chop(1);
    }
    t = t.trimmed();
    if (t.isEmpty()) return false;
    for (QChar c : t)
        if (!c.isDigit() && c != u'.') return false;
    bool ok = false;
    const double v = t.toDouble(&ok) * unit;
    if (!ok || !(v >= 1) || v > double(kMaxSize)) return false;
    bytes = size_t(v);
    return true;
}

QString formatSize(size_t bytes)
{
    const char* units[] = {"KB", "MB", "GB", "TB"};
    if (bytes < 1024) return QStringLiteral("%1 bytes").arg(bytes);
    double v = double(bytes);
    int u = -1;
    while (v >= 1024 && u < 3) {
        v /= 1024;
        ++u;
    }
    return QStringLiteral("%1 %2").arg(QString::number(v, 'g', 3), QLatin1String(units[u]));
}

size_t heapInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 mi = mallinfo2();
    const size_t inUse = mi.uordblks + mi.hblkhd;
    if (inUse > 0) return inUse;
#endif
    // A replaced allocator (the sanitizers') keeps no malloc statistics.
    return residentBytes();
}

void throwOutOfMemory()
{
    throw RtError(QStringLiteral("EOutOfMemory"), vb::errorText(vb::OutOfMemory), vb::OutOfMemory);
}

void charge(size_t bytes)
{
    const size_t budget = limit();
    if (budget == 0) return;
    if (bytes < kMeasureEvery) {
        // A load and a store, not a locked add: the count only decides when to
        // measure, and a count lost to another thread's charge costs nothing.
        const size_t pending = gPending.load(std::memory_order_relaxed) + bytes;
        gPending.store(pending, std::memory_order_relaxed);
        if (pending < kMeasureEvery) return;
    }
    gPending.store(0, std::memory_order_relaxed);
    if (bytes > budget || heapInUse() > budget - bytes) throwOutOfMemory();
}

void chargeItems(size_t count, size_t itemSize)
{
    size_t bytes = 0;
    if (__builtin_mul_overflow(count, itemSize, &bytes)) throwOutOfMemory();
    charge(bytes);
}

void releaseReserve() noexcept
{
    std::free(gReserve);
    gReserve = nullptr;
}

void restoreReserve() noexcept
{
    if (!gReserve) gReserve = std::malloc(kReserveBytes);
}

} // namespace tw::rt::memory
