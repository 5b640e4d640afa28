#pragma once

#include "worker/SchedulerConnection.h"

#include "platform/ipc/DBusProxy.h"

#include <QDBusConnection>

#include <optional>

// The scheduler of the helper on the session bus (or the bus set with
// ComVantorel_FerloCommon::setBusConnection), every call bounded by
// ComVantorel_FerloHelper::Scheduler::callTimeoutMs. The proxy is
// made on first use; while nobody owns the scheduler's name every call
// answers "no answer" at once and the next call looks again.
class ComVantorel_FerloDBusSchedulerConnection final : public ComVantorel_FerloSchedulerConnection {
public:
    explicit ComVantorel_FerloDBusSchedulerConnection(int timeoutMs);

    std::optional<platform::Dictionary> lastFileEventForPath(const QString& path,
                                                             const QString& folderIdentifier) override;
    std::optional<bool> isRunning() override;
    bool updateSchedulingForFolder(const QString& folderIdentifier, const platform::Dictionary& metrics) override;

private:
    // The cached proxy, or none (logged) when the scheduler is not on the bus.
    const platform::DBusProxy* schedulerProxy();

    int timeoutMs_;
    std::optional<platform::DBusProxy> proxy_;
};
