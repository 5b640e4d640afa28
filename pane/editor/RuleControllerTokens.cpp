// The rule editor sheet's custom-token bookkeeping: its notifier and the
// answers each condition row's pattern editor gets.

#include "pane/editor/RuleController.h"

#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "model/tokens/FormatToken.h"
#include "pane/editor/SheetTokenHost.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "platform/ui/TiledView.h"

#include <QSet>

using Row = ComVantorel_FerloRuleRowController;
using Notifier = ComVantorel_FerloCustomTokenNotifier;

void ComVantorel_FerloRuleController::buildTokenNotifier()
{
    // One per opening, gone with the sheet: two sheets never hear each other.
    tokenNotifier_ = new Notifier(sheet_);
    connect(tokenNotifier_, &Notifier::tokensAdded, this, [this](const Notifier::TokenList& tokens) {
        if (rule_)
            for (const platform::ObjectPtr& token : tokens)
                rule_->registerToken(token);
    });
    connect(tokenNotifier_, &Notifier::tokensDeleted, this, [this] {
        // What is unused is asked of the rows as they stand now.
        if (rule_) {
            updateRuleFromUI(*rule_);
            rule_->unregisterUnusedTokens();
        }
    });
    pickers_.customTokenHost = [this](const ComVantorel_FerloCriteriaValueState& state) {
        return customTokenHost(state);
    };
    pickers_.customTokensBefore = [this](const ComVantorel_FerloActionController& action) {
        QList<platform::ObjectPtr> tokens;
        QSet<QString> names;
        for (Row* row : tokenRows()) {
            if (row->editableAction() == &action)
                break;
            // A token captured again further down is offered once.
            for (const platform::ObjectPtr& token : row->ownDefinitions())
                if (const auto format = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token))
                    if (!names.contains(format->name())) {
                        names.insert(format->name());
                        tokens.append(token);
                    }
        }
        return tokens;
    };
}

ComVantorel_FerloCustomTokenNotifier* ComVantorel_FerloRuleController::customTokenNotifier() const
{
    return tokenNotifier_;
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
