#include "pane/editor/scripts/RowTokenListHost.h"

#include "model/rules/RuleSchema.h"
#include "platform/ui/MessageBoxAlertService.h"

ComVantorel_FerloRowTokenListHost::ComVantorel_FerloRowTokenListHost(QWidget* rowWidget,
                                                                     const ComVantorel_FerloPickerContext& context)
    : row_(rowWidget), messageBoxes_(std::make_unique<platform::ui::MessageBoxAlertService>())
{
    setPickerContext(context);
}

ComVantorel_FerloRowTokenListHost::~ComVantorel_FerloRowTokenListHost() = default;

void ComVantorel_FerloRowTokenListHost::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    context_ = context;
    if (!center_)
        center_ = context.tokenNotifications ? context.tokenNotifications
                                             : std::make_shared<platform::NotificationCenter>();
}

const ComVantorel_FerloRuleSchema& ComVantorel_FerloRowTokenListHost::schema() const
{
    return context_.schema ? *context_.schema : ComVantorel_FerloRuleSchema::schema();
}

QList<platform::ObjectPtr> ComVantorel_FerloRowTokenListHost::availableCustomMatchTokens() const
{
    return context_.customTokensBeforeRow && row_ ? context_.customTokensBeforeRow(row_) : QList<platform::ObjectPtr>();
}

QList<platform::ObjectPtr> ComVantorel_FerloRowTokenListHost::customMatchTokens() const
{
    return context_.customTokens ? context_.customTokens() : QList<platform::ObjectPtr>();
}

QList<platform::ObjectPtr> ComVantorel_FerloRowTokenListHost::referencedCustomMatchTokens() const
{
    return context_.referencedCustomTokens ? context_.referencedCustomTokens() : QList<platform::ObjectPtr>();
}

void ComVantorel_FerloRowTokenListHost::registerToken(const platform::ObjectPtr& token)
{
    if (context_.registerToken)
        context_.registerToken(token);
}

void ComVantorel_FerloRowTokenListHost::pickAttribute(QWidget* anchor, AttributePicked picked)
{
    if (context_.pickAttribute)
        context_.pickAttribute(anchor, std::move(picked));
    else if (picked)
        picked(std::nullopt);
}

platform::ui::AlertService& ComVantorel_FerloRowTokenListHost::alertService() const
{
    return context_.alerts ? *context_.alerts : *messageBoxes_;
}

platform::NotificationCenter& ComVantorel_FerloRowTokenListHost::notificationCenter() const
{
    return *center_;
}
