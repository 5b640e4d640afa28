// The deployment map: which watched folders (and the Trash) the helper's
// scheduler watches, kept as "DeployedFolderIDs" and announced to the helper.
#include "pane/shell/Pref.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "model/files/TrashFolder.h"
#include "pane/shell/HelperConnection.h"
#include "pemmet/Logging.h"
#include "platform/core/PreferenceDomain.h"

namespace {

const QString validateAllMarker = QStringLiteral("Ferlo Validate All");
const QString deploySynchronouslyMarker = QStringLiteral("Ferlo Deploy Synchronously");

using FolderPtr = ComVantorel_FerloFolder::Ptr;

bool containsFolder(const QList<FolderPtr>& list, const QString& identifier)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const FolderPtr& folder) { return folder->identifier() == identifier; });
}

} // namespace

void ComVantorel_FerloPref::validateDeploymentForFolder(const FolderPtr& folder)
{
    if (!folder)
        return;
    dirtyFolders_.insert(folder->identifier(), shouldDeployFolder(folder) ? deployAction : undeployAction);
    dirty(deploymentsDirtyBit);
}

void ComVantorel_FerloPref::removeDeploymentForFolder(const FolderPtr& folder)
{
    if (!folder)
        return;
    dirtyFolders_.insert(folder->identifier(), removeAction);
    dirty(deploymentsDirtyBit);
}

void ComVantorel_FerloPref::validateAllDeployments()
{
    dirtyFolders_.insert(validateAllMarker, QString());
    dirty(deploymentsDirtyBit);
}

void ComVantorel_FerloPref::syncAllDeployments()
{
    dirtyFolders_.insert(validateAllMarker, QString());
    syncWatcherDeployments();
}

QString ComVantorel_FerloPref::pendingDeploymentForFolder(const FolderPtr& folder) const
{
    return folder ? dirtyFolders_.value(folder->identifier()) : QString();
}

bool ComVantorel_FerloPref::shouldDeployFolder(const FolderPtr& folder) const
{
    if (!folder || !folder->isValid() || folder->isPaused())
        return false;
    if (std::dynamic_pointer_cast<ComVantorel_FerloTrashFolder>(folder))
        return doPurgeOldTrashFiles() || doLimitTrashSize() || isAppSweepEnabled();
    const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    if (!set)
        return false;
    if (set->hasActiveRules())
        return true;
    const platform::Dictionary options = set->options();
    if (options.value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool())
        return true;
    return folder->isBrowserDownloadFolder()
        && options.value(ComVantorel_FerloRuleSet::purgePartialDownloadsOption).toBool();
}

QString ComVantorel_FerloPref::revalidatedAction(const FolderPtr& folder) const
{
    if (!shouldDeployFolder(folder))
        return undeployAction;
    // "Redeploy" leaves the list as it stands: a "Deploy" still waiting in
    // the same batch (a folder switched on since the last sync) would be
    // swallowed, and the folder never watched.
    const bool requested = dirtyFolders_.value(folder->identifier()) == deployAction;
    return newVersion_ && !requested ? redeployAction : deployAction;
}

bool ComVantorel_FerloPref::syncWatcherDeployments()
{
    if (dirtyFolders_.remove(validateAllMarker) > 0) {
        for (const FolderPtr& folder : folderList().folders())
            dirtyFolders_.insert(folder->identifier(), revalidatedAction(folder));
        const FolderPtr trash = ComVantorel_FerloFolder::trashFolder();
        dirtyFolders_.insert(trash->identifier(), shouldDeployFolder(trash) ? deployAction : undeployAction);
    }
    if (dirtyFolders_.isEmpty())
        return false;
    return performDeploymentSync(std::exchange(dirtyFolders_, {}));
}

bool ComVantorel_FerloPref::performDeploymentSync(QMap<QString, QString> map)
{
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Syncing deployments."));
    map.remove(deploySynchronouslyMarker);

    QStringList current;
    if (domain_->contains(deployedFolderIDsKey)) {
        for (const platform::Value& item : domain_->arrayValue(deployedFolderIDsKey)) {
            const QString identifier = item.toString();
            if (ComVantorel_FerloFolder::folderWithIdentifier(identifier)
                || containsFolder(folderList().folders(), identifier))
                current.append(identifier);
            else
                PemmetLog(QStringLiteral("Cannot find deployed folder with id: %1").arg(identifier));
        }
    } else {
        const std::optional<platform::Array> old
            = ComVantorel_FerloCommon::unarchiveFolders(domain_->value(deployedFoldersKey));
        for (const platform::Value& item : old.value_or(platform::Array()))
            if (const auto folder = item.as<ComVantorel_FerloFolder>())
                current.append(folder->identifier());
        domain_->removeValue(deployedFoldersKey);
    }

    QStringList tickle;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == deployAction) {
            if (current.contains(it.key()))
                tickle.append(it.key());
            else
                current.append(it.key());
        } else if (it.value() == removeAction || it.value() == undeployAction) {
            current.removeAll(it.key());
        } else if (it.value() != redeployAction) {
            PemmetLog(QStringLiteral("Unknown deployment action."));
        }
    }

    platform::Array deployed;
    for (const FolderPtr& folder : folderList().folders())
        if (current.contains(folder->identifier()))
            deployed.append(folder->identifier());
    const QString trash = ComVantorel_FerloFolder::trashFolder()->identifier();
    if (current.contains(trash))
        deployed.append(trash);

    platform::Error error;
    if (!domain_->setValue(deployedFolderIDsKey, deployed, &error)) {
        PemmetLog(QStringLiteral("Could not store the deployed folders: %1").arg(error.description));
        // Kept for the next sync: dropped, a folder switched on would never be watched.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!dirtyFolders_.contains(it.key()))
                dirtyFolders_.insert(it.key(), it.value());
        return false;
    }
    domain_->synchronize();
    // Report failure when the helper never got the messages, so the caller
    // still synchronises the other preferences and the display can say so.
    using Scheduler = ComVantorel_FerloHelper::Scheduler;
    const bool scheduled = helper_->send(Scheduler::syncFolderScheduling);
    const bool tickled = helper_->send(Scheduler::tickleFolders, {QVariant(tickle)});
    return scheduled && tickled;
}
