/*
 * Sleeps with nanosleep, which writes the unslept time back into `remaining`, so an interrupted
 * sleep continues with the rest.
 */
#include "worker/Sleeper.h"

#include <cerrno>
#include <cmath>
#include <ctime>

void ComVantorel_FerloSystemSleeper::sleepForSeconds(double seconds)
{
    // Negated so that NaN is refused too.
    if (!(seconds > 0.0) || !std::isfinite(seconds))
        return;
    struct timespec remaining {};
    remaining.tv_sec = static_cast<time_t>(seconds);
    remaining.tv_nsec = static_cast<long>((seconds - std::floor(seconds)) * 1e9);
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}
