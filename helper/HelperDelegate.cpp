/*
 * Puts the scheduler on the session's bus: slots check what arrives, forward it to the scheduler
 * and answer bad input with an error, while the scheduler's signals go out as announcements.
 * publishServers takes the server name, and server_ stays set as long as this object holds it;
 * nameLost and applicationWillTerminate both end by emptying it. Requests about updates and the
 * status icon are passed on as signals. Both ways of being told to quit, terminate and losing the
 * name, mark the scheduler as terminating before quitRequested goes out.
 */
#include "helper/HelperDelegate.h"

#include "helper/FerloPreferencesLauncher.h"
#include "helper/Scheduler.h"

#include "model/engine/Helper.h"
#include "model/engine/SoftwareManager.h"
#include "model/files/Common.h"
#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"
#include "pemmet/Logging.h"
#include "pemmet/PathSet.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ipc/DBusCodec.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>

using Common = ComVantorel_FerloCommon;
using Keys = ComVantorel_FerloHelper::Scheduler;
using Announcements = ComVantorel_FerloHelper::Announcements;
using PathSet = ComVantorel_PemmetPathSet;

namespace {

// The first delegate constructed; later ones leave it alone, and its own destructor clears it.
FerloHelperDelegate* sharedInstance = nullptr;

// The metrics as the scheduler takes them, or an error text: every key has
// its kind, and no value passes the interface's limits.
std::optional<platform::Dictionary> checkedMetrics(const QVariantMap& received, QString* problem)
{
    platform::Dictionary metrics;
    platform::Error error;
    // Decoding comes first, so the checks below see platform values and not the bus library's
    // wrappers.
    if (!platform::DBusCodec::decodeDictionary(QVariant(received), &metrics, &error)) {
        *problem = error.description;
        return std::nullopt;
    }
    // A key that is absent reads as null and passes: the checks on all four keys reject a wrong
    // kind, not a missing value.
    const platform::Value depth = metrics.value(Keys::directoryDepthKey);
    if (!depth.isNull() && !depth.isInteger()) {
        *problem = QStringLiteral("\"directoryDepth\" must be an integer.");
        return std::nullopt;
    }
    const platform::Value requested = metrics.value(Keys::requestedSchedulingTimeKey);
    if (!requested.isNull() && !requested.isDate()) {
        *problem = QStringLiteral("\"requestedSchedulingTime\" must be a date.");
        return std::nullopt;
    }
    const platform::Value unavailable = metrics.value(Keys::unavailablePathsKey);
    if (!unavailable.isNull()) {
        // The count is tested before the loop, which bounds the work a long list can cause.
        if (!unavailable.isArray() || unavailable.toArray().count() > Keys::maxUnavailablePaths) {
            *problem = QStringLiteral("\"unavailablePaths\" must be a list of at most %1 paths.")
                           .arg(Keys::maxUnavailablePaths);
            return std::nullopt;
        }
        for (const platform::Value& path : unavailable.toArray()) {
            if (!path.isString() || path.toString().size() > Keys::maxPathLength) {
                *problem = QStringLiteral("\"unavailablePaths\" holds something that is not a path.");
                return std::nullopt;
            }
        }
    }
    const platform::Value triggers = metrics.value(Keys::triggerPathsKey);
    if (!triggers.isNull()) {
        // The size is tested before unarchiving, so an oversized archive is never parsed.
        if (!triggers.isData() || triggers.toData().size() > Keys::maxPathSetArchiveBytes) {
            *problem = QStringLiteral("\"triggerPaths\" must be a path-set archive of at most %1 bytes.")
                           .arg(Keys::maxPathSetArchiveBytes);
            return std::nullopt;
        }
        const platform::Value paths =
            platform::KeyedUnarchiver::unarchivedObject(triggers.toData(), {PathSet::archivedClassName()}, &error);
        // This one test catches both a failed unarchiving and an object of another class.
        if (!paths.as<PathSet>()) {
            *problem = QStringLiteral("\"triggerPaths\" is not a path set: %1").arg(error.description);
            return std::nullopt;
        }
        // The archive's bytes are replaced by the decoded path set, so the scheduler gets an
        // object and need not unarchive again.
        metrics.setValue(Keys::triggerPathsKey, paths);
    }
    return metrics;
}

} // namespace

FerloHelperDelegate::FerloHelperDelegate(FerloScheduler& scheduler, QDBusConnection bus, QObject* parent)
    : QObject(parent), scheduler_(scheduler), bus_(std::move(bus))
{
    if (!sharedInstance)
        sharedInstance = this;
    // Reads the debug setting at once; the bus slot of the same name reads it again later on
    // request.
    updateDebugState();
    connect(&scheduler_, &FerloScheduler::folderRunCompleted, this, [this](const QString& identifier) {
        announce(Announcements::folderRunCompleted, {{Announcements::folderKey, identifier}});
    });
    connect(&scheduler_, &FerloScheduler::schedulerDidStart, this,
            [this] { announce(Announcements::schedulerDidStart, {}); });
    connect(&scheduler_, &FerloScheduler::schedulerDidStop, this,
            [this] { announce(Announcements::schedulerDidStop, {}); });
}

FerloHelperDelegate::~FerloHelperDelegate()
{
    // Withdraws the server while the members its slots use still exist. After an earlier
    // withdrawal this returns at once.
    applicationWillTerminate();
    if (sharedInstance == this)
        sharedInstance = nullptr;
}

FerloHelperDelegate* FerloHelperDelegate::sharedHelper()
{
    return sharedInstance;
}

bool FerloHelperDelegate::publishServers()
{
    // Connected before the name is requested, so a loss right after publishing is heard.
    if (QDBusConnectionInterface* bus = bus_.interface())
        connect(bus, &QDBusConnectionInterface::serviceUnregistered, this, &FerloHelperDelegate::nameLost);
    server_.emplace(bus_);
    platform::Error error;
    if (!server_->publish(this, Common::helperObjectPath, Common::schedulerServerName, &error,
                          platform::DBusServer::Takeover::Replace)) {
        PemmetLog(QStringLiteral("Could not register server: %1").arg(error.description));
        // An empty server_ tells nameLost and applicationWillTerminate that there is nothing to
        // withdraw.
        server_.reset();
        return false;
    }
    return true;
}

void FerloHelperDelegate::applicationDidFinishLaunching()
{
    const auto helperDomain = Common::preferenceDomain(Common::helperPreferencesDomainName);
    const platform::Value runState = helperDomain->value(Common::runStateKey);
    // A missing value counts as true, so a first launch starts the scheduler; a stored false, as
    // FerloScheduler::stop writes, keeps it stopped.
    if (runState.isNull() || runState.toBool())
        scheduler_.start();
    checkUninstallLog();
}

void FerloHelperDelegate::checkUninstallLog()
{
    if (!ComVantorel_FerloSoftwareManager::sharedInstance().hasUninstallLogEntriesSinceLastCheck())
        return;
    // A user who has no Trash folder object gets no run, and the log entries are not looked at
    // further here.
    if (const auto trash = ComVantorel_FerloFolder::trashFolder())
        scheduler_.triggerRunForFolder(trash);
}

bool FerloHelperDelegate::openFile(const QString& path)
{
    if (!Announcements::isOpenablePath(path)) {
        PemmetLog(QStringLiteral("Ignored a file to open without a usable path: %1").arg(path));
        return false;
    }
    // Each file gets its own launcher, so several files can wait side by side with their own
    // deadlines. The parent frees a launcher still waiting when the helper ends.
    auto* launcher = new FerloPreferencesLauncher(bus_, preferencesOpener_, this);
    // Zero, the member's initial value, or a negative number selects the launcher's default.
    const int timeoutMs = preferencesTimeoutMs_ > 0 ? preferencesTimeoutMs_ : FerloPreferencesLauncher::launchTimeoutMs;
    launcher->openAndWait(
        [this, launcher, path](bool launched) {
            // The callback runs inside the launcher's finish, so the launcher must be deleted
            // later and not here.
            launcher->deleteLater();
            if (launched)
                announce(Announcements::openFileNotification, {{Announcements::fileKey, path}});
            else
                PemmetLog(QStringLiteral("Ferlo pref pane not fully launched."));
        },
        timeoutMs);
    // True means that the path was accepted. Whether the window came up is known later, in the
    // callback.
    return true;
}

void FerloHelperDelegate::applicationWillTerminate()
{
    if (!server_)
        return;
    PemmetLog(QStringLiteral("Deregistering..."));
    server_.reset();
    // Flushed here because the program may end soon after.
    PemmetLog(QStringLiteral("Done"));
    PemmetFlushLog();
}

void FerloHelperDelegate::scheduleUpdateCheck(qlonglong seconds)
{
    // A negative interval is refused before the signal, so listeners get zero or more seconds. The
    // cast drops refuse's bool in a void slot.
    if (seconds < 0)
        return void(refuse(QStringLiteral("a negative update check interval")));
    emit updateCheckScheduleRequested(seconds);
}

void FerloHelperDelegate::updateIncludeProfile(bool include)
{
    emit updateProfileRequested(include);
}

void FerloHelperDelegate::checkForUpdatesInBackground()
{
    // The flag tells listeners whether the user asked: false here, true in checkForUpdates.
    emit updateCheckRequested(false);
}

void FerloHelperDelegate::checkForUpdates()
{
    emit updateCheckRequested(true);
}

void FerloHelperDelegate::syncStatusBarSetting()
{
    emit statusBarSettingChanged();
}

void FerloHelperDelegate::nameLost(const QString& name)
{
    // The signal covers other names of this connection too. An empty server_ means that the name
    // was given up already, which must not count as a takeover.
    if (name != Common::schedulerServerName || !server_)
        return;
    PemmetLog(QStringLiteral("Another helper took over %1. Quitting.").arg(name));
    server_->unpublish();
    server_.reset();
    // Both marks are set before quitRequested, so whoever handles the signal can already read
    // them.
    terminateTriggered_ = true;
    scheduler_.setTerminating(true);
    emit quitRequested();
}

void FerloHelperDelegate::announce(const QString& member, const QVariantMap& userInfo)
{
    // Each announcement has the same two arguments, the object text and a map of details. A
    // finished folder run, for example, carries its identifier under folderKey; starting and
    // stopping carry an empty map.
    QDBusMessage signal = QDBusMessage::createSignal(Common::helperObjectPath, Announcements::interface, member);
    signal << Announcements::object << userInfo;
    bus_.send(signal);
}

bool FerloHelperDelegate::refuse(const QString& message)
{
    // message() is meaningful only while a bus call is handled, so calledFromDBus is asked first.
    // A call from this process is logged and gets no error reply.
    PemmetLog(QStringLiteral("Refused a request from %1: %2")
                  .arg(calledFromDBus() ? QDBusContext::message().service() : QStringLiteral("this process"), message));
    if (calledFromDBus())
        sendErrorReply(Keys::errorName, message);
    // The constant false lets a check end with "return refuse(...)", as acceptable does.
    return false;
}

bool FerloHelperDelegate::acceptable(const QString& value, qsizetype limit, const char* what)
{
    // An embedded null character is refused because C file functions would stop reading there and
    // act on a shorter path. A text of exactly `limit` UTF-16 units still passes.
    if (value.isEmpty() || value.size() > limit || value.contains(QChar(0)))
        return refuse(QStringLiteral("The %1 must be a non-empty text of at most %2 characters.")
                          .arg(QLatin1String(what))
                          .arg(limit));
    return true;
}

// ---- The interface ------------------------------------------------------------------

QVariantMap FerloHelperDelegate::lastFileEventForPath(const QString& path, const QString& folderIdentifier)
{
    // The second check is skipped once the first has failed, so a call gets at most one error
    // reply.
    if (!acceptable(path, Keys::maxPathLength, "path") || !acceptable(folderIdentifier, Keys::maxIdentifierLength, "folder identifier"))
        return {};
    const std::optional<platform::Dictionary> answer = scheduler_.lastFileEventForPath(path, folderIdentifier);
    if (!answer) {
        refuse(QStringLiteral("No folder has the identifier %1.").arg(folderIdentifier));
        // The error reply has gone out already; the bus library does not send this empty map after
        // it.
        return {};
    }
    QVariantMap reply;
    // The reply holds a key only when there is something to say: abort when it is true, the paths
    // when there is a path set. An empty map is thus a valid answer.
    if (answer->value(Keys::abortKey).toBool())
        reply.insert(Keys::abortKey, true);
    const platform::Value paths = answer->value(Keys::pathKey);
    // The path set travels as archive bytes, the same form in which updateSchedulingForFolder
    // takes its trigger paths.
    if (paths.as<PathSet>())
        reply.insert(Keys::pathKey, platform::KeyedArchiver::archivedData(paths));
    return reply;
}

bool FerloHelperDelegate::isRunning()
{
    return scheduler_.isRunning();
}

void FerloHelperDelegate::updateSchedulingForFolder(const QString& folderIdentifier, const QVariantMap& metrics)
{
    if (!acceptable(folderIdentifier, Keys::maxIdentifierLength, "folder identifier"))
        return;
    QString problem;
    // The metrics are checked as a whole before the scheduler is touched, so one bad key leaves
    // the folder's scheduling as it was.
    const std::optional<platform::Dictionary> checked = checkedMetrics(metrics, &problem);
    if (!checked) {
        refuse(QStringLiteral("Bad metrics for folder %1: %2").arg(folderIdentifier, problem));
        return;
    }
    if (!scheduler_.updateSchedulingForFolder(folderIdentifier, *checked))
        refuse(QStringLiteral("No folder has the identifier %1.").arg(folderIdentifier));
}

void FerloHelperDelegate::runForFolderWithIdentifier(const QString& folderIdentifier)
{
    // The scheduler is asked only after the identifier passed; otherwise acceptable has refused
    // already and nothing more is said.
    if (acceptable(folderIdentifier, Keys::maxIdentifierLength, "folder identifier")
        && !scheduler_.runForFolderWithIdentifier(folderIdentifier))
        refuse(QStringLiteral("No folder has the identifier %1.").arg(folderIdentifier));
}

void FerloHelperDelegate::start()
{
    scheduler_.start();
}

void FerloHelperDelegate::stop()
{
    scheduler_.stop();
}

bool FerloHelperDelegate::toggleRunState()
{
    return scheduler_.toggleRunState();
}

void FerloHelperDelegate::syncFolderScheduling()
{
    scheduler_.syncFolderScheduling();
}

void FerloHelperDelegate::tickleFolders(const QStringList& folderIdentifiers)
{
    if (folderIdentifiers.size() > Keys::maxIdentifiers) {
        refuse(QStringLiteral("At most %1 folders can be tickled at once.").arg(Keys::maxIdentifiers));
        return;
    }
    // All identifiers are checked before any folder is tickled, so a bad one at the end of the
    // list does not leave the first half done.
    for (const QString& identifier : folderIdentifiers) {
        if (!acceptable(identifier, Keys::maxIdentifierLength, "folder identifier"))
            return;
    }
    scheduler_.tickleFolders(folderIdentifiers);
}

QString FerloHelperDelegate::version()
{
    return Common::ferloVersion();
}

void FerloHelperDelegate::updateDebugState()
{
    const platform::Value debug = Common::preferences()->value(QStringLiteral("Debug"));
    // Without a stored "Debug" value the current state stays as it is.
    if (!debug.isNull())
        pemmetSetDebugOn(debug.toBool());
}

void FerloHelperDelegate::terminate()
{
    PemmetLog(QStringLiteral("Received request to terminate"));
    terminateTriggered_ = true;
    scheduler_.setTerminating(true);
    // Queued, so that the caller gets its answer before the program quits.
    QMetaObject::invokeMethod(this, &FerloHelperDelegate::quitRequested, Qt::QueuedConnection);
}

void FerloHelperDelegate::runRemoteOpenPanelWithServer(const QByteArray& server, const QStringList& completionURLs)
{
    const QString caller = message().service();
    if (remoteOpenPanelHandler_) {
        // A handler takes over the duty to answer the caller, so nothing is sent from here.
        remoteOpenPanelHandler_(server, completionURLs, caller);
        return;
    }
    PemmetLog(QStringLiteral("No display to show the remote folder panel on; answering %1 with no server.").arg(caller));
    using Panel = ComVantorel_FerloHelper::RemoteOpenPanel;
    // The answer is a new call to the caller's callback object, as the request itself is marked as
    // having no reply. The empty byte array stands for no server.
    QDBusMessage answer =
        QDBusMessage::createMethodCall(caller, Panel::callbackPath, Panel::callbackInterface, Panel::serverDataSelected);
    answer << QByteArray();
    // If the caller has gone, the bus must not start a program just to deliver this.
    answer.setAutoStartService(false);
    bus_.send(answer);
}
