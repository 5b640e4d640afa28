#pragma once

#include "platform/core/Object.h"

#include <QList>

class ComVantorel_FerloCustomTokenNotifier;
class QWidget;
namespace platform::ui {
class AlertService;
}

// What a match pattern editor asks of the rule whose pattern it edits: the
// row that holds the pattern answers for its sheet. Custom tokens are
// told apart by name (the rule keeps one token per name).
class ComVantorel_FerloCustomTokenHost {
public:
    using TokenList = QList<platform::ObjectPtr>;

    virtual ~ComVantorel_FerloCustomTokenHost() = default;

    // The sheet's notifier; null while the row is in no sheet.
    virtual ComVantorel_FerloCustomTokenNotifier* customTokenNotifier() const = 0;
    // The custom tokens the other rows of the rule define: one of them
    // leaving this pattern is still defined.
    virtual TokenList customTokensDefinedElsewhere() const = 0;
    // The custom tokens the other rows use (conditions and actions alike).
    virtual TokenList customTokensUsedElsewhere() const = 0;
    // The custom tokens of the rows before this one: what its pattern may refer to.
    virtual TokenList availableCustomTokens() const = 0;
    // Every custom token of the rule, for names that must differ.
    virtual TokenList ruleCustomTokens() const = 0;
    // The rule changed (preview re-runs, validity is asked again).
    virtual void ruleWasEdited() = 0;
    // Where questions are asked.
    virtual platform::ui::AlertService* alertService() const = 0;
    virtual QWidget* alertWindow() const = 0;
};
