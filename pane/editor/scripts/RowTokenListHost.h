#pragma once

#include "pane/editor/pickers/PickerContext.h"
#include "pane/editor/scripts/TokenListHost.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// The script attribute list's host for one script row, answered from the
// sheet's picker context: the tokens of the rows before the row holding
// `rowWidget`, the sheet's working copy, attribute picker, alerts and
// custom-token center. Without a sheet (a context with none of these) the
// row offers no tokens of others, registers nowhere, asks with message
// boxes and keeps its notifications to a center of its own.
class ComVantorel_FerloRowTokenListHost : public ComVantorel_FerloTokenListHost {
public:
    ComVantorel_FerloRowTokenListHost(QWidget* rowWidget, const ComVantorel_FerloPickerContext& context);
    ~ComVantorel_FerloRowTokenListHost() override;

    // The center must stay the same while a list observes it: a context
    // with another center is taken for everything else only.
    void setPickerContext(const ComVantorel_FerloPickerContext& context);

    const ComVantorel_FerloRuleSchema& schema() const override;
    QList<platform::ObjectPtr> availableCustomMatchTokens() const override;
    QList<platform::ObjectPtr> customMatchTokens() const override;
    QList<platform::ObjectPtr> referencedCustomMatchTokens() const override;
    void registerToken(const platform::ObjectPtr& token) override;
    void pickAttribute(QWidget* anchor, AttributePicked picked) override;
    platform::ui::AlertService& alertService() const override;
    platform::NotificationCenter& notificationCenter() const override;

private:
    QPointer<QWidget> row_;
    ComVantorel_FerloPickerContext context_;
    ComVantorel_FerloCustomTokenNotifications::CenterPtr center_;
    std::unique_ptr<platform::ui::AlertService> messageBoxes_;
};
