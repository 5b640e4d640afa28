/*
 * Walks the action rows and exchanges the folders they hold for those at the new path, with
 * relocatedFolder() deciding for each folder whether the move concerns it.
 */
#include "pane/editor/SheetFolderRelocation.h"

#include "pane/editor/RuleRowController.h"
#include "pane/editor/rows/ActionController.h"

void ComVantorel_FerloSheetFolderRelocation::relocate(const QList<ComVantorel_FerloRuleRowController*>& actionRows,
                                                      const QString& oldPath, const QString& newPath,
                                                      ComVantorel_FerloFolderRelocation::Scope scope)
{
    for (ComVantorel_FerloRuleRowController* row : actionRows) {
        ComVantorel_FerloActionController* action = row->editableAction();
        if (!action)
            continue;
        bool moved = false;
        // Taken by reference, so that the replacement lands in the action's own held values.
        for (platform::Value& held : action->valueState().held) {
            const auto folder = held.as<ComVantorel_FerloFolder>();
            // Null, as for a held value that is no folder, leaves the value as it is.
            if (const auto replacement
                = folder ? ComVantorel_FerloFolderRelocation::relocatedFolder(*folder, oldPath, newPath, scope) : nullptr) {
                held = platform::Value(replacement);
                moved = true;
            }
        }
        // One refresh is enough however many of the row's folders moved, and untouched rows are
        // left alone.
        if (moved)
            row->refreshAction();
    }
}
