#pragma once

#include "pane/common/pickers/PickerContext.h"
#include "pane/editor/scripts/TokenListHost.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// The script attribute list's host for one script row, answered from the
// sheet's picker context: the tokens of the rows before the row holding
// `rowWidget`, the sheet's working copy, attribute picker, alerts and
// custom-token notifier. Without a sheet (a context with none of these)
// the row offers no tokens of others, asks with message boxes and keeps
// its notices to a notifier of its own.
class ComVantorel_FerloRowTokenListHost : public ComVantorel_FerloTokenListHost {
public:
    ComVantorel_FerloRowTokenListHost(QWidget* rowWidget, const ComVantorel_FerloPickerContext& context);
    ~ComVantorel_FerloRowTokenListHost() override;

    // The notifier must stay the same while a list observes it: a context
    // with another notifier is taken for everything else only.
    void setPickerContext(const ComVantorel_FerloPickerContext& context);

    const ComVantorel_FerloRuleSchema& schema() const override;
    QList<platform::ObjectPtr> availableCustomMatchTokens() const override;
    QList<platform::ObjectPtr> customMatchTokens() const override;
    QList<platform::ObjectPtr> referencedCustomMatchTokens() const override;
    void pickAttribute(QWidget* anchor, AttributePicked picked) override;
    platform::ui::AlertService& alertService() const override;
    ComVantorel_FerloCustomTokenNotifier& tokenNotifier() const override;

private:
    QPointer<QWidget> row_;
    ComVantorel_FerloPickerContext context_;
    QPointer<ComVantorel_FerloCustomTokenNotifier> notifier_;
    std::unique_ptr<ComVantorel_FerloCustomTokenNotifier> ownNotifier_;
    std::unique_ptr<platform::ui::AlertService> messageBoxes_;
};
