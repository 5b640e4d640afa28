#include "pane/editor/rows/PreservedActionController.h"

#include "model/actions/Action.h"

ComVantorel_FerloPreservedActionController::ComVantorel_FerloPreservedActionController(ActionPtr stored)
    : action_(std::move(stored))
{
}

QString ComVantorel_FerloPreservedActionController::displayText() const
{
    if (!action_)
        return QString();
    const QString parameter = action_->formatParameterForSignature();
    return parameter.isEmpty() ? action_->name() : action_->name() + QStringLiteral(": ") + parameter;
}

QList<platform::ObjectPtr> ComVantorel_FerloPreservedActionController::customTokenDefinitions() const
{
    return action_ ? action_->definedCustomTokens() : QList<platform::ObjectPtr>();
}

QList<platform::ObjectPtr> ComVantorel_FerloPreservedActionController::usedCustomTokens() const
{
    return action_ ? action_->usedCustomTokens() : QList<platform::ObjectPtr>();
}
