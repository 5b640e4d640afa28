/*
 * Carries one server edit over the bus and back. start() claims the callback path and a watch on
 * the helper's name, then archives the server, sends the call without blocking and puts up the
 * dialog that blocks the window; the answer comes later through serverDataSelected(). Answers,
 * failures and the helper's departure all go through finish(), which waiting_ makes a no-op after
 * its first run, so they can race without running the completion twice.
 */
#include "pane/common/pickers/ServerPanelRequest.h"

#include "model/engine/Helper.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/net/URLObject.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDialog>
#include <QEvent>
#include <QWidget>

namespace {

using Interface = ComVantorel_FerloHelper::RemoteOpenPanel;

// Null stands for a cancelled panel (an empty archive) as well as an unusable one, so the caller
// cannot tell them apart. The size is checked before any decoding, and the class list limits
// decoding to server data and the URL objects inside it.
ComVantorel_FerloServerPanelRequest::ServerPtr serverFromArchive(const QByteArray& archive)
{
    if (archive.isEmpty() || archive.size() > Interface::maxServerArchiveBytes)
        return nullptr;
    ComVantorel_FerloServerData::registerClass();
    return platform::KeyedUnarchiver::unarchivedObject(
               archive, {ComVantorel_FerloServerData::archivedClassName(), platform::URLObject::archivedClassName()})
        .as<ComVantorel_FerloServerData>();
}

} // namespace

ComVantorel_FerloServerPanelRequest::ComVantorel_FerloServerPanelRequest(std::optional<platform::DBusProxy> helper,
                                                                         QObject* parent)
    : QObject(parent), helper_(std::move(helper))
{
}

// A request destroyed while it waits drops its completion without calling it.
ComVantorel_FerloServerPanelRequest::~ComVantorel_FerloServerPanelRequest()
{
    if (registered_ && helper_)
        QDBusConnection(helper_->connection()).unregisterObject(Interface::callbackPath);
    // The dialog is a child of the asking window, so it would outlive this object; the pointer is
    // already null if the window took it along.
    delete blocker_;
}

// Needs helper_ to be set, which start() checks first. Registering fails when the callback path is
// taken, so two requests cannot wait on one connection at the same time.
bool ComVantorel_FerloServerPanelRequest::listen()
{
    QDBusConnection bus = helper_->connection();
    QDBusConnectionInterface* busInterface = bus.interface();
    if (!bus.isConnected() || !busInterface)
        return false;
    // The unique name (of the form :1.42) is kept because that is what a message gives as its
    // sender, not the well-known name.
    helperOwner_ = busInterface->serviceOwner(helper_->service()).value();
    if (helperOwner_.isEmpty())
        return false;
    // Registered before the request is sent, so that even a fast answer finds its object. Only
    // slots marked scriptable are exported.
    registered_ = bus.registerObject(Interface::callbackPath, Interface::callbackInterface, this,
                                     QDBusConnection::ExportScriptableSlots);
    if (!registered_)
        return false;
    watcher_ = new QDBusServiceWatcher(helper_->service(), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                // If :1.42 was asked, a change from :1.42 to nobody ends the wait, while a later
                // change from nobody to :1.50 does not.
                if (oldOwner == helperOwner_)
                    finish(nullptr);
            });
    return true;
}

void ComVantorel_FerloServerPanelRequest::start(const ServerPtr& server, const QStringList& completionURLs,
                                                QWidget* window, Completion done)
{
    done_ = std::move(done);
    // Set before the first check that can fail, because finish() does nothing unless a wait is on
    // and the completion would never run.
    waiting_ = true;
    if (!helper_ || !listen()) {
        finish(nullptr);
        return;
    }
    QByteArray archive;
    if (server)
        archive = platform::KeyedArchiver::archivedData(platform::Value(server));
    send(archive, completionURLs, window);
    // No blocker may go up once the wait has ended: finish() would not run again to take it down.
    if (!waiting_)
        return;
    if (window) {
        window_ = window->window();
        window_->installEventFilter(this);
        // A modal dialog blocks its parent only while shown, so it is shown, but as one fully
        // transparent pixel. open() returns at once.
        blocker_ = new QDialog(window->window(), Qt::FramelessWindowHint);
        blocker_->setObjectName(QStringLiteral("ServerPanelWait"));
        blocker_->setWindowModality(Qt::WindowModal);
        blocker_->setWindowOpacity(0.0);
        blocker_->resize(1, 1);
        blocker_->open();
    }
}

// A window id of 0 tells the helper that no window asked.
void ComVantorel_FerloServerPanelRequest::send(const QByteArray& archive, const QStringList& completionURLs,
                                               QWidget* window)
{
    const qulonglong windowId = window ? qulonglong(window->window()->winId()) : 0;
    QDBusMessage call = QDBusMessage::createMethodCall(helper_->service(), Interface::panelPath,
                                                       Interface::panelInterface, Interface::runForWindow);
    call << archive << completionURLs << windowId;
    // A helper started by this call would have another unique name than helperOwner_, and its
    // answer would be ignored.
    call.setAutoStartService(false);
    QDBusConnection bus = helper_->connection();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    // The archive and URLs are captured for the plain request, which may be needed after start()
    // has returned. A reply without error ends nothing: the wait goes on until
    // serverDataSelected().
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, archive, completionURLs](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusError::ErrorType error = call->isError() ? call->error().type() : QDBusError::NoError;
        if (error == QDBusError::UnknownObject || error == QDBusError::UnknownMethod
            || error == QDBusError::UnknownInterface)
            sendPlain(archive, completionURLs);
        // A helper slow to confirm may still answer; one that leaves ends the wait.
        else if (error != QDBusError::NoError && error != QDBusError::NoReply && error != QDBusError::Timeout)
            finish(nullptr);
    });
}

void ComVantorel_FerloServerPanelRequest::sendPlain(const QByteArray& archive, const QStringList& completionURLs)
{
    // The error that leads here may arrive after the wait has ended, and a panel opened then would
    // have nobody listening.
    if (waiting_ && !helper_->send(Interface::run, {archive, completionURLs}))
        finish(nullptr);
}

// Only observes: each event still goes on to the window.
bool ComVantorel_FerloServerPanelRequest::eventFilter(QObject* watched, QEvent* event)
{
    if (waiting_ && watched == window_) {
        switch (event->type()) {
        case QEvent::WindowActivate:
            tellPanel(Interface::raise);
            break;
        case QEvent::WindowStateChange:
        case QEvent::Hide:
        case QEvent::Show:
            followWindowShown();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// helper_ addresses another object, so a proxy for the panel's path is built on the same
// connection. The result is ignored, as the wait does not depend on it.
void ComVantorel_FerloServerPanelRequest::tellPanel(const QString& method)
{
    platform::DBusProxy(helper_->service(), Interface::panelPath, Interface::panelInterface, helper_->connection(),
                        helper_->timeout())
        .send(method, {});
}

void ComVantorel_FerloServerPanelRequest::followWindowShown()
{
    // Minimising can bring several events, but only the first changes windowAway_ and sends hide.
    // Maximising leaves it false and sends nothing.
    const bool away = window_->isHidden() || window_->isMinimized();
    if (away == windowAway_)
        return;
    windowAway_ = away;
    tellPanel(away ? Interface::hide : Interface::unhide);
}

// A direct call within the process has no sender and skips that check.
void ComVantorel_FerloServerPanelRequest::serverDataSelected(const QByteArray& archive)
{
    // Anyone on the bus may call: only the helper that was asked answers.
    if (!waiting_ || (calledFromDBus() && message().service() != helperOwner_))
        return;
    finish(serverFromArchive(archive));
}

void ComVantorel_FerloServerPanelRequest::finish(const ServerPtr& server)
{
    if (!waiting_)
        return;
    waiting_ = false;
    if (watcher_)
        watcher_->setWatchedServices({});
    if (registered_) {
        QDBusConnection(helper_->connection()).unregisterObject(Interface::callbackPath);
        registered_ = false;
    }
    if (blocker_) {
        blocker_->close();
        blocker_->deleteLater();
    }
    if (window_)
        window_->removeEventFilter(this);
    // Runs last and from a local, so no member is touched after it, even if the completion lets go
    // of this request.
    if (Completion done = std::exchange(done_, {}))
        done(server);
}
