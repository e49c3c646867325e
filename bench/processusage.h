#ifndef PROCESSUSAGE_H
#define PROCESSUSAGE_H

// What the multiview programs report of their own process: CPU time (user and
// system, every thread) and the peak resident memory.
#include <sys/resource.h>

inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

inline long processPeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

#endif // PROCESSUSAGE_H
