#pragma once

#include "pane/shell/SystemProfileController.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWidget>

#include <optional>

class ComVantorel_FerloPref;
class ComVantorel_FerloDebugOptionsController;
class ComVantorel_FerloModifierKeySwapper;

// The "Info" tab: the installed version, the scheduler's run state with its
// start/stop button, the status-bar switch, how often updates are checked,
// a check now, whether checks send the system profile, and the debug options.
//
// The run state is asked without blocking: the button stays disabled until
// the helper answers. A helper that cannot be reached shows as not running
// (not as stopped, which is a state of a running helper). A started update
// check gives the button back when the helper announces the end of the check,
// or after updateCheckTimeoutMs when no announcement comes; a check that could
// not be made (no update feed, an unreadable feed) is shown in an alert with
// the helper's reason.
//
// The debug options button shows only while Alt is held. A click on the
// program icon plays three puffs of smoke around it (egg): steps 0, 1 and 2
// of eggTimer, 0.13 s apart and 0.16 s before the end; clicks while it
// plays are ignored.
class ComVantorel_FerloInfoTab : public QWidget {
    Q_OBJECT

public:
    // Intervals of "UpdateCheckFrequency" 0-3: never, daily, weekly, every 30 weeks.
    static qint64 updateIntervalForIndex(qint64 index);
    static constexpr int defaultUpdateCheckFrequency = 2;
    static constexpr int runStateTimeoutMs = 5000;
    static constexpr int updateCheckTimeoutMs = 120000;

    explicit ComVantorel_FerloInfoTab(ComVantorel_FerloPref& pref, QWidget* parent = nullptr);

    // Shows the stored values (updateCheckUpdateUI) and asks the run state.
    void refresh();
    // Shows the stored values only (no question to the helper).
    void refreshSettings();
    // Asks the helper whether the scheduler runs (initializeRunStatusUI).
    void initializeRunStatusUI();
    // The run button's action: toggleRunState.
    void toggleRunStatus();
    // The scheduler's announcements.
    void runStatusChanged(bool running);
    void enableShowRunStatus(bool on);
    // The helper's status item was shown or hidden: read the domain again
    // and show its "ShowStatusInMenuBar".
    void syncShowRunStatus();
    void updateUpdateCheckFrequency(int index);
    // Tells the helper the interval of the stored frequency.
    void syncUpdateFrequency();
    void checkForUpdates();
    void updateCheckCompleted();
    void updateIncludeSystemProfileInUpdate(bool on);
    // Opens the debug options sheet (made once, then reused).
    void showDebugOptions();
    ComVantorel_FerloDebugOptionsController* debugOptionsController() const { return debugController_; }
    // Opens the system profile sheet; the controller lives while it is up.
    void showSystemProfile();
    ComVantorel_FerloSystemProfileController* systemProfileController() const { return profileController_; }

    // The product's web site, and a mail to support that names the system
    // and the program's version.
    void gotoWebsite();
    void gotoSupport();
    // "mailto:" the support address with the subject "Ferlo Support Request"
    // and a body that ends with the system and the program's version,
    // percent-encoded as a URL query.
    static QUrl supportMailUrl(const QString& systemVersion, const QString& version, const QString& build);
    // This system as the support mail names it: the distribution and the kernel.
    static QString systemVersionString();

    // The icon's action; anything but the icon as `sender` is ignored.
    void egg(QObject* sender);
    // The egg timer's action: plays step 0, 1 or 2, or ends after step 2.
    void eggTimerFired();
    static constexpr int eggStepMs = 130;
    static constexpr int eggLastStepMs = 160;
    static constexpr int eggSteps = 3;
    QTimer* eggTimer() const { return eggTimer_; }
    bool isEggRunning() const { return eggTimer_->isActive(); }

    // What the tab shows, for the window's tests.
    QString runStateText() const { return runState_->text(); }
    QPushButton* runButton() const { return runButton_; }
    QPushButton* checkNowButton() const { return checkNow_; }
    QComboBox* frequencyPopUp() const { return frequency_; }
    QCheckBox* statusBarCheckbox() const { return showStatus_; }
    // Shown beside the box where the desktop has no system tray.
    QLabel* trayNote() const { return trayNote_; }
    QTimer* updateCheckTimer() const { return updateCheckTimer_; }
    QToolButton* iconButton() const { return icon_; }
    QPushButton* debugOptionsButton() const { return debugOptions_; }
    QPushButton* showProfileButton() const { return showProfile_; }
    QPushButton* notificationsButton() const { return notifications_; }
    // Opens the pane's uninstall sheet.
    QPushButton* uninstallButton() const { return uninstall_; }
    QLabel* versionLabel() const { return version_; }

signals:
    // A puff of the egg at that point of the screen (none with reduced motion).
    void eggPoofShown(const QPointF& globalPoint);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The helper's announcements.
    void schedulerDidStart(const QString& object, const QVariantMap& userInfo);
    void schedulerDidStop(const QString& object, const QVariantMap& userInfo);
    void interactiveUpdateCheckCompleted(const QString& object, const QVariantMap& userInfo);
    void statusItemVisibilityChanged(const QString& object, const QVariantMap& userInfo);

    void askRunState(const QString& method);
    void showRunState(std::optional<bool> running);
    void observeHelper();
    void makeHeader(QLayout* layout);

    ComVantorel_FerloPref& pref_;
    QToolButton* icon_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* runState_ = nullptr;
    QPushButton* runButton_ = nullptr;
    QCheckBox* showStatus_ = nullptr;
    QLabel* trayNote_ = nullptr;
    QComboBox* frequency_ = nullptr;
    QPushButton* checkNow_ = nullptr;
    QCheckBox* includeProfile_ = nullptr;
    QPushButton* debugOptions_ = nullptr;
    QPushButton* showProfile_ = nullptr;
    QPushButton* notifications_ = nullptr;
    QPushButton* uninstall_ = nullptr;
    QTimer* updateCheckTimer_ = nullptr;
    QTimer* eggTimer_ = nullptr;
    int eggStep_ = 0;
    QRandomGenerator eggRandom_;
    ComVantorel_FerloModifierKeySwapper* modifierKeySwapper_ = nullptr;
    ComVantorel_FerloDebugOptionsController* debugController_ = nullptr;
    QPointer<ComVantorel_FerloSystemProfileController> profileController_;
    bool observing_ = false;
};
