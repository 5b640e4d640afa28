/*
 * Answers the attribute list's questions for one script row from the optional callbacks and
 * pointers of a picker context, with a fallback for each that is absent. A new context can be set
 * later, but the notifier chosen first is kept for as long as it lives.
 */
#include "pane/editor/scripts/RowTokenListHost.h"

#include "model/rules/RuleSchema.h"
#include "pane/tokens/CustomTokenNotifier.h"
#include "platform/ui/MessageBoxAlertService.h"

ComVantorel_FerloRowTokenListHost::ComVantorel_FerloRowTokenListHost(QWidget* rowWidget,
                                                                     const ComVantorel_FerloPickerContext& context)
    : row_(rowWidget), messageBoxes_(std::make_unique<platform::ui::MessageBoxAlertService>())
{
    // Goes through the setter so that tokenNotifier() has an object to refer to from the start.
    setPickerContext(context);
}

// Defined here, where the types held by the unique_ptr members are complete.
ComVantorel_FerloRowTokenListHost::~ComVantorel_FerloRowTokenListHost() = default;

void ComVantorel_FerloRowTokenListHost::setPickerContext(const ComVantorel_FerloPickerContext& context)
{
    context_ = context;
    if (notifier_)
        return;
    // A notifier of its own is made only when the context brings none.
    if (!context.tokenNotifier)
        ownNotifier_ = std::make_unique<ComVantorel_FerloCustomTokenNotifier>();
    notifier_ = context.tokenNotifier ? context.tokenNotifier.data() : ownNotifier_.get();
}

const ComVantorel_FerloRuleSchema& ComVantorel_FerloRowTokenListHost::schema() const
{
    return context_.schema ? *context_.schema : ComVantorel_FerloRuleSchema::schema();
}

QList<platform::ObjectPtr> ComVantorel_FerloRowTokenListHost::availableCustomMatchTokens() const
{
    // The row is held weakly; once its widget is gone the callback is not asked.
    return context_.customTokensBefore && row_ ? context_.customTokensBefore(row_) : QList<platform::ObjectPtr>();
}

QList<platform::ObjectPtr> ComVantorel_FerloRowTokenListHost::customMatchTokens() const
{
    return context_.customTokens ? context_.customTokens() : QList<platform::ObjectPtr>();
}

QList<platform::ObjectPtr> ComVantorel_FerloRowTokenListHost::referencedCustomMatchTokens() const
{
    return context_.referencedCustomTokens ? context_.referencedCustomTokens() : QList<platform::ObjectPtr>();
}

void ComVantorel_FerloRowTokenListHost::pickAttribute(QWidget* anchor, AttributePicked picked)
{
    // Without a picker the caller still gets its answer, an empty one, as if nothing had been
    // picked. An empty callback is tested for before the call.
    if (context_.pickAttribute)
        context_.pickAttribute(anchor, std::move(picked));
    else if (picked)
        picked(std::nullopt);
}

platform::ui::AlertService& ComVantorel_FerloRowTokenListHost::alertService() const
{
    // The message boxes are made in the constructor, so there is a service to return even without
    // a sheet.
    return context_.alerts ? *context_.alerts : *messageBoxes_;
}

ComVantorel_FerloCustomTokenNotifier& ComVantorel_FerloRowTokenListHost::tokenNotifier() const
{
    // The sheet's notifier outlives its rows; a row of no sheet has its own.
    return notifier_ ? *notifier_ : *ownNotifier_;
}
