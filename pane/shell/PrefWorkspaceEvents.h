#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <memory>

namespace platform {
class LoginSessionWatcher;
class MountWatcher;
class WallClockWatcher;
} // namespace platform

// The desktop's events after which what a rule refers to may have come or
// gone: a volume was mounted or unmounted (the mount table, watched for
// changes), the machine woke from sleep (logind's PrepareForSleep(false)),
// or this login session became the active one again (logind's session
// "Active"). Each is announced as changed(); the pane answers by checking
// every rule again.
//
// Without a readable mount table or without logind the events of that
// source are simply never heard. Main thread only.
class ComVantorel_FerloPrefWorkspaceEvents final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ComVantorel_FerloPrefWorkspaceEvents)

public:
    explicit ComVantorel_FerloPrefWorkspaceEvents(QObject* parent = nullptr);
    ~ComVantorel_FerloPrefWorkspaceEvents() override;

    // Watches the mount table at `source` (a file in the mountinfo format)
    // from now on, instead of the one watched so far.
    void watchMounts(const QString& source);
    // Hears logind on `systemBus` from now on, instead of the bus heard so far.
    void watchLogin(QDBusConnection systemBus);
    // The defaults: the process's mount table and the system bus.
    void start();

    // The login session followed, empty until logind named it.
    QString sessionPath() const;

signals:
    // What happened, for the log: "mount", "unmount", "wake" or "session".
    void changed(const QString& event);

private:
    std::unique_ptr<platform::MountWatcher> mounts_;
    std::unique_ptr<platform::LoginSessionWatcher> session_;
    // Its wake only: the pane keeps no timers by the wall clock.
    std::unique_ptr<platform::WallClockWatcher> sleep_;
};
