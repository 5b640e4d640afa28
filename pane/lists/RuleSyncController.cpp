#include "pane/lists/RuleSyncController.h"

#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"
#include "pane/lists/ListIcons.h"
#include "pane/lists/SyncOptionsController.h"
#include "pane/lists/SyncedRulesHost.h"

#include "pemmet/Logging.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>

using Set = ComVantorel_FerloRuleSet;

ComVantorel_FerloRuleSyncController::ComVantorel_FerloRuleSyncController(ComVantorel_FerloSyncedRulesHost& host,
                                                                         platform::ui::AlertService& alerts,
                                                                         WindowProvider window, QObject* parent)
    : QObject(parent), host_(host), alerts_(alerts), window_(std::move(window))
{
    connect(&watcher_, &ComVantorel_FerloSharedRulesWatcher::sharedFileChanged, this,
            &ComVantorel_FerloRuleSyncController::sharedFileChanged);
}

ComVantorel_FerloRuleSyncController::~ComVantorel_FerloRuleSyncController()
{
    for (const QString& path : queued_ + QStringList{deciding_})
        Set::setSharedFileHeld(path, false);
}

ComVantorel_FerloSyncOptionsController& ComVantorel_FerloRuleSyncController::syncOptions()
{
    if (!syncOptions_)
        syncOptions_ = new ComVantorel_FerloSyncOptionsController(alerts_, this);
    return *syncOptions_;
}

// ------------------------------------------------------------ watching

void ComVantorel_FerloRuleSyncController::watchAllSyncingFolders()
{
    for (const FolderPtr& folder : host_.listedFolders()) {
        const auto set = Set::ruleSetForFolder(folder);
        if (set && set->usesSharedFile())
            watchPath(set->filePath());
    }
}

void ComVantorel_FerloRuleSyncController::watchPath(const QString& path)
{
    if (!path.isEmpty() && !watcher_.isWatching(path))
        watcher_.watchPath(path);
}

void ComVantorel_FerloRuleSyncController::unwatchUnusedPaths()
{
    for (const QString& path : watcher_.watchedPaths())
        if (foldersSyncingWith(path).empty())
            watcher_.unwatchPath(path);
}

std::vector<ComVantorel_FerloRuleSyncController::FolderPtr>
ComVantorel_FerloRuleSyncController::foldersSyncingWith(const QString& path) const
{
    std::vector<FolderPtr> folders;
    for (const FolderPtr& folder : host_.listedFolders()) {
        const auto set = Set::ruleSetForFolder(folder);
        if (set && set->usesSharedFile() && set->filePath() == path)
            folders.push_back(folder);
    }
    return folders;
}

// ------------------------------------------------------------ the sheet

void ComVantorel_FerloRuleSyncController::showSyncOptions()
{
    const FolderPtr folder = host_.selectedFolder();
    const auto set = Set::ruleSetForFolder(folder);
    if (!set)
        return;
    ComVantorel_FerloSyncOptionsController& sheet = syncOptions();
    sheet.setIcon(ComVantorel_FerloListIcons::folderIcon(folder->icon()));
    sheet.setTitle(folder->displayName());
    sheet.setPath(set->usesSharedFile() ? set->filePath() : QString());
    sheet.setHasExistingRules(!set->usesSharedFile() && !set->ruleList().empty());
    sheet.setHasReadError(set->readError().has_value());
    sheet.runModalForWindow(window_(), [this, folder](ComVantorel_FerloSyncOptionsController& ended, int result,
                                                      bool selectedNewFile) {
        if (result == ComVantorel_FerloSyncOptionsController::confirmResult)
            applySyncChoice(folder, ended.path(), selectedNewFile);
    });
}

void ComVantorel_FerloRuleSyncController::applySyncChoice(const FolderPtr& folder, const QString& newPath,
                                                          bool selectedNewFile)
{
    const auto set = Set::ruleSetForFolder(folder);
    if (!set)
        return;
    const QString oldPath = set->usesSharedFile() ? set->filePath() : QString();
    if (newPath == oldPath)
        return;
    platform::Error error;
    if (newPath.isEmpty()) {
        if (!set->syncToFile(QString(), &error))
            tell(tr("Could not save rules"),
                 tr("There was an error saving rules for folder %1: %2").arg(folder->displayName(), error.description));
    } else if (selectedNewFile) {
        // The rules are written beside the chosen file and renamed over it:
        // a write that fails leaves a file already there as it was.
        if (!canWriteBeside(newPath)) {
            tell(failureTitle(), tr("Could not set up sync file. Please check write permissions at the destination."));
            return;
        }
        if (!set->syncToFile(newPath, &error)) {
            tell(failureTitle(), tr("Could not sync to file: %1").arg(error.description));
            return;
        }
    } else {
        if (!Set::syncRuleSetForFolder(folder, newPath, &error)) {
            tell(failureTitle(), error.description);
            return;
        }
        host_.reloadShownRules(folder);
    }
    afterSyncChange(folder, newPath);
}

void ComVantorel_FerloRuleSyncController::afterSyncChange(const FolderPtr& folder, const QString& newPath)
{
    QTimer::singleShot(0, this, [this, folder, newPath] {
        host_.redrawFolder(folder.get());
        watchPath(newPath);
        unwatchUnusedPaths();
    });
}

bool ComVantorel_FerloRuleSyncController::canWriteBeside(const QString& path)
{
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.ferlo-sync-XXXXXX"));
    return probe.open();
}

// ------------------------------------------------------------ changes from elsewhere

void ComVantorel_FerloRuleSyncController::sharedFileChanged(const QString& path)
{
    // Until it is taken in or decided, a save must not put our rules over it.
    Set::setSharedFileHeld(path, true);
    if (!queued_.contains(path))
        queued_.append(path);
    handleNext();
}

void ComVantorel_FerloRuleSyncController::handleNext()
{
    if (!deciding_.isEmpty() || queued_.isEmpty())
        return;
    // Taking rules in reloads the list, which would end a rename the user
    // is typing and throw the name away: the change waits for the rename.
    if (host_.isRenamingRule()) {
        if (!editWait_) {
            editWait_ = new QTimer(this);
            editWait_->setSingleShot(true);
            connect(editWait_, &QTimer::timeout, this, &ComVantorel_FerloRuleSyncController::handleNext);
        }
        editWait_->start(editWaitMs);
        return;
    }
    const QString path = queued_.takeFirst();
    std::vector<FolderPtr> conflicting;
    for (const FolderPtr& folder : foldersSyncingWith(path))
        if (Set::sharedFileConflictForFolder(folder))
            conflicting.push_back(folder);
    if (conflicting.empty()) {
        takeSyncedCopy(path);
        finish(path);
        return;
    }
    deciding_ = path;
    alerts_.ask(window_(), {conflictTitle(), conflictText(), {useSyncedButton(), keepLocalButton()}},
                [self = QPointer(this), path, conflicting](int button) {
                    if (!self)
                        return;
                    self->deciding_.clear();
                    // Escape, or an alert closed with its window, keeps what is here.
                    if (button == 0)
                        self->takeSyncedCopy(path);
                    else
                        self->keepLocalCopy(path, conflicting);
                    self->finish(path);
                });
}

namespace {

bool hasRule(const ComVantorel_FerloRuleSetPtr& set, const QString& identifier)
{
    if (!set || identifier.isEmpty())
        return false;
    const auto rules = set->ruleList();
    return std::any_of(rules.begin(), rules.end(),
                       [&](const ComVantorel_FerloRulePtr& rule) { return rule->identifierString() == identifier; });
}

} // namespace

void ComVantorel_FerloRuleSyncController::takeSyncedCopy(const QString& path)
{
    const std::vector<FolderPtr> folders = foldersSyncingWith(path);
    // The editor may be open on a rule of another folder: only one of these matters.
    const QString edited = host_.editedRuleIdentifier();
    const bool editedRuleWasThere = std::any_of(folders.begin(), folders.end(), [&](const FolderPtr& folder) {
        return hasRule(Set::ruleSetForFolder(folder), edited);
    });
    QStringList failed;
    platform::Error reason;
    for (const FolderPtr& folder : folders) {
        platform::Error error;
        if (!Set::refreshRuleSetForFolder(folder, &error, [] { return true; })) {
            PemmetLog(QStringLiteral("Could not sync rules for folder %1 from %2: %3")
                          .arg(folder->path(), path, error.description));
            failed << folder->displayName();
            reason = error;
        }
    }
    // Only now: the folders of one file share its rules, and each folder
    // read again puts its own copies of them in place, so a list loaded
    // before the last one would edit rules no folder holds any more.
    for (const FolderPtr& folder : folders)
        host_.reloadShownRules(folder);
    // One file, one alert: its folders keep their rules for the same reason.
    if (!failed.isEmpty())
        tell(failureTitle(), failureText(failed, reason));
    warnAboutEditedRule(path, editedRuleWasThere);
}

void ComVantorel_FerloRuleSyncController::warnAboutEditedRule(const QString& path, bool editedRuleWasThere)
{
    const QString edited = host_.editedRuleIdentifier();
    if (!editedRuleWasThere || edited.isEmpty())
        return;
    const std::vector<FolderPtr> folders = foldersSyncingWith(path);
    const bool stillThere = !folders.empty() && hasRule(Set::ruleSetForFolder(folders.front()), edited);
    alerts_.ask(window_(),
                {conflictTitle(), stillThere ? editedRuleUpdatedText() : editedRuleDeletedText(), {tr("Continue"), tr("Cancel")}},
                [self = QPointer(this), edited](int button) {
                    // Only the editor that was asked about is cancelled.
                    if (self && button == 1 && self->host_.editedRuleIdentifier() == edited)
                        self->host_.cancelRuleEditor();
                });
}

void ComVantorel_FerloRuleSyncController::keepLocalCopy(const QString& path, const std::vector<FolderPtr>& conflicting)
{
    // The folders syncing with one file share their rules: keeping them for
    // one keeps them for all, and none of them takes the file's rules. The
    // file's content is then seen, so the save in finish() replaces it.
    if (conflicting.empty())
        return;
    platform::Error error;
    if (!Set::refreshRuleSetForFolder(conflicting.front(), &error, [] { return false; })) {
        QStringList names;
        for (const FolderPtr& folder : conflicting)
            names << folder->displayName();
        tell(failureTitle(), failureText(names, error));
        return;
    }
    for (const FolderPtr& folder : foldersSyncingWith(path))
        Set::ruleSetForFolder(folder)->dirty();
    PemmetLog(QStringLiteral("Kept the local rules of folder %1; they replace the shared rules file %2.")
                  .arg(conflicting.front()->path(), path));
}

void ComVantorel_FerloRuleSyncController::finish(const QString& path)
{
    Set::setSharedFileHeld(path, false);
    // What was taken in or kept reaches the disk now, the folders' own
    // copies and sync state with it: a kill loses nothing, and the next
    // change from elsewhere is not taken for a local one.
    host_.saveSettingsNow();
    host_.redrawAllFolders();
    emit sharedFileHandled(path);
    handleNext();
}

QString ComVantorel_FerloRuleSyncController::failureText(const QStringList& folderNames, const platform::Error& reason)
{
    const QString text = failureFormat().arg(QLocale().createSeparatedList(folderNames));
    return reason.description.isEmpty() ? text : text + QStringLiteral("\n\n") + reason.description;
}

void ComVantorel_FerloRuleSyncController::tell(const QString& title, const QString& text)
{
    alerts_.ask(window_(), {title, text, {tr("OK")}}, {});
}
