#pragma once

// The clock every throughput figure is taken with: CPU time of the calling thread, so that other
// threads (the wavetable bank's, another program's) do not count.

#include <ctime>

inline double cpuSeconds()
{
    timespec ts {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + (double) ts.tv_nsec * 1e-9;
}
