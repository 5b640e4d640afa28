#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"

#include <QCoreApplication>
#include <QString>

// What a folder lets into its rule set. Every rule the pane puts into a
// folder passes through here first.
//
// A smart folder is the result of a search and has no directory tree below
// it, so a rule stored for one cannot look into sub-files, parents or
// siblings, and cannot descend with the recurse action. Such parts are
// removed from the rule in place, together with empty condition groups, and
// `message` then tells the user why the rule changed. Every other folder
// takes the rule as it is and sets `message` to the empty string.
class ComVantorel_FerloFolderRuleFilter {
    Q_DECLARE_TR_FUNCTIONS(ComVantorel_FerloFolderRuleFilter)

public:
    ComVantorel_FerloFolderRuleFilter() = delete;

    static QString smartFolderMessage()
    {
        return tr("This rule has been modified as it contains conditions or actions which access subfolders. Please "
                  "review the rule before enabling it.");
    }

    // filterRule:message: — answers the same rule object.
    static ComVantorel_FerloRulePtr filterRule(const ComVantorel_FerloFolder& folder,
                                               const ComVantorel_FerloRulePtr& rule, QString* message);

private:
    static ComVantorel_FerloRulePtr filterRuleForSmartFolder(const ComVantorel_FerloRulePtr& rule, QString* message);
};
