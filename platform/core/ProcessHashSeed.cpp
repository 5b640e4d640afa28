#include "platform/core/ProcessHashSeed.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace platform {

namespace {

std::uint64_t drawSeed()
{
    std::uint64_t seed = 0;
    auto* bytes = reinterpret_cast<unsigned char*>(&seed);
    std::size_t got = 0;
    while (got < sizeof seed) {
        const ssize_t read = ::getrandom(bytes + got, sizeof seed - got, 0);
        if (read > 0) {
            got += std::size_t(read);
        } else if (errno != EINTR) {
            // No kernel source: still differ between processes and runs.
            const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
            return std::uint64_t(now) * 0x9E3779B97F4A7C15ull ^ std::uint64_t(::getpid()) << 32;
        }
    }
    return seed;
}

} // namespace

std::uint64_t processHashSeed()
{
    // Set once, before any reader can see it, and never changed.
    static const std::uint64_t seed = drawSeed();
    return seed;
}

} // namespace platform
