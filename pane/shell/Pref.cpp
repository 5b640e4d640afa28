#include "pane/shell/Pref.h"

#include "model/actions/Registration.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/rules/Registration.h"
#include "pane/editor/FolderPickerController.h"
#include "pane/shell/AlertHelper.h"
#include "platform/ui/HelpTextController.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/InfoTab.h"
#include "pane/shell/RetiredActionAlert.h"
#include "pane/shell/StoredFolderList.h"
#include "pane/shell/TrashTab.h"
#include "pemmet/FileAlias.h"
#include "pemmet/Logging.h"
#include "pemmet/SystemInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ComboBoxAccessible.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/ui/DesktopMotionSource.h"
#include "platform/ui/TabSwitcher.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QLabel>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

ComVantorel_FerloPref* sharedPref = nullptr;

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(line);
}

} // namespace

ComVantorel_FerloPref::ComVantorel_FerloPref(std::shared_ptr<platform::PreferenceDomain> domain, QObject* parent)
    : QObject(parent),
      domain_(domain ? std::move(domain) : ComVantorel_FerloCommon::preferences()),
      helper_(std::make_unique<ComVantorel_FerloHelperConnection>())
{
    sharedPref = this;
    // Pop-ups reach screen readers by the names the windows give them.
    platform::ui::ComboBoxAccessible::install();
    ferloRegisterFileModelClasses();
    ferloRegisterActionClasses();
    ferloRegisterRuleClasses();
    ComVantorel_FerloRuleSet::registerClasses();
    const platform::Value debug = domain_->value(debugKey);
    if (debug.isNumber() && debug.toBool())
        pemmetSetDebugOn(true);
    observeOpenedFiles();
    observeDirtyRuleSets();
}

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

ComVantorel_FerloPref::~ComVantorel_FerloPref()
{
    platform::NotificationCenter::defaultCenter().removeObserver(dirtyRuleSetObserver_);
    if (sharedPref == this)
        sharedPref = nullptr;
    delete helpTextController_;
    if (tabs_ && !tabs_->parent())
        delete tabs_;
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

bool ComVantorel_FerloPref::setPreferenceValue(const platform::Value& value, const QString& key)
{
    // The domain's file went to the Trash: a write would make a new one.
    if (didUninstall_)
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

void ComVantorel_FerloPref::syncSettings()
{
    // After an uninstall a write would bring moved files back outside the Trash.
    if (didUninstall_) {
        stopSyncTimer();
        dirtyMask_ = 0;
        dirtyFolders_.clear();
        return;
    }
    debugLog(QStringLiteral("DEBUG: Syncing settings..."));
    // A failed flush keeps its bit, so the next sync writes the rules again
    // instead of the change being dropped silently.
    const bool rulesSaved = ComVantorel_FerloRuleSet::flushRuleSets();
    if (!rulesSaved)
        showAlertOnMainWindow(tr("Could not save rules"),
                              tr("There was an error saving rules for one or more folders."));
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
    dirtyMask_ = (rulesSaved ? 0 : rulesDirtyBit) | (dirtyFolders_.isEmpty() ? 0 : deploymentsDirtyBit);
    stopSyncTimer();
}

void ComVantorel_FerloPref::syncAllSettings()
{
    dirtyMask_ = 0xFFFF;
    syncSettings();
}

void ComVantorel_FerloPref::rulesetDidBecomeDirty(const ComVantorel_FerloRuleSetPtr& ruleSet)
{
    if (ruleSet)
        validateDeploymentForFolder(ruleSet->folder());
    dirty(rulesDirtyBit);
}

void ComVantorel_FerloPref::showAlertOnMainWindow(const QString& title, const QString& text)
{
    emit alertShown(title, text);
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(title, tr("OK"), QString(), QString(),
                                                         tabs_ ? tabs_->window() : nullptr, text);
}

// ---- Life cycle ------------------------------------------------------------------

QWidget* ComVantorel_FerloPref::mainView()
{
    if (tabs_)
        return tabs_;
    tabs_ = new QTabWidget();
    tabs_->setObjectName(QStringLiteral("FerloPaneTabs"));
    tabs_->setAccessibleName(tr("Ferlo settings"));
    tabs_->setDocumentMode(true);
    watchSharedSettings();
    foldersTab_ = new QWidget();
    foldersTab_->setObjectName(foldersTabIdentifier);
    // The folder list replaces this label (object name "FoldersPlaceholder").
    auto* placeholder = new QLabel(tr("Watched folders and their rules appear here."));
    placeholder->setObjectName(QStringLiteral("FoldersPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setEnabled(false);
    (new QVBoxLayout(foldersTab_))->addWidget(placeholder);
    trashTab_ = new ComVantorel_FerloTrashTab(*this);
    trashTab_->setObjectName(trashTabIdentifier);
    infoTab_ = new ComVantorel_FerloInfoTab(*this);
    infoTab_->setObjectName(infoTabIdentifier);
    QStyle* style = tabs_->style();
    tabs_->addTab(foldersTab_, QIcon::fromTheme(QStringLiteral("folder"), style->standardIcon(QStyle::SP_DirIcon)),
                  tr("Folders"));
    tabs_->addTab(trashTab_, QIcon::fromTheme(QStringLiteral("user-trash"), style->standardIcon(QStyle::SP_TrashIcon)),
                  tr("Trash"));
    tabs_->addTab(infoTab_,
                  QIcon::fromTheme(QStringLiteral("help-about"), style->standardIcon(QStyle::SP_MessageBoxInformation)),
                  tr("Info"));
    auto* switcher
        = new ComVantorel_FerloTabSwitcher(tabs_, [this](const QString& identifier) { refreshTab(identifier); });
    switcher->setMotionSetting(&motion_);
    tabs_->installEventFilter(this);
    followDesktopMotion();
    return tabs_;
}

// The preference holds until the portal answers, and stays where there is
// none or it does not know the desktop's keys; nothing waits for it.
void ComVantorel_FerloPref::followDesktopMotion()
{
    const platform::Value reduce = domain_->value(reduceMotionKey);
    motion_.setReduced(reduce.isNumber() && reduce.toBool());
    auto* source = new platform::ui::DesktopMotionSource(ComVantorel_FerloCommon::busConnection(), &motion_, this);
    source->start();
}

QString ComVantorel_FerloPref::currentTabIdentifier() const
{
    return tabs_ && tabs_->currentWidget() ? tabs_->currentWidget()->objectName() : QString();
}

bool ComVantorel_FerloPref::selectTabWithIdentifier(const QString& identifier)
{
    if (!tabs_)
        return false;
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->widget(i)->objectName() == identifier) {
            tabs_->setCurrentIndex(i);
            return true;
        }
    }
    return false;
}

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
        performWhenSelected([this] { showWelcome(); });
    } else if (!lastRunVersion.isNull()) {
        upgradeFromVersion(lastRunVersion);
    }
    initializeVersion();
    helper_->setNewVersion(newVersion_);
    if (newVersion_)
        helper_->undeployHelper();
    else
        helper_->undeployHelperIfNeeded(false);
    initializeFolders();
    loadRuleSets();
    ComVantorel_FerloCommon::uuid();
    updateTrashUI();
    const QString lastPane = domain_->stringValue(lastSelectedPaneKey);
    if (!lastPane.isEmpty())
        selectTabWithIdentifier(lastPane);
    migrateSizeUnits(!lastRunVersion.isNull());
    updateOSVersion();
    ComVantorel_PemmetFileAlias::setRegenerateBookmarksMode(false);
    installFileDropView();
    QTimer::singleShot(0, this, [this] { syncSettings(); });
    folderSelected(folderList().currentFolder());
    if (firstRun) {
        // The new helper learns the first run's status-bar and update settings once it is up.
        connect(helper_.get(), &ComVantorel_FerloHelperConnection::launchFinished, this, [this] {
            helper_->send(QStringLiteral("syncStatusBarSetting"));
            if (infoTab_)
                infoTab_->syncUpdateFrequency();
        }, Qt::SingleShotConnection);
    }
    helper_->deployHelper();
    QTimer::singleShot(1000, this, [this] {
        validateAllDeployments();
        if (infoTab_)
            infoTab_->refresh();
    });
}

void ComVantorel_FerloPref::willSelect()
{
    refreshTab(currentTabIdentifier());
}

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
    if (didUninstall_)
        return;
    storeSelection();
    folderList().writeFoldersIfDirty();
    dirtyFolders_.insert(QStringLiteral("Ferlo Deploy Synchronously"), QString());
    syncAllSettings();
}

void ComVantorel_FerloPref::storeSelection()
{
    if (didUninstall_)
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

void ComVantorel_FerloPref::showWelcome()
{
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        tr("Welcome to Ferlo"), tr("Yes"), tr("No"), QString(), tabs_ ? tabs_->window() : nullptr,
        tr("Ferlo watches the folders in the Folders tab and files what arrives in them by your rules. "
           "Your Downloads folder is already watched.\n\n"
           "Would you like to load some sample rules to start from?"),
        [this](int result) { welcomeAnswered(result); });
}

void ComVantorel_FerloPref::welcomeAnswered(int result)
{
    QWidget* window = tabs_ ? tabs_->window() : nullptr;
    // A missing or unreadable sample file must not be reported as loaded.
    if (result == ComVantorel_FerloAlertHelper::firstButtonReturn && sampleRulesLoader_ && sampleRulesLoader_()) {
        ComVantorel_FerloAlertHelper::runAlertWithCompletion(
            tr("Rules Loaded"), tr("OK"), QString(), QString(), window,
            tr("Be sure to review the rules before activating them. You can activate a rule by clicking the "
               "checkbox next to it. Some rules even have instructional notes which you can view when editing "
               "the rule so be sure to check those out."));
        return;
    }
    ComVantorel_FerloAlertHelper::runAlertWithCompletion(
        tr("Rules Not Loaded"), tr("OK"), QString(), QString(), window,
        tr("You can load the sample rules at any time by choosing \"Load Sample Rules\" in the \"Rule Actions\" "
           "menu."));
}

// ---- Folders and rules -------------------------------------------------------------

ComVantorel_FerloFolderListAccess& ComVantorel_FerloPref::folderList() const
{
    if (!folderList_)
        const_cast<ComVantorel_FerloPref*>(this)->folderList_ = ComVantorel_FerloStoredFolderList::load();
    return *folderList_;
}

void ComVantorel_FerloPref::setFolderListAccess(std::shared_ptr<ComVantorel_FerloFolderListAccess> access)
{
    folderList_ = std::move(access);
}

void ComVantorel_FerloPref::folderSelected(const FolderPtr& folder)
{
    ruleSet_ = folder ? ComVantorel_FerloRuleSet::ruleSetForFolder(folder) : nullptr;
    emit ruleSetChanged();
}

void ComVantorel_FerloPref::initializeFolders()
{
    // A damaged file is no empty list: the first-run folder written now
    // would stand for the user's folders once the file reads again.
    if (const platform::Error damage = domain_->damage(); damage.isSet()) {
        reportUnreadFolders(damage);
        return;
    }
    const bool stored = domain_->contains(ComVantorel_FerloCommon::sourceDirectoriesKey);
    if (!stored) {
        const QString downloads = ComVantorel_PemmetSystemInfo::sharedInstance()->userDownloadsDirectory();
        // A fresh home may not have it yet (the browser makes it on the first
        // download): made here, so that the welcome's word holds.
        if (!downloads.isEmpty() && !QDir().mkpath(downloads))
            PemmetLog(QStringLiteral("Could not make the Downloads folder %1.").arg(downloads));
        if (const FolderPtr folder = ComVantorel_FerloFolder::folderWithPath(downloads)) {
            ComVantorel_FerloCommon::writeSourceFolders(platform::Array{platform::Value(folder)});
            ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder);
        }
        if (!folderList_ || dynamic_cast<ComVantorel_FerloStoredFolderList*>(folderList_.get()))
            folderList_ = ComVantorel_FerloStoredFolderList::load();
    }
    folderList().writeFoldersIfDirty();
    const QString lastFolder = domain_->stringValue(lastSelectedFolderIDKey);
    if (!lastFolder.isEmpty())
        folderList().selectFolderWithIdentifier(lastFolder);
}

void ComVantorel_FerloPref::reportUnreadFolders(const platform::Error& damage)
{
    storedFoldersUnread_ = true;
    PemmetLog(QStringLiteral("Could not read the watched folders from %1: %2")
                  .arg(domain_->filePath(), damage.description));
    performWhenSelected([this, damage] {
        if (storedFoldersUnread_)
            showAlertOnMainWindow(unreadSettingsTitle(),
                                  unreadSettingsText().arg(domain_->filePath(), damage.description));
    });
}

void ComVantorel_FerloPref::readStoredFoldersAgain()
{
    storedFoldersUnread_ = false;
    folderList_ = ComVantorel_FerloStoredFolderList::load();
    initializeFolders();
    loadRuleSets();
    emit storedFoldersRead();
    folderSelected(folderList().currentFolder());
    validateAllDeployments();
}

void ComVantorel_FerloPref::loadRuleSets()
{
    ComVantorel_FerloRuleSet::setDoBackupsBeforeConversion(true);
    bool failed = false;
    for (const FolderPtr& folder : folderList().folders()) {
        const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
        if (!set || set->readError()) {
            PemmetLog(QStringLiteral("Could not read ruleset for folder %1.").arg(folder->path()));
            failed = true;
        }
    }
    if (failed)
        performWhenSelected([this] {
            showAlertOnMainWindow(tr("Could not load rules"),
                                  tr("Rules for one or more folders are corrupt and could not be loaded."));
        });
    const auto retired = [this](const QString& name) {
        performWhenSelected([this, name] {
            showAlertOnMainWindow(ComVantorel_FerloRetiredActionAlert::title(name),
                                  ComVantorel_FerloRetiredActionAlert::text(name));
        });
    };
    if (ComVantorel_FerloRuleSet::foundKeywordActions()) {
        retired(ComVantorel_FerloRetiredActionAlert::addKeywordsAction);
        ComVantorel_FerloRuleSet::resetFoundKeywordActions();
    }
    if (ComVantorel_FerloRuleSet::foundOpenMetaActions()) {
        retired(ComVantorel_FerloRetiredActionAlert::addOpenMetaTagsAction);
        ComVantorel_FerloRuleSet::resetFoundOpenMetaActions();
    }
    ComVantorel_FerloRuleSet::setDoBackupsBeforeConversion(false);
}

void ComVantorel_FerloPref::watchSharedSettings()
{
    // The folder is watched, since every write replaces the file; the file
    // too, for a change written in place (a repair by hand): a replacement
    // ends that watch, so each reload renews it.
    settingsWatcher_ = new QFileSystemWatcher(this);
    const QString folder = QFileInfo(domain_->filePath()).absolutePath();
    QDir().mkpath(folder);
    settingsWatcher_->addPath(folder);
    watchSettingsFile();
    connect(settingsWatcher_, &QFileSystemWatcher::directoryChanged, this, &ComVantorel_FerloPref::reloadSharedSettings);
    connect(settingsWatcher_, &QFileSystemWatcher::fileChanged, this, &ComVantorel_FerloPref::reloadSharedSettings);
}

void ComVantorel_FerloPref::watchSettingsFile()
{
    if (settingsWatcher_ && !settingsWatcher_->files().contains(domain_->filePath())
        && QFileInfo::exists(domain_->filePath()))
        settingsWatcher_->addPath(domain_->filePath());
}

void ComVantorel_FerloPref::reloadSharedSettings()
{
    domain_->synchronize();
    watchSettingsFile();
    if (storedFoldersUnread_ && !domain_->isDamaged())
        readStoredFoldersAgain();
    if (trashTab_)
        trashTab_->refresh();
    if (infoTab_)
        infoTab_->refreshSettings();
}
