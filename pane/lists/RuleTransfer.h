#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"
#include "pane/lists/DropDecision.h"

#include <QByteArray>
#include <QList>
#include <Qt>

#include <vector>

class ComVantorel_FerloRuleListController;

// Rules that a drop moves or copies, within a folder or to another one.
// Everything goes through the rule list's own operations (removing, then
// inserting, which filters the rules for their folder, marks both rule sets
// changed and redeploys both folders), so a drop changes the lists exactly
// as the menu commands would.
class ComVantorel_FerloRuleTransfer {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    using RulePtr = ComVantorel_FerloRulePtr;

    ComVantorel_FerloRuleTransfer() = delete;

    // Moves (Qt::MoveAction) or copies the rules at the real `indexes` of
    // `source` to the real `index` of `target` (-1: the end). Copies are new
    // rules (new identifiers), named "Copy of …" within their own folder;
    // `route` decides their switches (ComVantorel_FerloDropDecision).
    // False when nothing changed: a stale index, or a move of a contiguous
    // block into itself.
    static bool transfer(ComVantorel_FerloRuleListController& rules, const FolderPtr& source, QList<int> indexes,
                         const FolderPtr& target, int index, Qt::DropAction action,
                         ComVantorel_FerloDropDecision::Route route);
    // Rules dropped from outside the window, as archive bytes: decoded as
    // hostile input (ComVantorel_FerloRulePasteboard), they arrive as new
    // rules, switched off. Bytes that cannot be read are refused with an
    // alert that says why, and nothing changes.
    static bool dropArchivedRules(ComVantorel_FerloRuleListController& rules, const QByteArray& data,
                                  const FolderPtr& target, int index);
};
