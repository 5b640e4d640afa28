/*
 * Replaces the folder parameters of rule actions when a folder is to be found elsewhere.
 * relocate() walks sets, rules and actions and asks relocatedFolder() about each folder parameter
 * it meets. A null answer leaves the action alone, whatever the reason, so one pass can run over
 * all loaded sets.
 */
#include "pane/common/pickers/FolderRelocation.h"

#include "model/actions/Action.h"
#include "model/files/Folder.h"
#include "model/rules/Rule.h"
#include "pemmet/PathHelpers.h"

#include <QDir>

namespace {

// A user change: written to the set's rules file (and its shared file).
constexpr quint64 userChangeBit = 4;

} // namespace

QList<ComVantorel_FerloRuleSetPtr> ComVantorel_FerloFolderRelocation::relocate(
    const QList<ComVantorel_FerloRuleSetPtr>& sets, const QString& oldPath, const QString& newPath, Scope scope)
{
    QList<ComVantorel_FerloRuleSetPtr> changed;
    for (const ComVantorel_FerloRuleSetPtr& set : sets) {
        bool setChanged = false;
        for (const ComVantorel_FerloRulePtr& rule : set->ruleList()) {
            for (const ComVantorel_FerloRule::ActionPtr& action : rule->actionList()) {
                const auto folder = action->parameter().as<ComVantorel_FerloFolder>();
                if (!folder)
                    continue;
                if (const ComVantorel_FerloFolder::Ptr replacement = relocatedFolder(*folder, oldPath, newPath, scope)) {
                    action->setParameter(platform::Value(replacement));
                    setChanged = true;
                }
            }
        }
        // Done after all rules of the set, so a set with several changed actions is marked and
        // listed once, and an untouched one not at all.
        if (setChanged) {
            set->addToDirtyMask(userChangeBit);
            changed.append(set);
        }
    }
    return changed;
}

QList<ComVantorel_FerloRuleSetPtr> ComVantorel_FerloFolderRelocation::loadedRuleSets()
{
    QList<ComVantorel_FerloRuleSetPtr> sets;
    ComVantorel_FerloRuleSet::enumerateAllRuleSetsUsingBlock(
        [&sets](const ComVantorel_FerloRuleSet::FolderPtr&, const ComVantorel_FerloRuleSetPtr& set, bool*) {
            // The enumeration hands out pairs of folder and set, so a set met under two folders is
            // kept once.
            if (set && !sets.contains(set))
                sets.append(set);
        });
    return sets;
}

ComVantorel_FerloFolder::Ptr ComVantorel_FerloFolderRelocation::relocatedFolder(const ComVantorel_FerloFolder& folder, const QString& oldPath,
                                       const QString& newPath, Scope scope)
{
    const QString path = folder.path();
    if (path.isEmpty())
        return nullptr;
    // There is no result outside oldPath, an empty one for oldPath itself and otherwise the
    // remaining path. With /A moved to /X, /A/b/c leaves b/c and becomes /X/b/c; under FolderOnly
    // it stays.
    const std::optional<QString> below = pemmetPathFromAncestor(path, oldPath);
    if (!below || (!below->isEmpty() && scope == Scope::FolderOnly))
        return nullptr;
    return ComVantorel_FerloFolder::folderWithPath(below->isEmpty() ? newPath : QDir(newPath).filePath(*below));
}
