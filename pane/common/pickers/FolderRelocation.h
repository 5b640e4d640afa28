#pragma once

#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"

#include <QList>
#include <QString>

// Points the folder actions of rule sets from one place to another: the
// "Relocate Folder…" command of the folder pop-up. Conditions are not touched.
class ComVantorel_FerloFolderRelocation {
public:
    enum class Scope { FolderOnly = 0, WithSubfolders = 1 };

    // Every action of every rule of `sets` whose parameter is a folder at
    // `oldPath` (and, with subfolders, below it by whole path components:
    // "/A" covers "/A/b" but not "/AB"; compared exactly) gets the folder at the same
    // place under `newPath`. A set that changed is marked for writing to its
    // rules file (dirty mask 4) and answered. A folder that cannot be made
    // for its new place (nothing there) leaves its action as it was.
    static QList<ComVantorel_FerloRuleSetPtr> relocate(const QList<ComVantorel_FerloRuleSetPtr>& sets,
                                                       const QString& oldPath, const QString& newPath, Scope scope);

    // The folder that takes the place of `folder` in such a relocation;
    // none when it stays (not at or below `oldPath`, or nothing there).
    static ComVantorel_FerloFolder::Ptr relocatedFolder(const ComVantorel_FerloFolder& folder, const QString& oldPath,
                                                        const QString& newPath, Scope scope);

    // The rule sets the pane has loaded.
    static QList<ComVantorel_FerloRuleSetPtr> loadedRuleSets();
};
