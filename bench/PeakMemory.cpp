/*
 * Reads the kernel's high-water mark through getrusage, so memory freed before the call still
 * counts.
 */
#include "PeakMemory.h"

#if defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

long PeakMemoryKb()
{
#if defined(__unix__) || defined(__APPLE__)
    rusage usage{};
    // A failed call gives the same result as an unsupported platform.
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
#if defined(__APPLE__)
    return usage.ru_maxrss / 1024; // bytes there, kilobytes elsewhere
#else
    return usage.ru_maxrss;
#endif
#else
    return -1;
#endif
}
