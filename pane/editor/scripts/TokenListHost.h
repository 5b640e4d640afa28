#pragma once

#include "pane/common/pickers/PickerRow.h"
#include "platform/core/Object.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ComVantorel_FerloCustomTokenNotifier;
class ComVantorel_FerloRuleSchema;
class QWidget;
namespace platform::ui {
class AlertService;
}

// What the script attribute list asks of the row that owns it and of the
// rule editor sheet around that row. The list tells the rest of the rule
// about its output tokens on the host's custom-token notifier (the sheet's,
// which makes an added token part of the rule), and hears the other parts
// there too.
class ComVantorel_FerloTokenListHost {
public:
    using AttributePicked = std::function<void(const std::optional<ComVantorel_FerloPickerRow>& picked)>;

    virtual ~ComVantorel_FerloTokenListHost() = default;

    // The vocabulary whose attributes the input pop-ups offer.
    virtual const ComVantorel_FerloRuleSchema& schema() const = 0;
    // The custom tokens the owning row may hand to its script (those the
    // rows before it define).
    virtual QList<platform::ObjectPtr> availableCustomMatchTokens() const = 0;
    // Every custom token of the rule being edited, whose names are taken.
    virtual QList<platform::ObjectPtr> customMatchTokens() const = 0;
    // The custom tokens that other parts of the rule use.
    virtual QList<platform::ObjectPtr> referencedCustomMatchTokens() const = 0;
    // Opens the attribute picker from `anchor`; `picked` runs once when it closes.
    virtual void pickAttribute(QWidget* anchor, AttributePicked picked) = 0;
    virtual platform::ui::AlertService& alertService() const = 0;
    virtual ComVantorel_FerloCustomTokenNotifier& tokenNotifier() const = 0;
};
