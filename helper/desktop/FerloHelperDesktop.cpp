/*
 * Joins the helper's background work to what the user sees. Log upkeep starts in the constructor,
 * while the status icon, the notifier and the update checks wait for
 * applicationDidFinishLaunching, so their accessors return null until then. Requests arrive as
 * signals of the delegate and go on to the update checker or the status icon. The checker's
 * results come back as signals too: a found version becomes a notification, and the end of a check
 * the user asked for is also broadcast on the bus.
 */
#include "helper/desktop/FerloHelperDesktop.h"

#include "helper/FerloPreferencesLauncher.h"
#include "helper/HelperDelegate.h"
#include "helper/notify/FerloUserNotificationDelegate.h"
#include "helper/status/FerloStatusItem.h"
#include "helper/status/FerloStatusMenuModel.h"
#include "helper/upkeep/FerloFilePurges.h"
#include "helper/upkeep/FerloLogRotation.h"
#include "helper/upkeep/FerloLogViewer.h"
#include "helper/upkeep/FerloUpdateChecker.h"
#include "model/engine/Helper.h"
#include "model/engine/SoftwareManager.h"
#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"
#include "platform/ipc/WallClockWatcher.h"
#include "platform/system/Bundle.h"

#include <QApplication>
#include <QDBusMessage>
#include <QThread>

using Common = ComVantorel_FerloCommon;
using Announcements = ComVantorel_FerloHelper::Announcements;

FerloHelperDesktop::FerloHelperDesktop(FerloHelperDelegate& delegate, FerloScheduler& scheduler, QDBusConnection bus,
                                       platform::WallClockWatcher& wallClock, QObject* parent)
    : QObject(parent), delegate_(delegate), scheduler_(scheduler), bus_(std::move(bus)),
      logRotation_(std::make_unique<FerloLogRotation>())
{
    // Installed before scheduling, so that a rotation started by the scheduling already has its
    // purges attached.
    logRotation_->setAfterRotation([] {
        ComVantorel_FerloSoftwareManager::sharedInstance().purgeUninstallLogEntries();
        FerloFilePurges::purgeOldDBFiles(platform::Clock::currentDate());
    });
    logRotation_->scheduleLogRotation();
    FerloFilePurges::purgeBogusPreferencesFiles(platform::Clock::currentDate());
    // The rotation timer counts only time awake and ignores a set clock.
    connect(&wallClock, &platform::WallClockWatcher::machineDidWake, this, [this] {
        PemmetLog(QStringLiteral("DEBUG: Thread %1: Machine woke up.").arg(quintptr(QThread::currentThreadId()), 0, 16));
        logRotation_->fireIfDue();
    });
    connect(&wallClock, &platform::WallClockWatcher::clockChanged, logRotation_.get(), &FerloLogRotation::fireIfDue);
}

// Defined here because the header merely forward-declares the types its unique_ptr members own,
// and deleting them needs the full types.
FerloHelperDesktop::~FerloHelperDesktop() = default;

void FerloHelperDesktop::applicationDidFinishLaunching()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The model comes first because the icon is built on a reference to it. The members are
        // declared in the same order, so on destruction the icon goes before the model.
        statusModel_ = std::make_unique<FerloStatusMenuModel>(scheduler_);
        statusItem_ = std::make_unique<FerloStatusItem>(*statusModel_, bus_);
        connect(statusItem_.get(), &FerloStatusItem::viewLogsRequested, this, [] { FerloLogViewer::viewLogs(); });
        connect(statusItem_.get(), &FerloStatusItem::openPreferencesRequested, this, &FerloHelperDesktop::openPreferences);
        connect(&delegate_, &FerloHelperDelegate::statusBarSettingChanged, statusItem_.get(),
                &FerloStatusItem::syncStatusBarSetting);
        statusItem_->syncStatusBarSetting();
    }
    // Must exist before the update checks start, since offerUpdate drops a found version when
    // there is no notifier.
    notifier_ = std::make_unique<FerloUserNotificationDelegate>(bus_);
    notifier_->publish();
    startUpdateChecks();
}

void FerloHelperDesktop::startUpdateChecks()
{
    const std::optional<platform::Bundle> own = platform::Bundle::mainBundle();
    const QString feed =
        own ? own->objectForInfoDictionaryKey(FerloUpdateChecker::feedUrlInfoKey).toString() : QString();
    // Without a feed the checker still answers, so that a user who asks is told why nothing is checked.
    if (feed.isEmpty())
        PemmetLog(QStringLiteral("The helper's bundle names no update feed (\"%1\"); Ferlo does not check for "
                                 "updates, which come from the package manager.")
                      .arg(FerloUpdateChecker::feedUrlInfoKey));
    updateChecker_ = std::make_unique<FerloUpdateChecker>(QUrl(feed), Common::ferloVersion());
    FerloUpdateChecker* checker = updateChecker_.get();
    connect(&delegate_, &FerloHelperDelegate::updateCheckScheduleRequested, checker,
            &FerloUpdateChecker::scheduleUpdateCheck);
    connect(&delegate_, &FerloHelperDelegate::updateProfileRequested, checker,
            &FerloUpdateChecker::updateIncludeProfile);
    connect(&delegate_, &FerloHelperDelegate::updateCheckRequested, checker,
            [checker](bool byUser) { byUser ? checker->checkForUpdates() : checker->checkForUpdatesInBackground(); });
    // The offer is posted before the completion is announced. The announcement carries no version,
    // so the notification is where the user learns of it.
    connect(checker, &FerloUpdateChecker::updateFound, this, [this](const FerloUpdateFeed::Item& item, bool manual) {
        offerUpdate(item.version, item.page.toString());
        announceUpdateCheckCompleted(manual);
    });
    connect(checker, &FerloUpdateChecker::noUpdateFound, this,
            [this](bool manual) { announceUpdateCheckCompleted(manual); });
    connect(checker, &FerloUpdateChecker::checkAborted, this,
            [this](const QString& reason, bool manual) { announceUpdateCheckCompleted(manual, reason); });
    // Comes last, when the result handlers are connected, so that no outcome of the new cycle is
    // missed.
    checker->resetUpdateCycle();
}

void FerloHelperDesktop::offerUpdate(const QString& version, const QString& page)
{
    if (!notifier_)
        return;
    // This category is shown whatever categories the user has chosen. Passing both texts in one
    // arg() call keeps a "%2" inside the version from being taken for a placeholder.
    notifier_->postNotification(
        FerloUserNotificationDelegate::customMessageCategory, tr("A new version of Ferlo is available"),
        tr("Ferlo %1 is available from your package manager. What is new: %2").arg(version, page));
}

// Background checks end silently. For a manual one the signal carries an empty map on success, or
// the reason under updateCheckFailureKey, cut to maxUpdateCheckFailureLength characters.
void FerloHelperDesktop::announceUpdateCheckCompleted(bool manual, const QString& failure)
{
    if (!manual)
        return;
    QVariantMap userInfo;
    if (!failure.isEmpty())
        userInfo.insert(Announcements::updateCheckFailureKey, failure.left(Announcements::maxUpdateCheckFailureLength));
    QDBusMessage signal =
        QDBusMessage::createSignal(Common::helperObjectPath, Announcements::interface,
                                   Announcements::interactiveUpdateCheckCompleted);
    signal << Announcements::object << userInfo;
    bus_.send(signal);
}

void FerloHelperDesktop::openPreferences()
{
    FerloPreferencesLauncher::openPreferences();
}
