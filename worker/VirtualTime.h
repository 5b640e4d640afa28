#pragma once

#include "worker/Sleeper.h"

#include "platform/core/Clock.h"

#include <atomic>

// TEST HOOK. A clock that runs with the system clock plus an offset, and a
// sleeper that, instead of sleeping, moves that offset on and remembers the
// pause. The program uses it only when the environment variable
// FERLOWORKER_TEST_VIRTUAL_TIME is set (see ComVantorel_FerloWorkerMain),
// which only the tests of the real binary do, so that a run with several
// passes takes milliseconds; each pause is logged as "Virtual pause: <s> s".
class ComVantorel_FerloVirtualTime final : public platform::Clock, public ComVantorel_FerloSleeper {
public:
    platform::Date now() const override;
    void sleepForSeconds(double seconds) override;

private:
    std::atomic<double> offset_{0.0};
};
