#pragma once

#include "model/rules/Rule.h"
#include "pane/editor/preview/SheetPreviewHost.h"
#include "platform/predicates/Predicate.h"

#include <QList>

#include <functional>

class ComVantorel_FerloCompoundCriteriaController;
class ComVantorel_FerloRuleRowController;
class ComVantorel_FerloRuleSheet;
class QToolButton;
namespace platform::ui {
class TiledView;
class TiledViewItem;
} // namespace platform::ui

// The rows of an open rule sheet, its condition tree and its action list,
// as the rule editor reads and rearranges them: walks in drawn order,
// condition controllers handed to the groups their rows sit in, what each
// action row allows beside the others, and the rule the rows give back.
// A plain view over the sheet, made where it is needed; it keeps nothing.
//
// Rows being removed (fading out) still stand in their view: every walk
// leaves them out unless asked for them.
class ComVantorel_FerloSheetRows final {
public:
    using RowController = ComVantorel_FerloRuleRowController;

    explicit ComVantorel_FerloSheetRows(ComVantorel_FerloRuleSheet& sheet) : sheet_(sheet) {}

    // Every row of `view` in drawn order, subrows after their group.
    static QList<RowController*> of(const platform::ui::TiledView& view, bool withRemoved);
    static void walk(const QList<platform::ui::TiledViewItem*>& items, const std::function<void(RowController*)>& visit);
    // The group controller of a group row; null for any other row or none.
    static ComVantorel_FerloCompoundCriteriaController* groupOf(RowController* row);

    QList<RowController*> conditions(bool withRemoved = false) const;
    QList<RowController*> actions(bool withRemoved = false) const;
    // Whether a row of the view that is not being removed is invalid.
    static bool hasInvalidRow(const platform::ui::TiledView& view);

    // Gives every condition controller to the group its row now sits in, or
    // to its own row at the top of the list and while the row goes away.
    void reclaimCriteria();
    void refreshGroupSummaries();
    // What one action row allows follows from the others: "continue" only
    // while no other row stops later actions, "recurse" only outside a smart folder.
    void updateActions(bool inSmartFolder);
    // The valid rows' conditions and actions, as they are (the working copy
    // takes them) or as deep copies.
    platform::Array criteria(bool asTheyAre) const;
    platform::Array actionValues(bool asTheyAre) const;
    // The condition rows in drawn order, as the preview shows them.
    QList<ComVantorel_FerloSheetPreviewHost::ConditionRow> previewRows() const;
    // Per condition row with a preview button: its condition when it is
    // valid and tests the sample itself, else null (inside a group over a
    // folder's contents, its parent or its siblings a row tests other files).
    QList<platform::PredicatePtr> testedConditions() const;

private:
    // The condition rows that have a view, in drawn order: those the
    // preview lists, one entry each.
    QList<RowController*> previewedRows() const;
    // Whether a group above `row` tests other files than the sample.
    static bool testsElsewhere(const RowController* row);
    // The top-level rows of `view` that stay and are valid: those a rule gets.
    static QList<const RowController*> validTopRows(const platform::ui::TiledView& view);

    ComVantorel_FerloRuleSheet& sheet_;
};
