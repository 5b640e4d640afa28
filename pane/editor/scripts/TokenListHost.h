#pragma once

#include "pane/editor/pickers/CustomTokenNotifications.h"
#include "pane/editor/pickers/PickerRow.h"
#include "platform/core/Object.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ComVantorel_FerloRuleSchema;
class QWidget;
namespace platform {
class NotificationCenter;
}
namespace platform::ui {
class AlertService;
}

// What the script attribute list asks of the row that owns it and of the
// rule editor sheet around that row. The list tells the rest of the rule
// about its output tokens with the custom-token notifications
// (ComVantorel_FerloCustomTokenNotifications) on the host's notification
// center, and hears them from there too.
class ComVantorel_FerloTokenListHost {
public:
    using Names = ComVantorel_FerloCustomTokenNotifications;
    static inline const QString& customTokenAddedNotification = Names::added;
    static inline const QString& customTokenDeletedNotification = Names::deleted;
    static inline const QString& customTokenModifiedNotification = Names::modified;
    static inline const QString& tokensKey = Names::tokensKey;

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
    // Makes a new custom token part of the rule being edited.
    virtual void registerToken(const platform::ObjectPtr& token) = 0;
    // Opens the attribute picker from `anchor`; `picked` runs once when it closes.
    virtual void pickAttribute(QWidget* anchor, AttributePicked picked) = 0;
    virtual platform::ui::AlertService& alertService() const = 0;
    virtual platform::NotificationCenter& notificationCenter() const = 0;
};
