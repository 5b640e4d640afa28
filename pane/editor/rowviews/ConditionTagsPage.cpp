/*
 * Shows the state's tags in a tag field and writes the field's value back to the state on an edit,
 * before announcing it.
 */
#include "pane/editor/rowviews/ConditionTagsPage.h"

#include "pane/editor/rowviews/RowTagField.h"

#include <QLayout>

ComVantorel_FerloConditionTagsPage::ComVantorel_FerloConditionTagsPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent)
{
    // Called without controls, so that layout() below has a layout to take the field, which is
    // made with the page as its parent.
    layOut({}, true);
    field_ = new ComVantorel_FerloRowTagField(this);
    field_->setOffersDynamicTags(false);
    connect(field_, &ComVantorel_FerloRowTagField::valueEdited, this, [this] {
        state_.tags = platform::Value(field_->objectValue());
        announce();
    });
    layout()->addWidget(field_);
}

void ComVantorel_FerloConditionTagsPage::fill()
{
    field_->showValue(state_.tags.toArray());
}

QString ComVantorel_FerloConditionTagsPage::valueText() const
{
    return field_->displayText();
}

void ComVantorel_FerloConditionTagsPage::nameControls(const QString& rowTitle)
{
    field_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
