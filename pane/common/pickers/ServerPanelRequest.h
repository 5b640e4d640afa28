#pragma once

#include "model/actions/ServerData.h"
#include "platform/ipc/DBusProxy.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QDBusServiceWatcher;
class QWidget;

// One request to the helper's server panel: a one-way
// runRemoteOpenPanelWithServer call to the helper, answered by the helper's
// one-way serverDataSelected call to this connection's unique name (see
// ComVantorel_FerloHelper::RemoteOpenPanel). While it waits, an
// invisible window-modal dialog blocks the window that asked.
//
// The helper is told which window asked (its window id), so that its
// windows stay above that window rather than above every program; while
// the wait lasts, the window coming to the front brings them up too, and
// the window being minimised or hidden takes them off the screen until it
// comes back. A helper that does not know such requests gets the plain one.
//
// The wait ends exactly once, with the chosen server or none (cancelled):
// the helper's answer; the helper leaving the bus (its name's owner changes);
// or at once when no helper can be asked. Only the helper that was asked is
// listened to: a call from any other sender is ignored; an archive that is
// too large or holds no server counts as none.
class ComVantorel_FerloServerPanelRequest : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    using ServerPtr = std::shared_ptr<ComVantorel_FerloServerData>;
    using Completion = std::function<void(const ServerPtr& server)>;

    // `helper` is the helper's scheduler proxy, none when it cannot be had.
    ComVantorel_FerloServerPanelRequest(std::optional<platform::DBusProxy> helper, QObject* parent = nullptr);
    ~ComVantorel_FerloServerPanelRequest() override;

    // Asks the helper to edit `server` (none for a new one), offering
    // `completionURLs`; blocks `window` (may be null) until the answer.
    // `done` runs once, possibly before start() returns.
    void start(const ServerPtr& server, const QStringList& completionURLs, QWidget* window, Completion done);
    bool isWaiting() const { return waiting_; }
    // The invisible dialog that blocks the window while waiting.
    QDialog* blocker() const { return blocker_; }

public slots:
    // The helper's answer: an archive of the chosen server, empty for none.
    Q_SCRIPTABLE void serverDataSelected(const QByteArray& server);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const ServerPtr& server);
    bool listen();
    // Sends the request naming `window`, else, to a helper without the
    // request object, the plain one.
    void send(const QByteArray& archive, const QStringList& completionURLs, QWidget* window);
    void sendPlain(const QByteArray& archive, const QStringList& completionURLs);
    // Calls `method` of the helper's request object, one-way.
    void tellPanel(const QString& method);
    // Tells the helper when the window leaves the screen or comes back.
    void followWindowShown();

    std::optional<platform::DBusProxy> helper_;
    QString helperOwner_;
    QDBusServiceWatcher* watcher_ = nullptr;
    QPointer<QDialog> blocker_;
    QPointer<QWidget> window_;
    Completion done_;
    bool waiting_ = false;
    bool registered_ = false;
    bool windowAway_ = false; // minimised or hidden, as last told
};
