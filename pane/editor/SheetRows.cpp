/*
 * Reads the sheet's condition and action views as row controllers and derives what the sheet needs
 * from them: the values to save, the rows to preview and the state of the action rows. walk()
 * visits whole trees, while validTopRows() stops at the top level because a group's controller
 * holds its members. That rests on reclaimCriteria(), which brings the ownership of the condition
 * controllers in line with where the rows now stand. The lists are built anew at each call, so
 * they show the views as they are at that moment.
 */
#include "pane/editor/SheetRows.h"

#include "model/actions/Action.h"
#include "model/rules/CompoundPredicate.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "platform/ui/TiledView.h"

#include <unordered_map>

using platform::ui::TiledView;
using platform::ui::TiledViewItem;
using RowController = ComVantorel_FerloRuleRowController;

namespace {

// The cast is unchecked and holds only as long as the views contain nothing but row controllers.
// Null stays null, which ends the climb through parentItem().
RowController* asRow(TiledViewItem* item)
{
    return static_cast<RowController*>(item);
}

} // namespace

void ComVantorel_FerloSheetRows::walk(const QList<TiledViewItem*>& items, const std::function<void(RowController*)>& visit)
{
    for (TiledViewItem* item : items)
        item->enumerateTree([&](TiledViewItem* row) { visit(asRow(row)); });
}

// Members of groups are listed along with the top rows, as the walk enters each item's tree.
QList<RowController*> ComVantorel_FerloSheetRows::of(const TiledView& view, bool withRemoved)
{
    QList<RowController*> rows;
    walk(view.items(), [&](RowController* row) {
        if (withRemoved || !view.isRemoved(row))
            rows.append(row);
    });
    return rows;
}

// Null for a null row, a row without a condition and a plain condition alike, so callers can pass
// a parent that may not exist.
ComVantorel_FerloCompoundCriteriaController* ComVantorel_FerloSheetRows::groupOf(RowController* row)
{
    return row ? dynamic_cast<ComVantorel_FerloCompoundCriteriaController*>(row->criteriaController()) : nullptr;
}

QList<RowController*> ComVantorel_FerloSheetRows::conditions(bool withRemoved) const
{
    return of(*sheet_.conditionView(), withRemoved);
}

QList<RowController*> ComVantorel_FerloSheetRows::actions(bool withRemoved) const
{
    return of(*sheet_.actionView(), withRemoved);
}

bool ComVantorel_FerloSheetRows::hasInvalidRow(const TiledView& view)
{
    bool invalid = false;
    // Members of groups count as much as top rows, while an invalid row that was removed does not.
    walk(view.items(), [&](RowController* row) { invalid = invalid || (!view.isRemoved(row) && !row->isValid()); });
    return invalid;
}

// Ownership is first gathered in a pool and then dealt out by the rows' present places, so it does
// not matter who held a controller before. If row B owned its controller and now stands below
// group A, the controller goes through the pool into A. If B is marked removed, B owns it itself
// and A goes without it.
void ComVantorel_FerloSheetRows::reclaimCriteria()
{
    TiledView* view = sheet_.conditionView();
    // Removed rows must be included: a controller taken out of its group would otherwise find no
    // row to go to and be destroyed with the pool.
    const QList<RowController*> rows = of(*view, true);
    std::unordered_map<const ComVantorel_FerloCriteriaController*, ComVantorel_FerloCriteriaController::Ptr> pool;
    for (RowController* row : rows) {
        // The rows keep pointing to their controllers while the pool owns them, so the address can
        // serve as key and groupOf() goes on working in between.
        if (row->ownedCriteria())
            pool[row->criteriaController()] = std::move(row->ownedCriteria());
        if (auto* group = groupOf(row))
            while (group->subitemCount() > 0) {
                ComVantorel_FerloCriteriaController::Ptr member = group->takeSubitem(0);
                const auto* key = member.get();
                pool[key] = std::move(member);
            }
    }
    // Dealing in row order gives each group its members in the order they show.
    for (RowController* row : rows) {
        auto found = pool.find(row->criteriaController());
        if (found == pool.end())
            continue;
        auto* group = groupOf(asRow(row->parentItem()));
        if (group && !view->isRemoved(row))
            group->addSubitem(std::move(found->second));
        else
            row->ownedCriteria() = std::move(found->second);
        pool.erase(found);
    }
    // Groups are tiled only here, when all members are back in place.
    for (TiledViewItem* item : view->items())
        if (auto* group = groupOf(asRow(item)); group && !view->isRemoved(item))
            group->retile();
}

// Relies on every condition row having a controller, which is used without a check. Removed groups
// are refreshed too.
void ComVantorel_FerloSheetRows::refreshGroupSummaries()
{
    walk(sheet_.conditionView()->items(), [](RowController* each) {
        if (each->criteriaController()->isCompound())
            each->refreshSummary();
    });
}

// Two passes, because each update() gets the complete list of actions that rule out continuing,
// also those further down. If only the second of two rows does so, the first must already hear of
// it.
void ComVantorel_FerloSheetRows::updateActions(bool inSmartFolder)
{
    const QList<RowController*> rows = actions();
    QList<const ComVantorel_FerloActionController*> precluding;
    for (const RowController* row : rows) {
        if (const auto* editable = row->editableAction()) {
            if (editable->precludesContinuation())
                precluding.append(editable);
        } else if (const auto action = row->action(); action && action->precludesContinuation()) {
            // A preserved row has no controller; as a row other than
            // every editable one it still rules "continue" out.
            precluding.append(nullptr);
        }
    }
    for (RowController* row : rows) {
        if (auto* editable = row->editableAction()) {
            editable->update(precluding, inSmartFolder);
            row->refreshAction();
        }
    }
}

// Group members are left out because they reach the rule within their group; listed here as well,
// they would appear twice.
QList<const RowController*> ComVantorel_FerloSheetRows::validTopRows(const TiledView& view)
{
    QList<const RowController*> rows;
    for (TiledViewItem* item : view.items())
        if (const RowController* row = asRow(item); !view.isRemoved(row) && row->isValid())
            rows.append(row);
    return rows;
}

// deepCopy() is called without a null check, so a valid row must have a predicate. With
// `asTheyAre` the result holds what the controllers returned, not copies of it.
platform::Array ComVantorel_FerloSheetRows::criteria(bool asTheyAre) const
{
    platform::Array criteria;
    for (const RowController* row : validTopRows(*sheet_.conditionView())) {
        const platform::PredicatePtr predicate = row->criteriaController()->criteria();
        criteria.append(asTheyAre ? platform::Value(predicate) : platform::Value(predicate->deepCopy()));
    }
    return criteria;
}

platform::Array ComVantorel_FerloSheetRows::actionValues(bool asTheyAre) const
{
    platform::Array actions;
    for (const RowController* row : validTopRows(*sheet_.actionView())) {
        // action() is asked of the row and not of its controller, so that preserved rows, which
        // have none, are included.
        const auto action = row->action();
        actions.append(asTheyAre ? platform::Value(action) : platform::Value(action->deepCopy()));
    }
    return actions;
}

// A row without a view has no preview button to offer. previewRows() and testedConditions() both
// go through this list, so their entries match by position.
QList<RowController*> ComVantorel_FerloSheetRows::previewedRows() const
{
    QList<RowController*> rows = conditions();
    rows.removeIf([](const RowController* row) { return !row->rowView(); });
    return rows;
}

// The search starts at the parent, so a group that tests something other than the file does not
// count itself, only the rows below it at any depth.
bool ComVantorel_FerloSheetRows::testsElsewhere(const RowController* row)
{
    for (RowController* parent = asRow(row->parentItem()); parent; parent = asRow(parent->parentItem()))
        if (const auto* group = groupOf(parent); group && group->predicateTarget() != ComVantorel_FerloCompoundPredicate::file)
            return true;
    return false;
}

QList<ComVantorel_FerloSheetPreviewHost::ConditionRow> ComVantorel_FerloSheetRows::previewRows() const
{
    QList<ComVantorel_FerloSheetPreviewHost::ConditionRow> shown;
    for (RowController* row : previewedRows()) {
        ComVantorel_FerloSheetPreviewHost::ConditionRow entry;
        entry.button = row->rowView()->previewButton();
        entry.testsSample = !testsElsewhere(row);
        const ComVantorel_FerloCriteriaController* condition = row->criteriaController();
        entry.valid = condition && condition->isValid();
        // Before a value is typed, the sample's own value of the attribute is
        // what the user needs to see.
        if (const auto* simple = dynamic_cast<const ComVantorel_FerloSimpleCriteriaController*>(condition);
            simple && !entry.valid) {
            // The token is asked for only when there is no attribute key; with neither, the field
            // stays unset.
            if (!simple->attributeKey().isEmpty())
                entry.field = platform::Value(simple->attributeKey());
            else if (const platform::ObjectPtr token = simple->attributeToken())
                entry.field = platform::Value(token);
        }
        shown.append(entry);
    }
    return shown;
}

QList<platform::PredicatePtr> ComVantorel_FerloSheetRows::testedConditions() const
{
    QList<platform::PredicatePtr> tested;
    for (RowController* row : previewedRows()) {
        const ComVantorel_FerloCriteriaController* condition = row->criteriaController();
        // Null holds the place of a row that has nothing to test. With three rows of which the
        // second is invalid, the result is a predicate, null and a predicate, so the third still
        // answers for the third row.
        tested.append(!testsElsewhere(row) && condition && condition->isValid() ? condition->criteria() : nullptr);
    }
    return tested;
}
