// Small helpers shared by the benchmarks: CPU clocks for our own thread and for the
// reference programs we start, and a buffer whose lines are its own.
#pragma once

#include "nc/linestore.h"

#include <QStringList>

#include <cstdio>
#include <ctime>
#include <unistd.h>
#include <sys/resource.h>

namespace tw::bench {

// CPU time of the calling thread, in seconds.
inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// CPU time (user and system) of every child process that has been waited for.
inline double ChildrenCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The resident set of this process now, in kilobytes (0 where the system does not
// tell).
inline long ResidentKb()
{
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// The peak resident set of this process so far, in kilobytes.
inline long PeakResidentKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A buffer whose lines are its own, as the editor's are: every string a fresh copy.
inline tw::LineStore FreshStore(const QStringList& program)
{
    QStringList lines;
    lines.reserve(program.size());
    for (const QString& line : program)
        lines.append(QString(line.constData(), line.size()));
    return tw::LineStore(std::move(lines));
}

} // namespace tw::bench
