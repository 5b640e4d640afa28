#include "pane/common/pickers/ServerPanelRequest.h"

#include "model/engine/Helper.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/net/URLObject.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDialog>
#include <QWidget>

namespace {

using Interface = ComVantorel_FerloHelper::RemoteOpenPanel;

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

ComVantorel_FerloServerPanelRequest::~ComVantorel_FerloServerPanelRequest()
{
    if (registered_ && helper_)
        QDBusConnection(helper_->connection()).unregisterObject(Interface::callbackPath);
    delete blocker_;
}

bool ComVantorel_FerloServerPanelRequest::listen()
{
    QDBusConnection bus = helper_->connection();
    QDBusConnectionInterface* busInterface = bus.interface();
    if (!bus.isConnected() || !busInterface)
        return false;
    helperOwner_ = busInterface->serviceOwner(helper_->service()).value();
    if (helperOwner_.isEmpty())
        return false;
    registered_ = bus.registerObject(Interface::callbackPath, Interface::callbackInterface, this,
                                     QDBusConnection::ExportScriptableSlots);
    if (!registered_)
        return false;
    watcher_ = new QDBusServiceWatcher(helper_->service(), bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString& oldOwner, const QString&) {
                if (oldOwner == helperOwner_)
                    finish(nullptr);
            });
    return true;
}

void ComVantorel_FerloServerPanelRequest::start(const ServerPtr& server, const QStringList& completionURLs,
                                                QWidget* window, Completion done)
{
    done_ = std::move(done);
    waiting_ = true;
    if (!helper_ || !listen()) {
        finish(nullptr);
        return;
    }
    QByteArray archive;
    if (server)
        archive = platform::KeyedArchiver::archivedData(platform::Value(server));
    if (!helper_->send(Interface::run, {archive, completionURLs})) {
        finish(nullptr);
        return;
    }
    if (window) {
        blocker_ = new QDialog(window->window(), Qt::FramelessWindowHint);
        blocker_->setObjectName(QStringLiteral("ServerPanelWait"));
        blocker_->setWindowModality(Qt::WindowModal);
        blocker_->setWindowOpacity(0.0);
        blocker_->resize(1, 1);
        blocker_->open();
    }
}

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
    if (Completion done = std::exchange(done_, {}))
        done(server);
}
