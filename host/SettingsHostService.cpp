#include "host/SettingsHostService.h"

#include "host/SettingsHost.h"
#include "model/engine/Helper.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <utility>

namespace {

// The owner may go between our failed claim and the call: claim again then,
// a few times, rather than give up on a name that has just become free.
constexpr int claimRounds = 3;

// A local, absolute path of sane length, or an empty string: anyone on the
// bus may call, and the user still chooses in the folder picker.
QString usablePath(const QString& uri)
{
    const QUrl url(uri, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty())
        return QString();
    const QString path = url.toLocalFile();
    if (!ComVantorel_FerloHelper::Announcements::isOpenablePath(path))
        return QString();
    return path;
}

} // namespace

SettingsHostService::SettingsHostService(SettingsHost& host, QDBusConnection connection)
    : host_(host), connection_(std::move(connection))
{
    connect(&host_, &SettingsHost::closing, this, &SettingsHostService::release);
}

SettingsHostService::~SettingsHostService()
{
    release();
    if (registered_)
        connection_.unregisterObject(objectPath);
}

void SettingsHostService::release()
{
    closing_ = true;
    if (std::exchange(owner_, false))
        connection_.unregisterService(serviceName);
}

bool SettingsHostService::refusedAsClosing()
{
    if (!closing_)
        return false;
    sendErrorReply(closingError, QStringLiteral("The settings window is closing."));
    return true;
}

SettingsHostService::Start SettingsHostService::claimOrForward(const QStringList& files)
{
    for (int round = 0; round < claimRounds; ++round) {
        switch (claim()) {
        case Claim::Owned:
        case Claim::Unavailable:
            return Start::Run;
        case Claim::Taken:
            break;
        }
        bool gone = false;
        if (forward(files, &gone))
            return Start::Forwarded;
        if (!gone)
            return Start::Failed;
    }
    return Start::Failed;
}

SettingsHostService::Claim SettingsHostService::claim()
{
    // Without a session bus there is no session-wide name to find another
    // window by, and so no clash this could detect: the window just runs.
    if (!connection_.isConnected())
        return Claim::Unavailable;
    if (!registered_ && !connection_.registerObject(objectPath, this, QDBusConnection::ExportAllSlots)) {
        std::fprintf(stderr, "ferlosettings: could not serve %s; running alone.\n", qPrintable(objectPath));
        return Claim::Unavailable;
    }
    registered_ = true;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = connection_.interface()->registerService(
        serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
        owner_ = true;
        return Claim::Owned;
    }
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceNotRegistered)
        return Claim::Taken;
    std::fprintf(stderr, "ferlosettings: could not claim %s (%s); running alone.\n", qPrintable(serviceName),
                 qPrintable(reply.error().message()));
    return Claim::Unavailable;
}

bool SettingsHostService::forward(const QStringList& files, bool* gone)
{
    QDBusMessage message;
    if (files.isEmpty()) {
        message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Activate"));
        message << QVariantMap();
    } else {
        QStringList uris;
        for (const QString& file : files)
            uris << QString::fromUtf8(QUrl::fromLocalFile(file).toEncoded());
        message = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Open"));
        message << uris << QVariantMap();
    }
    // Never starts a service: only a window that runs now may take the files.
    message.setAutoStartService(false);
    const QDBusMessage reply = connection_.call(message, QDBus::Block, forwardTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    // A window that is closing has let go of the name by the time it answers.
    *gone = reply.errorName() == QDBusError::errorString(QDBusError::ServiceUnknown) ||
            reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner") ||
            reply.errorName() == closingError;
    error_ = QStringLiteral("the settings window that is already open did not answer (%1: %2)")
                 .arg(reply.errorName(), reply.errorMessage());
    return false;
}

void SettingsHostService::Activate(const QVariantMap&)
{
    if (refusedAsClosing())
        return;
    // Answered first, so the caller ends at once; the window then comes forward.
    QTimer::singleShot(0, &host_, [this] { host_.activate(); });
}

void SettingsHostService::Open(const QStringList& uris, const QVariantMap&)
{
    if (refusedAsClosing())
        return;
    QStringList paths;
    for (const QString& uri : uris) {
        const QString path = usablePath(uri);
        if (path.isEmpty())
            std::fprintf(stderr, "ferlosettings: ignored a file to open without a usable local path.\n");
        else
            paths << path;
    }
    // The pane's import asks in a sheet: answer the caller before it opens.
    QTimer::singleShot(0, &host_, [this, paths] {
        host_.activate();
        host_.openFiles(paths);
    });
}

void SettingsHostService::ActivateAction(const QString& actionName, const QVariantList&, const QVariantMap&)
{
    sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("This window has no action \u201c%1\u201d.").arg(actionName));
}
