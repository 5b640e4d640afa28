#include "platform/ipc/WallClockWatcher.h"

#include "platform/ipc/LoginSessionWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <limits>

#include <sys/timerfd.h>
#include <unistd.h>

namespace platform {

WallClockWatcher::WallClockWatcher(QDBusConnection loginBus, QObject* parent)
    : QObject(parent), loginBus_(std::move(loginBus))
{
    if (loginBus_.isConnected())
        loginBus_.connect(LoginSessionWatcher::service, LoginSessionWatcher::managerPath,
                          LoginSessionWatcher::managerInterface, prepareForSleepSignal, this,
                          SLOT(prepareForSleep(bool)));
    timerFd_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ < 0)
        return;
    if (!armClockChangeTimer()) {
        ::close(timerFd_);
        timerFd_ = -1;
        return;
    }
    notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &WallClockWatcher::readClockChangeTimer);
}

WallClockWatcher::~WallClockWatcher()
{
    if (loginBus_.isConnected())
        loginBus_.disconnect(LoginSessionWatcher::service, LoginSessionWatcher::managerPath,
                             LoginSessionWatcher::managerInterface, prepareForSleepSignal, this,
                             SLOT(prepareForSleep(bool)));
    delete notifier_;
    if (timerFd_ >= 0)
        ::close(timerFd_);
}

void WallClockWatcher::prepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit machineDidWake();
}

bool WallClockWatcher::armClockChangeTimer()
{
    // A date that never comes: the timer exists only to be cancelled.
    itimerspec never{};
    never.it_value.tv_sec = std::numeric_limits<time_t>::max() / 2;
    return ::timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &never, nullptr) == 0;
}

void WallClockWatcher::readClockChangeTimer()
{
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(timerFd_, &expirations, sizeof expirations);
    const int error = got < 0 ? errno : 0;
    if (error == EAGAIN)
        return;
    // ECANCELED: the clock was set. A cancelled timer stays cancelled until
    // it is armed again.
    armClockChangeTimer();
    if (error == ECANCELED)
        emit clockChanged();
}

} // namespace platform
