#pragma once

#include "model/files/Folder.h"

#include <QString>

#include <vector>

// What the rule sync (ComVantorel_FerloRuleSyncController) needs of the
// window around it, and no more: the listed folders, whether a rule name is
// being typed, the rule editor's rule, saving now, and showing what a sync
// changed. The folders tab answers it; the sync reaches no widget.
class ComVantorel_FerloSyncedRulesHost {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;

    virtual ~ComVantorel_FerloSyncedRulesHost() = default;

    // The watched folders, in list order, and the selected one (null: none).
    virtual const std::vector<FolderPtr>& listedFolders() const = 0;
    virtual FolderPtr selectedFolder() const = 0;
    // A rule's name is being typed in the rule list: reloading the list now
    // would throw the name away.
    virtual bool isRenamingRule() const = 0;
    // The identifier of the rule the editor has open, "" while none is; and
    // ending that editor without asking.
    virtual QString editedRuleIdentifier() const = 0;
    virtual void cancelRuleEditor() = 0;
    // Writes what is pending (rules, deployments, preferences) at once.
    virtual void saveSettingsNow() = 0;
    // Redraws one folder's row, or every row (their sync state changed).
    virtual void redrawFolder(const ComVantorel_FerloFolder* folder) = 0;
    virtual void redrawAllFolders() = 0;
    // The folder's rules were replaced: the rule list shows them again when
    // it shows that folder, the selected rules staying selected.
    virtual void reloadShownRules(const FolderPtr& folder) = 0;
};
