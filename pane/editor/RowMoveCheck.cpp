/*
 * Decides whether a row may land at a location, in two steps: for conditions, the nesting of
 * groups that test sub-files, then the order of token definitions and uses. The second step
 * flattens the view into one token list in row order and describes the moved block to
 * Rules::moveRefusal() by start, length and target index. The first refusal found is returned, and
 * the view itself is not changed.
 */
#include "pane/editor/RowMoveCheck.h"

#include "pane/editor/RuleRowController.h"
#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/RowTokenRules.h"
#include "platform/ui/TiledView.h"

namespace {

using RuleRow = ComVantorel_FerloRuleRowController;
using Rules = ComVantorel_FerloRowTokenRules;
using platform::ui::TiledViewItem;


bool testsSubfiles(const TiledViewItem* item)
{
    const ComVantorel_FerloCriteriaController* criteria = static_cast<const RuleRow*>(item)->criteriaController();
    return criteria && criteria->testsSubfiles();
}

} // namespace

std::optional<QString> ComVantorel_FerloRowMoveCheck::refusal(const platform::ui::TiledView& view, bool conditions,
                                                             TiledViewItem* item, platform::ui::TiledLocation to)
{
    if (conditions) {
        bool movesSubfileGroup = false;
        item->enumerateTree([&](TiledViewItem* each) { movesSubfileGroup = movesSubfileGroup || testsSubfiles(each); });
        // Climbs from the new parent outwards; a move to the top level has no parent, so the loop
        // ends at once.
        for (TiledViewItem* up = to.parent; up && movesSubfileGroup; up = up->parentItem())
            if (up != item && testsSubfiles(up))
                return tr("This group tests sub-files, so it cannot go inside a group that tests sub-files.");
    }
    QList<Rules::RowTokens> tokens;
    view.enumerateItems(
        [&tokens](TiledViewItem* row, int, bool&) { tokens.append(static_cast<RuleRow*>(row)->ownTokens()); });
    int count = 0;
    // Sub-rows travel with their group, so the order check covers a block of rows.
    item->enumerateTree([&](TiledViewItem*) { ++count; });
    switch (Rules::moveRefusal(tokens, view.rowIndexOfItem(item), count, view.rowIndexOfLocation(to))) {
    case Rules::Refusal::usesLaterDefinition:
        return conditions ? tr("This condition uses custom attributes that are defined after it.")
                          : tr("This action uses custom tokens that are defined after it.");
    case Rules::Refusal::definesEarlierUse:
        return conditions ? tr("This condition defines custom attributes that are used before it.")
                          : tr("This action defines custom tokens that are used before it.");
    case Rules::Refusal::none:
        break;
    }
    return std::nullopt;
}
