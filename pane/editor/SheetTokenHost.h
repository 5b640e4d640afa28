#pragma once

#include "pane/tokens/CustomTokenHost.h"

#include <QObject>

class ComVantorel_FerloRuleController;
class ComVantorel_FerloRuleRowController;

// Answers a condition row's match pattern editor for the sheet that holds
// the row: the sheet's notifier, what the other rows define and use, and
// the tokens of the rows above it. Uses count whoever makes them, a later
// condition as much as an action: deleting a capture another condition
// tests leaves that condition testing a token that never holds a value.
//
// A child of its row, so that it goes with it; the sheet makes one per row
// on first need (ComVantorel_FerloRuleController::customTokenHost).
class ComVantorel_FerloSheetTokenHost : public QObject, public ComVantorel_FerloCustomTokenHost {
    Q_OBJECT

public:
    ComVantorel_FerloSheetTokenHost(ComVantorel_FerloRuleController& sheet, ComVantorel_FerloRuleRowController& row);

    ComVantorel_FerloCustomTokenNotifier* customTokenNotifier() const override;
    TokenList customTokensDefinedElsewhere() const override;
    TokenList customTokensUsedElsewhere() const override;
    TokenList availableCustomTokens() const override;
    TokenList ruleCustomTokens() const override;
    void ruleWasEdited() override;
    platform::ui::AlertService* alertService() const override;
    QWidget* alertWindow() const override;

private:
    ComVantorel_FerloRuleController& sheet_;
    ComVantorel_FerloRuleRowController& row_;
};
