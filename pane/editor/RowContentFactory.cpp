#include "pane/editor/RowContentFactory.h"

#include "model/rules/RuleSchema.h"
#include "pane/editor/RuleRowController.h"
#include "platform/ui/ValueDisplay.h"

QWidget* ComVantorel_FerloRowContentFactory::create(ComVantorel_FerloCriteriaController& controller, QWidget* parent)
{
    if (controller.isPreserved())
        return nullptr;
    auto* display = new platform::ui::ValueDisplay(parent);
    const QString text
        = ComVantorel_FerloRuleRowController::describe(controller, ComVantorel_FerloRuleSchema::schema());
    display->setText(text);
    display->setAccessibleName(text);
    return display;
}
