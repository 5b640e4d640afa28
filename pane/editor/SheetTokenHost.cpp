/*
 * Answers each token question by walking the sheet's token rows afresh, so nothing is cached and a
 * reply reflects the rows as they stand at that moment. The list queries differ in which rows they
 * take: the others, those ahead of this one, or all of them. The remaining calls pass straight on
 * to the sheet, which is held by reference and so must still exist whenever one is made.
 */
#include "pane/editor/SheetTokenHost.h"

#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"

ComVantorel_FerloSheetTokenHost::ComVantorel_FerloSheetTokenHost(ComVantorel_FerloRuleController& sheet,
                                                               ComVantorel_FerloRuleRowController& row)
    : QObject(&row), sheet_(sheet), row_(row)
{
}

ComVantorel_FerloCustomTokenNotifier* ComVantorel_FerloSheetTokenHost::customTokenNotifier() const
{
    return sheet_.customTokenNotifier();
}

ComVantorel_FerloCustomTokenHost::TokenList ComVantorel_FerloSheetTokenHost::customTokensDefinedElsewhere() const
{
    TokenList defined;
    for (ComVantorel_FerloRuleRowController* other : sheet_.tokenRows())
        if (other != &row_)
            defined += other->ownDefinitions();
    return defined;
}

ComVantorel_FerloCustomTokenHost::TokenList ComVantorel_FerloSheetTokenHost::customTokensUsedElsewhere() const
{
    TokenList used;
    for (ComVantorel_FerloRuleRowController* other : sheet_.tokenRows())
        if (other != &row_)
            used += other->ownTokens().referenced;
    return used;
}

ComVantorel_FerloCustomTokenHost::TokenList ComVantorel_FerloSheetTokenHost::availableCustomTokens() const
{
    TokenList available;
    // The order of tokenRows() decides the answer: for rows A, B, C with this host on B, only A's
    // definitions are returned. A row missing from the list would get everyone's, as the loop
    // would never stop early.
    for (ComVantorel_FerloRuleRowController* other : sheet_.tokenRows()) {
        if (other == &row_)
            break;
        available += other->ownDefinitions();
    }
    return available;
}

ComVantorel_FerloCustomTokenHost::TokenList ComVantorel_FerloSheetTokenHost::ruleCustomTokens() const
{
    TokenList all;
    for (ComVantorel_FerloRuleRowController* row : sheet_.tokenRows())
        all += row->ownDefinitions();
    return all;
}

void ComVantorel_FerloSheetTokenHost::ruleWasEdited()
{
    sheet_.rowWasEdited(row_);
}

platform::ui::AlertService* ComVantorel_FerloSheetTokenHost::alertService() const
{
    return sheet_.alertService();
}

QWidget* ComVantorel_FerloSheetTokenHost::alertWindow() const
{
    return sheet_.sheetWindow();
}
