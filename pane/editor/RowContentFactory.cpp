/*
 * Passes each request on to the row content class that fits the controller's type and hands the
 * result back unchanged, so a null content reaches the caller as null.
 */
#include "pane/editor/RowContentFactory.h"

#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ConditionRowContent.h"

QWidget* ComVantorel_FerloRowContentFactory::create(ComVantorel_FerloCriteriaController& controller, QWidget* parent)
{
    return ComVantorel_FerloConditionRowContent::create(controller, parent);
}

ComVantorel_FerloActionRowContent* ComVantorel_FerloRowContentFactory::create(ComVantorel_FerloActionController& controller,
                                                                            QWidget* parent)
{
    return ComVantorel_FerloActionRowContent::create(controller, parent);
}
