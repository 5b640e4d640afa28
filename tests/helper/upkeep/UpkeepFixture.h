#pragma once

#include "tests/pemmet/SystemInfoFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

// A user of the test's own, with an event loop for the upkeep's timers and threads.
class UpkeepFixture : public SystemInfoFixture {
protected:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "test_helper_upkeep";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
        SystemInfoFixture::SetUp();
    }

    // Runs the event loop until `done`, within a generous bound (not a pause).
    static bool waitUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(ferlotest::generousWaitMs);
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }
};
