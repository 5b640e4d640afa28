// The wall-clock watcher against a stand-in logind on a private bus: only a
// wake is heard, not the going to sleep, and only from logind's name. And
// against the real clock: setting it is heard, again and again.

#include "platform/ipc/WallClockWatcher.h"

#include "tests/support/CoreApplication.h"
#include "tests/support/FakeLogind.h"
#include "tests/support/PrivateBus.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ctime>

using platform::WallClockWatcher;

namespace {

TEST(WallClockWatcherTest, AWakeFromLogindIsHeardAndGoingToSleepIsNot)
{
    ferlotest::ensureCoreApplication("test_platform_ipc");
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    ferlotest::FakeLogind logind;
    ASSERT_TRUE(logind.publish(bus.connect()));
    QDBusConnection stranger = bus.connect();
    WallClockWatcher watcher(bus.connect());
    EXPECT_TRUE(watcher.watchesClockChanges()) << "the kernel's clock-change notice is armed";
    int wakes = 0;
    QObject::connect(&watcher, &WallClockWatcher::machineDidWake, [&wakes] { ++wakes; });

    // Sent in this order by one sender, they arrive in this order: once the
    // last wake is heard, the ones before it were seen too.
    ASSERT_TRUE(logind.prepareForSleep(true));
    ASSERT_TRUE(stranger.send(ferlotest::FakeLogind::prepareForSleepSignal(false)));
    ASSERT_TRUE(logind.prepareForSleep(false));
    const QDeadlineTimer deadline(ferlotest::generousWaitMs);
    while (wakes == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(wakes, 1);
}

// Sets the wall clock one millisecond ahead, as a time service does: so
// little that no other program on the machine minds.
int nudgeClock()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    now.tv_nsec += 1000000;
    if (now.tv_nsec >= 1000000000) {
        now.tv_nsec -= 1000000000;
        ++now.tv_sec;
    }
    return ::clock_settime(CLOCK_REALTIME, &now) == 0 ? 0 : errno;
}

TEST(WallClockWatcherTest, EachSettingOfTheClockIsHeard)
{
    ferlotest::ensureCoreApplication("test_platform_ipc");
    WallClockWatcher watcher{QDBusConnection(QString())};
    ASSERT_TRUE(watcher.watchesClockChanges());
    int changes = 0;
    QObject::connect(&watcher, &WallClockWatcher::clockChanged, [&changes] { ++changes; });
    for (int setting = 1; setting <= 2; ++setting) {
        if (const int error = nudgeClock())
            GTEST_SKIP() << "the clock cannot be set here: " << std::strerror(error);
        // Each notice is armed again, so the second setting is heard too.
        EXPECT_TRUE(ferlotest::processEventsUntil([&] { return changes >= setting; })) << "setting " << setting;
    }
}

} // namespace
