/*
 * Decides which folders the helper watches and tells it when that changes. Requests gather in a
 * map from folder identifier to action, where a later request for the same folder replaces the
 * earlier one. A sync first expands a pending "validate all" marker into one action per folder,
 * then takes the whole map and applies it to the stored list of deployed identifiers. The new list
 * has to be written before the helper is messaged; if the write fails, the actions go back into
 * the map for the next sync.
 */
#include "pane/shell/PrefDeployment.h"

#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "model/files/TrashFolder.h"
#include "pane/shell/HelperConnection.h"
#include "pane/shell/Pref.h"
#include "pemmet/Logging.h"
#include "platform/core/PreferenceDomain.h"

namespace {

using Pref = ComVantorel_FerloPref;
using FolderPtr = ComVantorel_FerloFolder::Ptr;

bool containsFolder(const QList<FolderPtr>& list, const QString& identifier)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const FolderPtr& folder) { return folder->identifier() == identifier; });
}

} // namespace

void ComVantorel_FerloPrefDeployment::validateFolder(const FolderPtr& folder)
{
    if (folder)
        map_.insert(folder->identifier(), shouldDeployFolder(folder) ? Pref::deployAction : Pref::undeployAction);
}

QString ComVantorel_FerloPrefDeployment::pendingForFolder(const FolderPtr& folder) const
{
    return folder ? map_.value(folder->identifier()) : QString();
}

// Only queues the removals; the stored list changes at the next sync. The Trash is queued
// separately from the folder list, just as store() appends it separately.
void ComVantorel_FerloPrefDeployment::removeAll()
{
    for (const FolderPtr& folder : pref_.folderList().folders())
        map_.insert(folder->identifier(), Pref::removeAction);
    map_.insert(ComVantorel_FerloFolder::trashFolder()->identifier(), Pref::removeAction);
}

bool ComVantorel_FerloPrefDeployment::shouldDeployFolder(const FolderPtr& folder) const
{
    if (!folder || !folder->isValid() || folder->isPaused())
        return false;
    // The Trash is judged by the pane's settings instead of a rule set, so one enabled setting of
    // the three is enough.
    if (std::dynamic_pointer_cast<ComVantorel_FerloTrashFolder>(folder))
        return pref_.doPurgeOldTrashFiles() || pref_.doLimitTrashSize() || pref_.isAppSweepEnabled();
    const ComVantorel_FerloRuleSetPtr set = ComVantorel_FerloRuleSet::ruleSetForFolder(folder);
    if (!set)
        return false;
    if (set->hasActiveRules())
        return true;
    // A folder without active rules still has to be watched when one of these options gives it
    // work.
    const platform::Dictionary options = set->options();
    if (options.value(ComVantorel_FerloRuleSet::purgeDupesOption).toBool())
        return true;
    // Purging partial downloads counts only in the browser's download folder; elsewhere the option
    // alone does not deploy the folder.
    return folder->isBrowserDownloadFolder()
        && options.value(ComVantorel_FerloRuleSet::purgePartialDownloadsOption).toBool();
}

QString ComVantorel_FerloPrefDeployment::revalidatedAction(const FolderPtr& folder) const
{
    if (!shouldDeployFolder(folder))
        return Pref::undeployAction;
    // "Redeploy" leaves the list as it stands: a "Deploy" still waiting in
    // the same batch (a folder switched on since the last sync) would be
    // swallowed, and the folder never watched.
    const bool requested = map_.value(folder->identifier()) == Pref::deployAction;
    return pref_.isNewVersion() && !requested ? Pref::redeployAction : Pref::deployAction;
}

bool ComVantorel_FerloPrefDeployment::sync()
{
    // The marker is taken out before the loop so that it is not handled as a folder identifier.
    // Actions already queued for listed folders are recomputed here, while those for folders no
    // longer in the list, such as a removal, stay as they are.
    if (map_.remove(validateAllMarker) > 0) {
        for (const FolderPtr& folder : pref_.folderList().folders())
            map_.insert(folder->identifier(), revalidatedAction(folder));
        const FolderPtr trash = ComVantorel_FerloFolder::trashFolder();
        map_.insert(trash->identifier(), shouldDeployFolder(trash) ? Pref::deployAction : Pref::undeployAction);
    }
    if (map_.isEmpty())
        return false;
    // Emptying the map first lets store() put entries back after a failed write.
    return store(std::exchange(map_, {}));
}

QStringList ComVantorel_FerloPrefDeployment::storedIdentifiers() const
{
    platform::PreferenceDomain& domain = pref_.domain();
    QStringList current;
    if (domain.contains(Pref::deployedFolderIDsKey)) {
        for (const platform::Value& item : domain.arrayValue(Pref::deployedFolderIDsKey)) {
            const QString identifier = item.toString();
            // An identifier that neither lookup knows is logged and left out, so the next
            // successful write drops it from the stored list.
            if (ComVantorel_FerloFolder::folderWithIdentifier(identifier)
                || containsFolder(pref_.folderList().folders(), identifier))
                current.append(identifier);
            else
                PemmetLog(QStringLiteral("Cannot find deployed folder with id: %1").arg(identifier));
        }
        return current;
    }
    // The older key holds archived folders instead of identifiers and is read only when the newer
    // key is absent. An archive that cannot be read counts as an empty list.
    const std::optional<platform::Array> old
        = ComVantorel_FerloCommon::unarchiveFolders(domain.value(Pref::deployedFoldersKey));
    for (const platform::Value& item : old.value_or(platform::Array()))
        if (const auto folder = item.as<ComVantorel_FerloFolder>())
            current.append(folder->identifier());
    domain.removeValue(Pref::deployedFoldersKey);
    return current;
}

bool ComVantorel_FerloPrefDeployment::store(QMap<QString, QString> map)
{
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Syncing deployments."));
    map.remove(deploySynchronouslyMarker);
    QStringList current = storedIdentifiers();
    QStringList tickle;
    // With A stored and "Deploy" queued for A and B, A goes into the tickle list and B is added to
    // the stored one. "Redeploy" matches no branch and changes neither.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value() == Pref::deployAction) {
            if (current.contains(it.key()))
                tickle.append(it.key());
            else
                current.append(it.key());
        } else if (it.value() == Pref::removeAction || it.value() == Pref::undeployAction) {
            current.removeAll(it.key());
        } else if (it.value() != Pref::redeployAction) {
            PemmetLog(QStringLiteral("Unknown deployment action."));
        }
    }

    // Rebuilding from the folder list gives the stored identifiers its order, with the Trash last,
    // and drops those of folders no longer listed.
    platform::Array deployed;
    for (const FolderPtr& folder : pref_.folderList().folders())
        if (current.contains(folder->identifier()))
            deployed.append(folder->identifier());
    const QString trash = ComVantorel_FerloFolder::trashFolder()->identifier();
    if (current.contains(trash))
        deployed.append(trash);

    platform::PreferenceDomain& domain = pref_.domain();
    platform::Error error;
    if (!domain.setValue(Pref::deployedFolderIDsKey, deployed, &error)) {
        PemmetLog(QStringLiteral("Could not store the deployed folders: %1").arg(error.description));
        // Kept for the next sync: dropped, a folder switched on would never be watched.
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (!map_.contains(it.key()))
                map_.insert(it.key(), it.value());
        return false;
    }
    domain.synchronize();
    // Report failure when the helper never got the messages, so the caller
    // still synchronises the other preferences and the display can say so.
    using Scheduler = ComVantorel_FerloHelper::Scheduler;
    // Both messages are sent even if the first fails, and success needs both.
    const bool scheduled = pref_.helperConnection().send(Scheduler::syncFolderScheduling);
    const bool tickled = pref_.helperConnection().send(Scheduler::tickleFolders, {QVariant(tickle)});
    return scheduled && tickled;
}
