/*
 * Ties the settings pane together: it owns the helper objects, forwards many outside calls to
 * them, and batches the saving of rules, deployments and preferences. Changes set bits in
 * dirtyMask_ and start one shared timer; when it fires, syncSettings() flushes the rule sets,
 * syncs deployments and synchronises the domain. The pane is built by mainView(), filled by
 * mainViewDidLoad(), and keeps callbacks queued until didSelect(). Once an uninstall has been
 * done, setPreferenceValue(), storeSelection() and syncSettings() write nothing. Rule changes and
 * conversion warnings arrive as notifications and are passed to this object's own thread.
 */
#include "pane/shell/Pref.h"

#include "model/actions/Registration.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/rules/ArchiveConversion.h"
#include "model/rules/Registration.h"
#include "pane/shell/AlertHelper.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/PrefDeployment.h"
#include "pane/shell/PrefHelpPopover.h"
#include "pane/shell/PrefOpenedFiles.h"
#include "pane/shell/PrefSettingsWatch.h"
#include "pane/shell/PrefStoredFolders.h"
#include "pane/shell/PrefTabs.h"
#include "pane/shell/PrefTrashSettings.h"
#include "pane/shell/PrefUninstall.h"
#include "pane/shell/PrefUpgrade.h"
#include "pane/shell/PrefWelcome.h"
#include "pane/shell/PrefWorkspaceEvents.h"
#include "pane/shell/StoredFolderList.h"
#include "pane/shell/TrashTab.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ui/ComboBoxAccessible.h"

#include <QTimer>

namespace {

// Points to the latest ComVantorel_FerloPref constructed and does not own it; it is null before
// the first and after that object's destruction.
ComVantorel_FerloPref* sharedPref = nullptr;

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

} // namespace

// A null domain is replaced by ComVantorel_FerloCommon::preferences(). The helpers receive *this
// while it is still being built, and members are created in the order the class declares them
// rather than in this list's, so a helper's constructor must not reach for one that comes later.
ComVantorel_FerloPref::ComVantorel_FerloPref(std::shared_ptr<platform::PreferenceDomain> domain, QObject* parent)
    : QObject(parent),
      domain_(domain ? std::move(domain) : ComVantorel_FerloCommon::preferences()),
      helper_(std::make_unique<ComVantorel_FerloHelperConnection>()),
      tabs_(std::make_unique<ComVantorel_FerloPrefTabs>(*this)),
      settingsWatch_(std::make_unique<ComVantorel_FerloPrefSettingsWatch>(*this)),
      storedFolders_(std::make_unique<ComVantorel_FerloPrefStoredFolders>(*this)),
      deployment_(std::make_unique<ComVantorel_FerloPrefDeployment>(*this)),
      trashSettings_(std::make_unique<ComVantorel_FerloPrefTrashSettings>(*this)),
      helpPopover_(std::make_unique<ComVantorel_FerloPrefHelpPopover>(*this)),
      welcome_(std::make_unique<ComVantorel_FerloPrefWelcome>(*this)),
      upgrade_(std::make_unique<ComVantorel_FerloPrefUpgrade>(*this)),
      uninstall_(std::make_unique<ComVantorel_FerloPrefUninstall>(*this)),
      workspaceEvents_(std::make_unique<ComVantorel_FerloPrefWorkspaceEvents>())
{
    sharedPref = this;
    // Pop-ups reach screen readers by the names the windows give them.
    platform::ui::ComboBoxAccessible::install();
    // Done in the constructor so that these classes are registered before mainViewDidLoad() loads
    // the stored folders and rule sets.
    ferloRegisterFileModelClasses();
    ferloRegisterActionClasses();
    ferloRegisterRuleClasses();
    ComVantorel_FerloRuleSet::registerClasses();
    const platform::Value debug = domain_->value(debugKey);
    if (debug.isNumber() && debug.toBool())
        pemmetSetDebugOn(true);
    openedFiles_ = std::make_unique<ComVantorel_FerloPrefOpenedFiles>(*this);
    observeDirtyRuleSets();
    observeConversionWarnings();
    connect(workspaceEvents_.get(), &ComVantorel_FerloPrefWorkspaceEvents::changed, this, [this](const QString& event) {
        debugLog(QStringLiteral("DEBUG: Checking rules again after event: %1").arg(event));
        emit workspaceChanged();
    });
}

// The queued lambda holds a shared pointer to the set, so the set stays alive until the call runs.
// When the notification comes on this object's own thread, AutoConnection makes the call at once
// instead of queueing it. If the notification's object is not a rule set, the cast gives null,
// which rulesetDidBecomeDirty() accepts.
void ComVantorel_FerloPref::observeDirtyRuleSets()
{
    dirtyRuleSetObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        ComVantorel_FerloRuleSet::dirtyNotification, nullptr, [this](const platform::Notification& notification) {
            auto set = std::dynamic_pointer_cast<ComVantorel_FerloRuleSet>(notification.object);
            // Posted on the thread that changed the set; saving is the main thread's.
            QMetaObject::invokeMethod(this, [this, set = std::move(set)] { rulesetDidBecomeDirty(set); },
                                      Qt::AutoConnection);
        });
}

void ComVantorel_FerloPref::observeConversionWarnings()
{
    conversionWarningObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
        ComVantorel_FerloArchiveConversion::conversionWarningNotification, nullptr,
        [this](const platform::Notification&) {
            // Posted where the rules were read; alerts are the main thread's,
            // and wait for the pane to be seen.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    performWhenSelected([this] {
                        showAlertOnMainWindow(
                            tr("Rule Conversion Warning"),
                            tr("How \"is among the\" is used in conditions has changed. While Ferlo tried to convert "
                               "your rules to maintain the old behavior, it failed in at least one case. Please "
                               "contact support for more assistance with this."));
                    });
                },
                Qt::AutoConnection);
        });
}

ComVantorel_FerloPref::~ComVantorel_FerloPref()
{
    // The observers' lambdas hold a bare this, so they are removed before anything is torn down.
    platform::NotificationCenter::defaultCenter().removeObserver(dirtyRuleSetObserver_);
    platform::NotificationCenter::defaultCenter().removeObserver(conversionWarningObserver_);
    // Another pane made later may have taken the pointer; it must not be cleared for that one.
    if (sharedPref == this)
        sharedPref = nullptr;
    // The popover first, then the tabs, while every other helper still
    // answers what the tabs ask as they go.
    helpPopover_.reset();
    tabs_.reset();
}

ComVantorel_FerloPref* ComVantorel_FerloPref::sharedInstance()
{
    return sharedPref;
}

// ---- Preferences ---------------------------------------------------------------

platform::Value ComVantorel_FerloPref::preferenceValueForKey(const QString& key) const
{
    return domain_->value(key);
}

// Writes one preference and schedules a sync. A failed write is logged and answered with false,
// yet the preferences bit is still set, so the timer runs for it too.
bool ComVantorel_FerloPref::setPreferenceValue(const platform::Value& value, const QString& key)
{
    // The domain's file went to the Trash: a write would make a new one.
    if (didUninstall())
        return false;
    platform::Error error;
    const bool written = domain_->setValue(key, value, &error);
    if (!written)
        PemmetLog(QStringLiteral("Could not write preference %1: %2").arg(key, error.description));
    delayedDirty(preferencesDirtyBit);
    return written;
}

// ---- Batched saving --------------------------------------------------------------

void ComVantorel_FerloPref::dirty(quint64 mask)
{
    // The mask gathers what needs saving, and the timer is shared. Two calls before it fires, one
    // for rules and one for deployments, end in one syncSettings() with both bits set.
    dirtyMask_ |= mask;
    startSyncTimer(immediateSyncMs);
}

void ComVantorel_FerloPref::delayedDirty(quint64 mask)
{
    dirtyMask_ |= mask;
    startSyncTimer(delayedSyncMs);
}

bool ComVantorel_FerloPref::hasPendingSync() const
{
    return dirtyTimer_ && dirtyTimer_->isActive();
}

int ComVantorel_FerloPref::pendingSyncIntervalMs() const
{
    return hasPendingSync() ? dirtyTimer_->interval() : -1;
}

void ComVantorel_FerloPref::startSyncTimer(int intervalMs)
{
    // A running timer is left alone, so a stream of changes cannot keep pushing the save back. It
    // also means that the first request sets the wait: a dirty() call during a delayed wait keeps
    // the delayed interval.
    if (hasPendingSync())
        return;
    if (!dirtyTimer_) {
        dirtyTimer_ = new QTimer(this);
        dirtyTimer_->setSingleShot(true);
        connect(dirtyTimer_, &QTimer::timeout, this, &ComVantorel_FerloPref::timerSyncSettings);
    }
    dirtyTimer_->start(intervalMs);
}

void ComVantorel_FerloPref::stopSyncTimer()
{
    if (dirtyTimer_)
        dirtyTimer_->stop();
}

void ComVantorel_FerloPref::timerSyncSettings()
{
    syncSettings();
}

// Writes what is pending in a fixed order: rules, then deployments, then the preference domain.
// Rule sets are flushed whatever the mask says. The timer calls this, as do start-up and quitting,
// so it must work with no timer running.
void ComVantorel_FerloPref::syncSettings()
{
    // After an uninstall a write would bring moved files back outside the Trash.
    if (didUninstall()) {
        stopSyncTimer();
        dirtyMask_ = 0;
        deployment_->clear();
        return;
    }
    debugLog(QStringLiteral("DEBUG: Syncing settings..."));
    // A failed flush keeps its bit, so the next sync writes the rules again
    // instead of the change being dropped silently.
    const bool rulesSaved = ComVantorel_FerloRuleSet::flushRuleSets();
    if (!rulesSaved)
        showAlertOnMainWindow(tr("Could not save rules"),
                              tr("There was an error saving rules for one or more folders."));
    // A true answer from the deployment sync counts as the domain being synchronised, so the
    // second step is skipped. With only the preferences bit set, the domain is synchronised here.
    bool domainSynced = false;
    if (dirtyMask_ & deploymentsDirtyBit) {
        debugLog(QStringLiteral("DEBUG: Syncing watcher deployments."));
        domainSynced = syncWatcherDeployments();
    }
    if (!domainSynced && (dirtyMask_ & preferencesDirtyBit)) {
        debugLog(QStringLiteral("DEBUG: Syncing preferences to disk."));
        domain_->synchronize();
    }
    // Deployments that could not be stored stay pending, as do rules.
    dirtyMask_ = (rulesSaved ? 0 : rulesDirtyBit) | (deployment_->isEmpty() ? 0 : deploymentsDirtyBit);
    // A kept bit does not restart the timer; it waits for the next dirty() call or direct sync, so
    // a lasting failure does not show its alert again and again by itself.
    stopSyncTimer();
}

void ComVantorel_FerloPref::syncAllSettings()
{
    dirtyMask_ = 0xFFFF;
    syncSettings();
}

// The set's folder has its deployment validated as well, and both marks end in the same sync. A
// null set still marks the rules for saving.
void ComVantorel_FerloPref::rulesetDidBecomeDirty(const ComVantorel_FerloRuleSetPtr& ruleSet)
{
    if (ruleSet)
        validateDeploymentForFolder(ruleSet->folder());
    dirty(rulesDirtyBit);
}

void ComVantorel_FerloPref::showAlertOnMainWindow(const QString& title, const QString& text)
{
    emit alertShown(title, text);
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(title, tr("OK"), QString(), QString(), window(), text);
}

QWidget* ComVantorel_FerloPref::window() const
{
    // Null until mainView() has made the tabs; callers must cope with it.
    return tabView() ? tabView()->window() : nullptr;
}

// ---- Life cycle ------------------------------------------------------------------

QWidget* ComVantorel_FerloPref::mainView()
{
    // The tabs are made on the first call and reused after that. The settings watch and the
    // workspace events start along with them, so a repeated call does not start them twice.
    if (!tabs_->tabView()) {
        tabs_->make();
        settingsWatch_->start();
        workspaceEvents_->start();
    }
    return tabs_->tabView();
}

// Brings the pane up in a fixed order: version handling, helper clean-up, folders and rules, then
// the last tab and the helper's launch. lastRunVersion is read before
// upgrade_->initializeVersion(), so that the later choices rest on the value found at the start.
void ComVantorel_FerloPref::mainViewDidLoad()
{
    mainView();
    PemmetLogLoadAddressForSymbol(QStringLiteral("Ferlo settings"), reinterpret_cast<const void*>(&sharedInstance));
    const platform::Value lastRunVersion = domain_->value(lastRunVersionKey);
    // A damaged file answers no version, yet this is no first run (nor an
    // upgrade from nothing): the user learns of the damage instead.
    const bool firstRun = lastRunVersion.isNull() && !domain_->isDamaged();
    if (firstRun) {
        domain_->setValue(showStatusInMenuBarKey, true);
        domain_->synchronize();
        performWhenSelected([this] { welcome_->show(); });
    } else if (!lastRunVersion.isNull()) {
        upgrade_->upgradeFromVersion(lastRunVersion);
    }
    upgrade_->initializeVersion();
    helper_->setNewVersion(isNewVersion());
    if (isNewVersion())
        helper_->undeployHelper();
    else
        helper_->undeployHelperIfNeeded(false);
    storedFolders_->initializeFolders();
    storedFolders_->loadRuleSets();
    ComVantorel_FerloCommon::uuid();
    updateTrashUI();
    const QString lastPane = domain_->stringValue(lastSelectedPaneKey);
    if (!lastPane.isEmpty())
        selectTabWithIdentifier(lastPane);
    upgrade_->migrateSizeUnits(!lastRunVersion.isNull());
    upgrade_->updateOSVersion();
    ComVantorel_PemmetFileAlias::setRegenerateBookmarksMode(false);
    openedFiles_->installFileDropView();
    // Queued for the next pass of the event loop, so that it saves what the rest of this method
    // marks as well.
    QTimer::singleShot(0, this, [this] { syncSettings(); });
    folderSelected(folderList().currentFolder());
    // Connected before deployHelper(), or a launch that finishes at once would be missed. The
    // connection is single-shot, so later launches do not send these settings again.
    if (firstRun) {
        // The new helper learns the first run's status-bar and update settings once it is up.
        connect(helper_.get(), &ComVantorel_FerloHelperConnection::launchFinished, this, [this] {
            helper_->send(QStringLiteral("syncStatusBarSetting"));
            if (infoTab())
                infoTab()->syncUpdateFrequency();
        }, Qt::SingleShotConnection);
    }
    helper_->deployHelper();
    // Runs one second later with this as context, so nothing happens if the pane is destroyed
    // within that time. validateAllDeployments() only records the request and marks it dirty; the
    // sync timer does the rest.
    QTimer::singleShot(1000, this, [this] {
        validateAllDeployments();
        if (infoTab())
            infoTab()->refresh();
    });
}

void ComVantorel_FerloPref::willSelect()
{
    tabs_->refresh(currentTabIdentifier());
}

// The flag is set before the queue runs, so a callback that itself calls performWhenSelected()
// gets its work done at once. The queue is swapped out first, so each callback runs one time and
// the loop works on a list that nothing else changes.
void ComVantorel_FerloPref::didSelect()
{
    hasBeenSelected_ = true;
    const QList<std::function<void()>> queue = std::exchange(paneSelectedBlockQueue_, {});
    for (const std::function<void()>& callback : queue)
        callback();
}

void ComVantorel_FerloPref::willUnselect() {}

void ComVantorel_FerloPref::didUnselect()
{
    hasBeenSelected_ = false;
    storeSelection();
}

void ComVantorel_FerloPref::appWillTerminate()
{
    // The account was emptied: storing the deployments or the selection
    // now would make a new preference file outside the Trash.
    if (didUninstall())
        return;
    // The order matters: the selection and the folder list are put in place first, then the marker
    // is requested, and syncAllSettings() comes last so that its deployment sync finds the marker.
    storeSelection();
    folderList().writeFoldersIfDirty();
    deployment_->request(ComVantorel_FerloPrefDeployment::deploySynchronouslyMarker);
    syncAllSettings();
}

// Sets the values straight on the domain, without a dirty mark. With no current folder, or an
// empty tab identifier, the value stored earlier stays.
void ComVantorel_FerloPref::storeSelection()
{
    if (didUninstall())
        return;
    if (const FolderPtr folder = folderList().currentFolder())
        domain_->setValue(lastSelectedFolderIDKey, folder->identifier());
    const QString tab = currentTabIdentifier();
    if (!tab.isEmpty())
        domain_->setValue(lastSelectedPaneKey, tab);
}

void ComVantorel_FerloPref::performWhenSelected(std::function<void()> callback)
{
    if (hasBeenSelected_)
        callback();
    else
        paneSelectedBlockQueue_.append(std::move(callback));
}

// ---- Folders and rules -------------------------------------------------------------

ComVantorel_FerloFolderListAccess& ComVantorel_FerloPref::folderList() const
{
    // Loaded on first use, unless setFolderListAccess() supplied a list before. The const_cast
    // lets a const getter fill the cache, so the pane must not itself be a const object.
    if (!folderList_)
        const_cast<ComVantorel_FerloPref*>(this)->folderList_ = ComVantorel_FerloStoredFolderList::load();
    return *folderList_;
}

void ComVantorel_FerloPref::setFolderListAccess(std::shared_ptr<ComVantorel_FerloFolderListAccess> access)
{
    // Passing null makes the next folderList() call load the stored list again. A reference taken
    // from folderList() earlier must not be kept across this call.
    folderList_ = std::move(access);
}

// The signal goes out on every call, also when the folder is the same or null; a null folder
// clears ruleSet_.
void ComVantorel_FerloPref::folderSelected(const FolderPtr& folder)
{
    ruleSet_ = folder ? ComVantorel_FerloRuleSet::ruleSetForFolder(folder) : nullptr;
    emit ruleSetChanged();
}

// The domain is synchronised first, so that the steps after it work from the current values. The
// folders are read again only if they are still unread and the domain is not damaged, so a list
// already read is not replaced.
void ComVantorel_FerloPref::reloadSharedSettings()
{
    domain_->synchronize();
    settingsWatch_->renew();
    if (storedFolders_->isUnread() && !domain_->isDamaged())
        storedFolders_->readAgain();
    if (trashTab())
        trashTab()->refresh();
    if (infoTab())
        infoTab()->refreshSettings();
}

bool ComVantorel_FerloPref::storedFoldersUnread() const
{
    return storedFolders_->isUnread();
}

// ---- What the helpers answer ---------------------------------------------------------

QTabWidget* ComVantorel_FerloPref::tabView() const { return tabs_->tabView(); }
QWidget* ComVantorel_FerloPref::foldersTab() const { return tabs_->foldersTab(); }
ComVantorel_FerloTrashTab* ComVantorel_FerloPref::trashTab() const { return tabs_->trashTab(); }
ComVantorel_FerloInfoTab* ComVantorel_FerloPref::infoTab() const { return tabs_->infoTab(); }
QString ComVantorel_FerloPref::currentTabIdentifier() const { return tabs_->currentIdentifier(); }
bool ComVantorel_FerloPref::selectTabWithIdentifier(const QString& identifier) { return tabs_->select(identifier); }
const platform::ui::MotionSetting* ComVantorel_FerloPref::motionSetting() const { return tabs_->motionSetting(); }

bool ComVantorel_FerloPref::isNewVersion() const { return upgrade_->isNewVersion(); }
void ComVantorel_FerloPref::showSIUnitsAlert() { upgrade_->showSIUnitsAlert(); }
QTimer* ComVantorel_FerloPref::osUpdateCheckTimer() const { return upgrade_->osUpdateCheckTimer(); }

void ComVantorel_FerloPref::uninstall() { uninstall_->ask(); }
void ComVantorel_FerloPref::performUninstall() { uninstall_->perform(); }
bool ComVantorel_FerloPref::didUninstall() const { return uninstall_->didUninstall(); }
bool ComVantorel_FerloPref::isUninstalling() const { return uninstall_->isRunning(); }

void ComVantorel_FerloPref::setRulesFileImporter(RulesFileImporter importer)
{
    openedFiles_->setRulesFileImporter(std::move(importer));
}
void ComVantorel_FerloPref::setSampleRulesLoader(SampleRulesLoader loader)
{
    welcome_->setSampleRulesLoader(std::move(loader));
}
bool ComVantorel_FerloPref::openFile(const QString& path) { return openedFiles_->openFile(path); }
void ComVantorel_FerloPref::receivedFile(const QString& object, const QVariantMap& userInfo)
{
    openedFiles_->receivedFile(object, userInfo);
}
ComVantorel_FerloFolderPickerController* ComVantorel_FerloPref::folderPickerController() const
{
    return openedFiles_->folderPicker();
}
ComVantorel_FerloFileDropView* ComVantorel_FerloPref::fileDropView() const { return openedFiles_->fileDropView(); }

// ---- Deployment (PrefDeployment) ------------------------------------------------------

void ComVantorel_FerloPref::validateDeploymentForFolder(const FolderPtr& folder)
{
    // A null folder is ignored and marks nothing. Otherwise the request is handed to deployment_,
    // and the marked bit makes the next syncSettings() carry it out.
    if (!folder)
        return;
    deployment_->validateFolder(folder);
    dirty(deploymentsDirtyBit);
}

void ComVantorel_FerloPref::removeDeploymentForFolder(const FolderPtr& folder)
{
    if (!folder)
        return;
    deployment_->request(folder->identifier(), removeAction);
    dirty(deploymentsDirtyBit);
}

void ComVantorel_FerloPref::validateAllDeployments()
{
    deployment_->request(ComVantorel_FerloPrefDeployment::validateAllMarker);
    dirty(deploymentsDirtyBit);
}

// Like validateAllDeployments(), but the sync runs before this returns instead of waiting for the
// timer. The dirty mask and a running timer are left as they are.
void ComVantorel_FerloPref::syncAllDeployments()
{
    deployment_->request(ComVantorel_FerloPrefDeployment::validateAllMarker);
    syncWatcherDeployments();
}

bool ComVantorel_FerloPref::syncWatcherDeployments() { return deployment_->sync(); }
bool ComVantorel_FerloPref::shouldDeployFolder(const FolderPtr& folder) const
{
    return deployment_->shouldDeployFolder(folder);
}
QString ComVantorel_FerloPref::pendingDeploymentForFolder(const FolderPtr& folder) const
{
    return deployment_->pendingForFolder(folder);
}

// ---- Trash, app-sweep and download settings (PrefTrashSettings) --------------------

using MeasurementPtr = std::shared_ptr<ComVantorel_PemmetMeasurement>;

// The trash, sweep and download settings are kept by trashSettings_; the getters and setters below
// add no checks and no dirty marks of their own, so a rule about limits or saving belongs there.
bool ComVantorel_FerloPref::doPurgeOldTrashFiles() const { return trashSettings_->doPurgeOldTrashFiles(); }
MeasurementPtr ComVantorel_FerloPref::maxTrashFileAge() { return trashSettings_->maxTrashFileAge(); }
bool ComVantorel_FerloPref::useSecureDelete() const { return trashSettings_->useSecureDelete(); }
bool ComVantorel_FerloPref::doLimitTrashSize() const { return trashSettings_->doLimitTrashSize(); }
platform::Value ComVantorel_FerloPref::maxTrashSize() { return trashSettings_->maxTrashSize(); }
int ComVantorel_FerloPref::trashOversizeFilePurgeBehavior() const
{
    return trashSettings_->trashOversizeFilePurgeBehavior();
}
bool ComVantorel_FerloPref::isAppSweepEnabled() const { return trashSettings_->isAppSweepEnabled(); }
bool ComVantorel_FerloPref::isMultiuserSweepEnabled() const { return trashSettings_->isMultiuserSweepEnabled(); }
bool ComVantorel_FerloPref::doPurgeDupes() const { return trashSettings_->doPurgeDupes(); }
bool ComVantorel_FerloPref::doPurgePartialDownloads() const { return trashSettings_->doPurgePartialDownloads(); }
MeasurementPtr ComVantorel_FerloPref::maxPartialDownloadAge() { return trashSettings_->maxPartialDownloadAge(); }
void ComVantorel_FerloPref::enableTrashFileAgePurging(bool on) { trashSettings_->enableTrashFileAgePurging(on); }
void ComVantorel_FerloPref::updateMaxTrashFileAge(const MeasurementPtr& age)
{
    trashSettings_->updateMaxTrashFileAge(age);
}
void ComVantorel_FerloPref::enableSecureDelete(bool on) { trashSettings_->enableSecureDelete(on); }
void ComVantorel_FerloPref::enableTrashSizePurging(bool on) { trashSettings_->enableTrashSizePurging(on); }
void ComVantorel_FerloPref::updateMaxTrashSize(const MeasurementPtr& size) { trashSettings_->updateMaxTrashSize(size); }
void ComVantorel_FerloPref::updateTrashOversizeFilePurgeBehavior(int behaviour)
{
    trashSettings_->updateTrashOversizeFilePurgeBehavior(behaviour);
}
void ComVantorel_FerloPref::enableAppSweep(bool on) { trashSettings_->enableAppSweep(on); }
void ComVantorel_FerloPref::updateMultiuserSweepEnabled(bool on) { trashSettings_->updateMultiuserSweepEnabled(on); }
void ComVantorel_FerloPref::enableDupePurging(bool on) { trashSettings_->enableDupePurging(on); }
void ComVantorel_FerloPref::enablePartialDownloadPurging(bool on) { trashSettings_->enablePartialDownloadPurging(on); }
void ComVantorel_FerloPref::updatePartialDownloadAge(const MeasurementPtr& age)
{
    trashSettings_->updatePartialDownloadAge(age);
}

void ComVantorel_FerloPref::updateTrashUI()
{
    if (trashTab())
        trashTab()->refresh();
}
