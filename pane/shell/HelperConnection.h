#pragma once

#include "platform/ipc/DBusProxy.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

// The pane's side of the helper: finding the scheduler's server on the bus
// (com.vantorel.FerloScheduler), starting the helper when it is missing
// (D-Bus activation), registering it as a login item (the XDG autostart
// entry of ComVantorel_FerloHelperLoginItem, naming this bundle's helper) and
// removing that item when the helper is ended, ending stale helpers, and
// sending the scheduler its messages.
//
// A stale helper is one whose executable is not the bundle's helper (another
// path), whose executable changed after it started, or any helper while the
// pane runs a new version. It is found through the bus name's owner process
// (GetConnectionUnixProcessID) and ended with SIGTERM, then SIGKILL when
// forced.
//
// Nothing here waits on the helper on the main thread except start-up's
// name-owner query; run-state questions answer through callbacks.
class ComVantorel_FerloHelperConnection : public QObject {
    Q_OBJECT

public:
    explicit ComVantorel_FerloHelperConnection(QObject* parent = nullptr);

    // The scheduler's proxy; starts the helper when nobody owns the name and
    // looks once more (a helper that registers later is found next time).
    std::optional<platform::DBusProxy> helperProxy();
    std::optional<platform::DBusProxy> helperProxyNoLaunch() const;

    // Registers the helper as a login item, and starts it unless a current
    // one runs; a stale one is ended first, and the new one asked for once
    // the old has let go of its name.
    void deployHelper();
    // For a window that needs the helper now (the rule editor's server
    // panel): starts it as deployHelper() does unless it runs, and tells
    // `done`, on `context` and never after it is gone, whether it runs.
    void launch(QObject* context, std::function<void(bool started)> done);
    // Ends stale helpers; true when a start is needed.
    bool undeployHelperIfNeeded(bool force);
    // Removes the helper's login item (when it names this bundle's helper)
    // and ends every running helper (SIGTERM, with `force` SIGKILL after it).
    void undeployHelper(bool force = false);

    // The pane runs another version than last time: every running helper is stale.
    void setNewVersion(bool on) { newVersion_ = on; }

    // Queues a one-way message; false when it could not be sent (no helper,
    // no bus).
    bool send(const QString& method, const QVariantList& arguments = {});

    // Asks a flag of the scheduler without blocking: `done` gets the answer,
    // or none when the helper could not be reached in `timeoutMs`.
    void askFlag(const QString& method, int timeoutMs, std::function<void(std::optional<bool>)> done);
    // The same question to another of the helper's servers (none: no answer).
    void askFlag(const std::optional<platform::DBusProxy>& proxy, const QString& method, int timeoutMs,
                 std::function<void(std::optional<bool>)> done);
    // The helper's notifier server; none when nobody owns its name.
    static std::optional<platform::DBusProxy> notifierProxy();

    // The executable the bundle's helper runs (its Info.plist
    // "CFBundleExecutable" inside ferloHelperPath).
    static QString helperExecutablePath();
    // The process owning the scheduler's bus name, 0 when none.
    static quint32 helperProcessID();

signals:
    // A start asked for by deployHelper() ended (the helper owns its name, or not).
    void launchFinished(bool started);

private:
    // The autostart entry that starts this bundle's helper at login; nothing
    // is written when the bundle has no helper.
    static void addLoginItem();
    static void removeLoginItem();
    // Asks the bus to start the helper (StartServiceByName); launchFinished follows.
    void startByActivation(QDBusConnection bus);

    bool newVersion_ = false;
};
