// The rule editor sheet's custom-token answers for its rows.

#include "pane/editor/RuleController.h"

#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/SheetCustomTokens.h"
#include "pane/editor/SheetTokenHost.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "platform/ui/TiledView.h"

using Row = ComVantorel_FerloRuleRowController;

ComVantorel_FerloCustomTokenNotifier* ComVantorel_FerloRuleController::customTokenNotifier() const
{
    return tokens_ ? tokens_->notifier() : nullptr;
}

QList<Row*> ComVantorel_FerloRuleController::tokenRows() const
{
    if (!sheet_)
        return {};
    return rowsOf(*sheet_->conditionView(), false) + rowsOf(*sheet_->actionView(), false);
}

ComVantorel_FerloCustomTokenHost*
ComVantorel_FerloRuleController::customTokenHost(const ComVantorel_FerloCriteriaValueState& state)
{
    if (!sheet_)
        return nullptr;
    for (Row* row : rowsOf(*sheet_->conditionView(), true)) {
        const auto* simple = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(row->criteriaController());
        if (!simple || &simple->valueState() != &state)
            continue;
        if (auto* host = row->findChild<ComVantorel_FerloSheetTokenHost*>(QString(), Qt::FindDirectChildrenOnly))
            return host;
        return new ComVantorel_FerloSheetTokenHost(*this, *row);
    }
    return nullptr;
}
