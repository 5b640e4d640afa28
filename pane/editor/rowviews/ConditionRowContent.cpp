#include "pane/editor/rowviews/ConditionRowContent.h"

#include "pane/editor/rowviews/GroupRowContent.h"
#include "pane/editor/rowviews/SimpleRowContent.h"

#include "pane/editor/rows/CompoundCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"

ComVantorel_FerloConditionRowContent::ComVantorel_FerloConditionRowContent(QWidget* parent) : QWidget(parent) {}

ComVantorel_FerloConditionRowContent* ComVantorel_FerloConditionRowContent::create(
    ComVantorel_FerloCriteriaController& controller, QWidget* parent)
{
    if (auto* group = dynamic_cast<ComVantorel_FerloCompoundCriteriaController*>(&controller))
        return new ComVantorel_FerloGroupRowContent(*group, parent);
    if (auto* simple = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(&controller))
        return new ComVantorel_FerloSimpleRowContent(*simple, parent);
    return nullptr;
}
