/*
 * Builds the tab's widgets and keeps them in step with the stored settings and with the helper,
 * which is another process. User actions go out as settings, one-way messages or run-state
 * questions; answers and announcements come back through the event loop and end in showRunState(),
 * syncShowRunStatus() or updateCheckCompleted(). refresh() fills in the stored values at once,
 * then starts listening and asks for the run state. Code that sets a check box from a stored value
 * blocks its signals, because the same signals carry the user's changes to the helper.
 */
#include "pane/shell/InfoTab.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "pane/shell/DebugOptionsController.h"
#include "pane/shell/HelperConnection.h"
#include "platform/ui/ModifierKeySwapper.h"
#include "pane/shell/Pref.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ipc/DBusNotificationRelay.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QSignalBlocker>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace {

using Scheduler = ComVantorel_FerloHelper::Scheduler;
using Announcements = ComVantorel_FerloHelper::Announcements;

// Looked up in the helper's preference domain, unlike the tab's other settings, which come from
// the pane's own.
const QString sendProfileKey = QStringLiteral("SUSendProfileInfo");

} // namespace

qint64 ComVantorel_FerloInfoTab::updateIntervalForIndex(qint64 index)
{
    // Index 3 is 30 weeks (210 days), as stored settings and the helper have it.
    static constexpr qint64 intervals[] = {0, 86400, 604800, 18144000};
    // The values are seconds: index 1 gives 86400, one day, and index 0 gives 0. An index outside
    // 0 to 3, such as -1 or 4, falls back to index 2, which is 604800, one week.
    return index >= 0 && index < 4 ? intervals[index] : intervals[defaultUpdateCheckFrequency];
}

ComVantorel_FerloInfoTab::ComVantorel_FerloInfoTab(ComVantorel_FerloPref& pref, QWidget* parent)
    : QWidget(parent), pref_(pref)
{
    auto* layout = new QVBoxLayout(this);
    makeHeader(layout);

    auto* form = new QFormLayout();
    auto* runRow = new QHBoxLayout();
    // No accessible name of its own: a screen reader reads the state the
    // label shows, and hears it change.
    runState_ = new QLabel(tr("Asking Ferlo…"));
    runButton_ = new QPushButton(tr("Start Ferlo"));
    runButton_->setEnabled(false);
    runRow->addWidget(runState_, 1);
    runRow->addWidget(runButton_);
    form->addRow(tr("Status:"), runRow);
    showStatus_ = new QCheckBox(tr("Show Ferlo in the &status bar"));
    // Where the desktop has no tray the setting is kept for another session,
    // but nothing shows now: say so beside it.
    trayNote_ = new QLabel(tr("This desktop has no status bar area (system tray), so no icon is shown."));
    trayNote_->setWordWrap(true);
    trayNote_->setForegroundRole(QPalette::PlaceholderText);
    trayNote_->setVisible(!QSystemTrayIcon::isSystemTrayAvailable());
    // The note's text also becomes the box's description, so a screen reader tells it together
    // with the box; it is empty where a tray exists.
    showStatus_->setAccessibleDescription(trayNote_->isVisibleTo(this) ? trayNote_->text() : QString());
    auto* statusRow = new QHBoxLayout();
    statusRow->addWidget(showStatus_);
    statusRow->addWidget(trayNote_, 1);
    form->addRow(QString(), statusRow);
    notifications_ = new QPushButton(tr("&Notifications…"));
    auto* notificationsRow = new QHBoxLayout();
    notificationsRow->addWidget(notifications_);
    notificationsRow->addStretch(1);
    form->addRow(QString(), notificationsRow);

    frequency_ = new QComboBox();
    // The item data is the stored index and also the position in updateIntervalForIndex()'s table.
    // Rows are looked up by this data, so their order may change, but the numbers must keep
    // matching the table.
    frequency_->addItem(tr("Never"), 0);
    frequency_->addItem(tr("Daily"), 1);
    frequency_->addItem(tr("Weekly"), 2);
    frequency_->addItem(tr("Every 30 weeks"), 3);
    frequency_->setAccessibleName(tr("Check for updates"));
    checkNow_ = new QPushButton(tr("Check N&ow"));
    auto* updateRow = new QHBoxLayout();
    updateRow->addWidget(frequency_);
    updateRow->addWidget(checkNow_);
    updateRow->addStretch(1);
    auto* frequencyLabel = new QLabel(tr("Check for &updates:"));
    // The buddy makes the label's mnemonic move the focus to the combo box, as a label takes none
    // itself.
    frequencyLabel->setBuddy(frequency_);
    form->addRow(frequencyLabel, updateRow);
    includeProfile_ = new QCheckBox(tr("Include anonymous system &profile"));
    showProfile_ = new QPushButton(tr("Show P&rofile…"));
    auto* profileRow = new QHBoxLayout();
    profileRow->addWidget(includeProfile_);
    profileRow->addWidget(showProfile_);
    profileRow->addStretch(1);
    form->addRow(QString(), profileRow);
    layout->addLayout(form);
    layout->addStretch(1);
    debugOptions_ = new QPushButton(QIcon::fromTheme(QStringLiteral("tools-report-bug")), tr("&Debug Options…"));
    uninstall_ = new QPushButton(QIcon::fromTheme(QStringLiteral("edit-delete")), tr("Uninsta&ll Ferlo…"));
    uninstall_->setAccessibleDescription(tr("Moves Ferlo's settings, rules and logs to the Trash"));
    auto* footer = new QHBoxLayout();
    footer->addWidget(uninstall_);
    footer->addStretch(1);
    footer->addWidget(debugOptions_);
    layout->addLayout(footer);
    modifierKeySwapper_ = new ComVantorel_FerloModifierKeySwapper(this);
    modifierKeySwapper_->registerWidget(debugOptions_, Qt::AltModifier);

    updateCheckTimer_ = new QTimer(this);
    updateCheckTimer_->setSingleShot(true);
    updateCheckTimer_->setInterval(updateCheckTimeoutMs);
    connect(updateCheckTimer_, &QTimer::timeout, this, &ComVantorel_FerloInfoTab::updateCheckCompleted);
    eggTimer_ = new QTimer(this);
    eggTimer_->setSingleShot(true);
    connect(eggTimer_, &QTimer::timeout, this, &ComVantorel_FerloInfoTab::eggTimerFired);
    connect(showProfile_, &QPushButton::clicked, this, &ComVantorel_FerloInfoTab::showSystemProfile);
    connect(notifications_, &QPushButton::clicked, this, [this] { pref_.showNotificationOptions(); });
    connect(runButton_, &QPushButton::clicked, this, &ComVantorel_FerloInfoTab::toggleRunStatus);
    connect(showStatus_, &QCheckBox::toggled, this, &ComVantorel_FerloInfoTab::enableShowRunStatus);
    // activated() comes from a user's choice and not from setCurrentIndex(), so refreshSettings()
    // can select a row without storing it again or messaging the helper. That is why the combo box
    // needs no signal blocker there.
    connect(frequency_, &QComboBox::activated, this,
            [this](int row) { updateUpdateCheckFrequency(frequency_->itemData(row).toInt()); });
    connect(checkNow_, &QPushButton::clicked, this, &ComVantorel_FerloInfoTab::checkForUpdates);
    connect(debugOptions_, &QPushButton::clicked, this, &ComVantorel_FerloInfoTab::showDebugOptions);
    connect(uninstall_, &QPushButton::clicked, this, [this] { pref_.uninstall(); });
    connect(includeProfile_, &QCheckBox::toggled, this, &ComVantorel_FerloInfoTab::updateIncludeSystemProfileInUpdate);
}

void ComVantorel_FerloInfoTab::refresh()
{
    refreshSettings();
    initializeRunStatusUI();
}

void ComVantorel_FerloInfoTab::refreshSettings()
{
    const platform::PreferenceDomain& domain = pref_.domain();
    const qint64 index = domain.integerValue(ComVantorel_FerloPref::updateCheckFrequencyKey, defaultUpdateCheckFrequency);
    const int row = frequency_->findData(int(index));
    // findData() gives -1 for a stored index that has no row, such as 7; the weekly row is then
    // shown, matching the fallback of updateIntervalForIndex(). The stored value itself is left
    // alone.
    frequency_->setCurrentIndex(row >= 0 ? row : frequency_->findData(defaultUpdateCheckFrequency));
    // setChecked() emits toggled() when the state changes. Without the two blockers, merely
    // showing the stored values would write the status setting again and send the helper messages
    // nobody asked for.
    const QSignalBlocker statusBlocker(showStatus_);
    const QSignalBlocker profileBlocker(includeProfile_);
    showStatus_->setChecked(domain.boolValue(ComVantorel_FerloPref::showStatusInMenuBarKey));
    includeProfile_->setChecked(ComVantorel_FerloCommon::preferenceDomain(
                                    ComVantorel_FerloCommon::helperPreferencesDomainName)
                                    ->boolValue(sendProfileKey));
}

void ComVantorel_FerloInfoTab::observeHelper()
{
    // Runs before every plain run-state question, so the flag keeps repeated refreshes from
    // registering the same four listeners again.
    if (observing_)
        return;
    const auto hear = [this](const QString& name, auto heard) {
        platform::DBusNotificationRelay::listen(ComVantorel_FerloCommon::busConnection(),
                                                ComVantorel_FerloCommon::helperObjectPath, Announcements::interface,
                                                name, this, heard);
    };
    hear(Announcements::schedulerDidStart, &ComVantorel_FerloInfoTab::schedulerDidStart);
    hear(Announcements::schedulerDidStop, &ComVantorel_FerloInfoTab::schedulerDidStop);
    hear(Announcements::interactiveUpdateCheckCompleted, &ComVantorel_FerloInfoTab::interactiveUpdateCheckCompleted);
    hear(Announcements::statusItemVisibilityChanged, &ComVantorel_FerloInfoTab::statusItemVisibilityChanged);
    observing_ = true;
}

void ComVantorel_FerloInfoTab::initializeRunStatusUI()
{
    // Listening starts before the question is sent, so that a start or stop happening while the
    // answer is on its way is heard too.
    observeHelper();
    askRunState(Scheduler::isRunning);
}

// Serves both isRunning and toggleRunState: the answer to either is shown as the scheduler's
// state, so a toggle needs no second question.
void ComVantorel_FerloInfoTab::askRunState(const QString& method)
{
    runButton_->setEnabled(false);
    // The answer may take up to runStateTimeoutMs, 5 seconds, and the tab may be destroyed
    // meanwhile; the QPointer is then null and the answer is dropped.
    QPointer<ComVantorel_FerloInfoTab> self(this);
    pref_.helperConnection().askFlag(method, runStateTimeoutMs, [self](std::optional<bool> running) {
        if (self)
            self->showRunState(running);
    });
}

void ComVantorel_FerloInfoTab::toggleRunStatus()
{
    // Looks without launching, because a missing helper needs a deployment while a running one
    // just needs its scheduler toggled.
    if (!pref_.helperConnection().helperProxyNoLaunch()) {
        runButton_->setEnabled(false);
        // No helper: "Start Ferlo" starts it and asks again once it is up.
        connect(&pref_.helperConnection(), &ComVantorel_FerloHelperConnection::launchFinished, this,
                &ComVantorel_FerloInfoTab::initializeRunStatusUI, Qt::SingleShotConnection);
        // The connection above is made first, so that a launch ending quickly is not missed. Being
        // single-shot, it does not pile up with further clicks. The signal's result is not used:
        // after a failed launch the new question finds no helper, and the label says so.
        pref_.helperConnection().deployHelper();
        return;
    }
    askRunState(Scheduler::toggleRunState);
}

// Each path enables the button again, which ends the wait begun in askRunState() or
// toggleRunStatus(). "Start Ferlo" stands both for a missing helper and for a stopped scheduler;
// toggleRunStatus() finds out which applies when the button is clicked.
void ComVantorel_FerloInfoTab::showRunState(std::optional<bool> running)
{
    if (!running) {
        // No helper to ask: starting it is the way out.
        runState_->setText(tr("Ferlo is not running"));
        runButton_->setText(tr("Start Ferlo"));
        runButton_->setEnabled(true);
        return;
    }
    runState_->setText(*running ? tr("Ferlo is running") : tr("Ferlo is stopped"));
    runButton_->setText(*running ? tr("Stop Ferlo") : tr("Start Ferlo"));
    runButton_->setEnabled(true);
}

void ComVantorel_FerloInfoTab::runStatusChanged(bool running)
{
    // The bool becomes a filled optional, so an announcement shows as running or stopped and never
    // as a helper that could not be reached.
    showRunState(running);
}

void ComVantorel_FerloInfoTab::schedulerDidStart(const QString&, const QVariantMap&)
{
    runStatusChanged(true);
}

void ComVantorel_FerloInfoTab::schedulerDidStop(const QString&, const QVariantMap&)
{
    runStatusChanged(false);
}

void ComVantorel_FerloInfoTab::interactiveUpdateCheckCompleted(const QString&, const QVariantMap& userInfo)
{
    // Only the tab whose button started the check tells the user.
    const bool asked = updateCheckTimer_->isActive();
    // This stops the timer, whose activity is what marks a check as started here, so `asked` has
    // to be read before it.
    updateCheckCompleted();
    const QString failure = userInfo.value(Announcements::updateCheckFailureKey)
                                .toString()
                                .left(Announcements::maxUpdateCheckFailureLength);
    // A missing failure key reads as an empty string, so a check that reports no failure ends
    // without an alert. The same holds for an announcement arriving after the timeout, when the
    // timer is no longer active.
    if (!asked || failure.isEmpty())
        return;
    pref_.showAlertOnMainWindow(tr("Could not check for updates"), failure);
}

void ComVantorel_FerloInfoTab::statusItemVisibilityChanged(const QString&, const QVariantMap&)
{
    syncShowRunStatus();
}

void ComVantorel_FerloInfoTab::syncShowRunStatus()
{
    // The helper may have changed the value from its own process, so the domain is synchronized
    // before it is read.
    pref_.domain().synchronize();
    // Without the blocker, showing the new value would run enableShowRunStatus(), which would
    // store it again and send the helper a message in reply to its own announcement.
    const QSignalBlocker blocker(showStatus_);
    showStatus_->setChecked(pref_.domain().boolValue(ComVantorel_FerloPref::showStatusInMenuBarKey));
}

void ComVantorel_FerloInfoTab::enableShowRunStatus(bool on)
{
    // The message below carries no value, so the setting has to be stored before the helper is
    // told to sync.
    pref_.domain().setValue(ComVantorel_FerloPref::showStatusInMenuBarKey, on);
    pref_.helperConnection().send(QStringLiteral("syncStatusBarSetting"));
}

void ComVantorel_FerloInfoTab::updateUpdateCheckFrequency(int index)
{
    pref_.setPreferenceValue(index, ComVantorel_FerloPref::updateCheckFrequencyKey);
    // The interval is worked out from the stored index, not from the argument, so this must follow
    // the store. Choosing "Daily" stores 1 and sends 86400; "Never" stores 0 and sends 0.
    syncUpdateFrequency();
}

void ComVantorel_FerloInfoTab::syncUpdateFrequency()
{
    const qint64 index = pref_.domain().integerValue(ComVantorel_FerloPref::updateCheckFrequencyKey,
                                                     defaultUpdateCheckFrequency);
    pref_.helperConnection().send(QStringLiteral("scheduleUpdateCheck"), {updateIntervalForIndex(index)});
}

void ComVantorel_FerloInfoTab::checkForUpdates()
{
    // Disabled before sending, so a second click cannot start another check while this one is
    // pending.
    checkNow_->setEnabled(false);
    pref_.helperConnection().send(QStringLiteral("checkForUpdates"));
    // An announcement that never comes (no helper, a lost message) must not
    // leave the button disabled for good.
    updateCheckTimer_->start();
}

// Shared end of a check, reached from the helper's announcement or from the timer after 120000 ms,
// two minutes. Calling it with no check pending is harmless: the timer is already stopped and the
// button already enabled.
void ComVantorel_FerloInfoTab::updateCheckCompleted()
{
    updateCheckTimer_->stop();
    checkNow_->setEnabled(true);
}

void ComVantorel_FerloInfoTab::updateIncludeSystemProfileInUpdate(bool on)
{
    // Nothing is stored here: the choice goes to the helper as 1 or 0, and refreshSettings() later
    // reads it back from the helper's domain.
    pref_.helperConnection().send(QStringLiteral("updateIncludeProfile"), {on ? 1 : 0});
}

void ComVantorel_FerloInfoTab::showDebugOptions()
{
    if (!debugController_)
        debugController_ = new ComVantorel_FerloDebugOptionsController(pref_, this);
    // window() is looked up at each call, so the sheet goes to whichever top-level window holds
    // the tab at that moment.
    debugController_->runForWindow(window());
}
