#pragma once

#include <QDBusConnection>
#include <QObject>

#include <memory>

class FerloHelperDelegate;
class FerloLogRotation;
class FerloScheduler;
class FerloStatusItem;
class FerloStatusMenuModel;
class FerloUpdateChecker;
class FerloUserNotificationDelegate;

namespace platform {
class WallClockWatcher;
}

// The helper's parts that face the user, made and joined at start-up:
// - log upkeep at once (weekly rotation with the purges of the uninstall log
//   and of old Trash databases; leftover preference copies at start-up);
// - when launching has finished: the notifier's server, the status icon
//   (only in a widget application with a tray; the helper works without a
//   display) and update checks (of the feed the helper's bundle names in
//   "SUFeedURL"; without one nothing is checked, and a check the user asks
//   for ends at once with the reason, which the pane shows).
// On waking from sleep, and when the clock is set (as `wallClock`, the
// helper's one watcher, tells), a log rotation that fell due meanwhile runs
// at once.
// The pane's requests reach them through the delegate's signals. A newer
// version found is logged and shown as a notification with its page; the
// helper never downloads or runs anything from the feed.
class FerloHelperDesktop : public QObject {
    Q_OBJECT

public:
    FerloHelperDesktop(FerloHelperDelegate& delegate, FerloScheduler& scheduler, QDBusConnection bus,
                       platform::WallClockWatcher& wallClock, QObject* parent = nullptr);
    ~FerloHelperDesktop() override;

    void applicationDidFinishLaunching();

    FerloUserNotificationDelegate* notifier() const { return notifier_.get(); }
    FerloStatusItem* statusItem() const { return statusItem_.get(); }
    FerloUpdateChecker* updateChecker() const { return updateChecker_.get(); }

private:
    void startUpdateChecks();
    void offerUpdate(const QString& version, const QString& page);
    // Tells the pane that a check the user asked for ended; `failure` says
    // why nothing was found when the check could not be made.
    void announceUpdateCheckCompleted(bool manual, const QString& failure = QString());
    static void openPreferences();

    FerloHelperDelegate& delegate_;
    FerloScheduler& scheduler_;
    QDBusConnection bus_;
    std::unique_ptr<FerloLogRotation> logRotation_;
    std::unique_ptr<FerloUserNotificationDelegate> notifier_;
    std::unique_ptr<FerloStatusMenuModel> statusModel_;
    std::unique_ptr<FerloStatusItem> statusItem_;
    std::unique_ptr<FerloUpdateChecker> updateChecker_;
};
