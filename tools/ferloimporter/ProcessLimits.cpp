#include "tools/ferloimporter/ProcessLimits.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define FERLO_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FERLO_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

void ProcessLimits::apply()
{
#ifndef FERLO_UNDER_ADDRESS_SANITIZER
    lower(RLIMIT_AS, addressSpaceBytes, addressSpaceBytes, "address space");
#endif
    lower(RLIMIT_CPU, cpuSeconds, cpuSecondsHard, "processor time");
    lower(RLIMIT_FSIZE, fileSizeBytes, fileSizeBytes, "file size");
    lower(RLIMIT_CORE, coreBytes, coreBytes, "core file size");
    errno = 0;
    if (::nice(niceIncrement) == -1 && errno != 0)
        std::fprintf(stderr, "ferloimporter: Could not lower the priority: %s\n", std::strerror(errno));
}

void ProcessLimits::lower(int resource, rlim_t soft, rlim_t hard, const char* name)
{
    rlimit current{};
    if (::getrlimit(resource, &current) != 0) {
        std::fprintf(stderr, "ferloimporter: Could not read the %s limit: %s\n", name, std::strerror(errno));
        return;
    }
    rlimit lowered{std::min(current.rlim_cur, soft), std::min(current.rlim_max, hard)};
    if (lowered.rlim_cur > lowered.rlim_max)
        lowered.rlim_cur = lowered.rlim_max;
    if (::setrlimit(resource, &lowered) != 0)
        std::fprintf(stderr, "ferloimporter: Could not limit the %s: %s\n", name, std::strerror(errno));
}
