#include "helper/remote/FerloRemoteOpenPanelService.h"

#include "model/engine/Helper.h"
#include "pemmet/Logging.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/net/URLObject.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace {

using Interface = ComVantorel_FerloHelper::RemoteOpenPanel;

// The server of a request: none for an empty archive; an error for one
// that holds anything but a server.
std::optional<FerloRemoteOpenPanelController::ServerDataPtr> serverFromArchive(const QByteArray& archive,
                                                                               platform::Error* error)
{
    if (archive.isEmpty())
        return FerloRemoteOpenPanelController::ServerDataPtr();
    if (archive.size() > Interface::maxServerArchiveBytes) {
        *error = {QStringLiteral("FerloRemoteOpenPanel"), 1, QStringLiteral("the server archive is too large")};
        return std::nullopt;
    }
    ComVantorel_FerloServerData::registerClass();
    const platform::Value root = platform::KeyedUnarchiver::unarchivedObject(
        archive, {ComVantorel_FerloServerData::archivedClassName(), platform::URLObject::archivedClassName()}, error);
    auto server = root.as<ComVantorel_FerloServerData>();
    if (!server) {
        if (error->description.isEmpty())
            *error = {QStringLiteral("FerloRemoteOpenPanel"), 2, QStringLiteral("the archive holds no server")};
        return std::nullopt;
    }
    return server;
}

} // namespace

FerloRemoteOpenPanelService::FerloRemoteOpenPanelService(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)),
      callerWatcher_(new QDBusServiceWatcher(this)), controller_(this)
{
    callerWatcher_->setConnection(bus_);
    callerWatcher_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    connect(callerWatcher_, &QDBusServiceWatcher::serviceUnregistered, this,
            [this](const QString& name) { callerVanished(name); });
}

FerloRemoteOpenPanelService::~FerloRemoteOpenPanelService() = default;

bool FerloRemoteOpenPanelService::registerObject(platform::Error* error)
{
    if (bus_.registerObject(Interface::panelPath, this, QDBusConnection::ExportScriptableSlots))
        return true;
    return platform::fail(error, {QStringLiteral("FerloRemoteOpenPanel"), 3,
                                  QStringLiteral("Could not publish %1: %2").arg(Interface::panelPath,
                                                                                bus_.lastError().message())});
}

void FerloRemoteOpenPanelService::runRemoteOpenPanelForWindow(const QByteArray& serverArchive,
                                                             const QStringList& completionURLs, qulonglong window)
{
    runRemoteOpenPanelWithServer(serverArchive, completionURLs, message().service(), WId(window));
}

bool FerloRemoteOpenPanelService::fromCaller() const
{
    return !caller_.isEmpty() && message().service() == caller_;
}

void FerloRemoteOpenPanelService::raiseRemoteOpenPanel()
{
    // Only the pane whose request is under way.
    if (fromCaller())
        controller_.raiseWindows();
}

void FerloRemoteOpenPanelService::appDidHide()
{
    if (fromCaller())
        controller_.appDidHide();
}

void FerloRemoteOpenPanelService::appDidUnhide()
{
    if (fromCaller())
        controller_.appDidUnhide();
}

void FerloRemoteOpenPanelService::runRemoteOpenPanelWithServer(const QByteArray& serverArchive,
                                                              const QStringList& completionURLs,
                                                              const QString& caller, WId window)
{
    platform::Error error;
    const auto server = serverFromArchive(serverArchive, &error);
    if (!server || completionURLs.size() > Interface::maxCompletionURLs) {
        PemmetLog(QStringLiteral("Caught exception try to run remote open panel: %1")
                      .arg(server ? QStringLiteral("too many completion URLs") : error.description));
        sendServerDataSelected(bus_, caller, nullptr);
        return;
    }
    QList<QUrl> urls;
    for (const QString& text : completionURLs)
        if (const QUrl url(text, QUrl::StrictMode); url.isValid() && !url.host().isEmpty())
            urls.append(url);
    if (!caller_.isEmpty())
        callerWatcher_->removeWatchedService(caller_);
    caller_ = caller;
    callerWatcher_->addWatchedService(caller);
    controller_.runRemoteOpenPanelWithServer(
        *server, urls, [bus = bus_, caller](const auto& chosen) { sendServerDataSelected(bus, caller, chosen); },
        window);
}

bool FerloRemoteOpenPanelService::sendServerDataSelected(QDBusConnection bus, const QString& caller,
                                                        const FerloRemoteOpenPanelController::ServerDataPtr& server)
{
    QByteArray archive;
    if (server) {
        platform::Error error;
        archive = platform::KeyedArchiver::archivedData(platform::Value(server), &error);
        if (archive.isEmpty())
            PemmetLog(QStringLiteral("Could not archive the chosen server: %1").arg(error.description));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(caller, Interface::callbackPath, Interface::callbackInterface,
                                                       Interface::serverDataSelected);
    call << archive;
    call.setAutoStartService(false);
    if (bus.send(call))
        return true;
    PemmetLog(QStringLiteral("Could not answer the remote folder request of %1.").arg(caller));
    return false;
}

void FerloRemoteOpenPanelService::callerVanished(const QString& caller)
{
    if (caller != caller_)
        return;
    callerWatcher_->removeWatchedService(caller);
    caller_.clear();
    controller_.cancelAll();
}
