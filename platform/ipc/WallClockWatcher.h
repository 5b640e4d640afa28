#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace platform {

// Tells when the wall clock moved in a way that Qt's timers did not follow.
// A QTimer counts the monotonic clock, which stands still while the machine
// sleeps and ignores a set clock; a timer meant for a wall-clock date then
// fires late by the length of the sleep (or of the change). Owners of such
// timers look again at what is due when this speaks, and re-arm the rest.
//
// Two sources, each of which may be missing:
// - logind (org.freedesktop.login1 on `loginBus`, normally the system bus)
//   sends PrepareForSleep(false) when the machine has woken: machineDidWake;
// - the kernel cancels a CLOCK_REALTIME timerfd armed with
//   TFD_TIMER_CANCEL_ON_SET whenever the wall clock is set, and on resume
//   (which moves the wall clock against the monotonic one): clockChanged.
// One wake may be told by both; acting twice costs nothing when nothing is due.
class WallClockWatcher : public QObject {
    Q_OBJECT

public:
    // Of logind's manager (LoginSessionWatcher names the service and the manager).
    static inline const QString prepareForSleepSignal = QStringLiteral("PrepareForSleep");

    explicit WallClockWatcher(QDBusConnection loginBus, QObject* parent = nullptr);
    ~WallClockWatcher() override;

    // Whether the kernel's clock-change notice is armed.
    bool watchesClockChanges() const { return timerFd_ >= 0; }

signals:
    void machineDidWake();
    void clockChanged();

private slots:
    void prepareForSleep(bool sleeping);

private:
    bool armClockChangeTimer();
    void readClockChangeTimer();

    QDBusConnection loginBus_;
    int timerFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace platform
