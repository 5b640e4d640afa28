#pragma once

#include <sys/resource.h>

// The limits under which ferloimporter reads a file, so that a hostile
// document cannot exhaust the machine whatever the reader does with it. A
// process over a limit ends (SIGXCPU, SIGKILL, or an allocation failure) and
// the caller treats that like any other failed extraction. Limits already lower
// are kept; a limit that cannot be set is logged and the program goes on.
class ProcessLimits {
public:
    // 2 GiB of address space: the largest document read (256 MiB), poppler's
    // structures for it and the text (32 Mi characters) fit many times over.
    // Not set under AddressSanitizer, which reserves terabytes of address space.
    static constexpr rlim_t addressSpaceBytes = rlim_t(2) << 30;
    // One minute of processor time (SIGXCPU), and SIGKILL ten seconds after.
    static constexpr rlim_t cpuSeconds = 60;
    static constexpr rlim_t cpuSecondsHard = 70;
    // The program writes files only when standard output is redirected to one:
    // 128 MiB holds the longest text (32 Mi UTF-16 units, at most 96 MiB of UTF-8).
    static constexpr rlim_t fileSizeBytes = rlim_t(128) << 20;
    // No core dumps of hostile input.
    static constexpr rlim_t coreBytes = 0;
    // Scheduling priority is lowered by this nice increment.
    static constexpr int niceIncrement = 10;

    static void apply();

private:
    static void lower(int resource, rlim_t soft, rlim_t hard, const char* name);
};
