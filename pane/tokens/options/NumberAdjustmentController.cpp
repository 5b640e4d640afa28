/*
 * Edits a whole-number offset in one spin box. The value lives in adjustment_, which follows the
 * field through valueChanged, so applying needs no view.
 */
#include "pane/tokens/options/NumberAdjustmentController.h"

#include <QFormLayout>

QWidget* ComVantorel_FerloNumberAdjustmentController::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("NumberAdjustment"));
    numberField_ = makeOffsetField(tr("Add to the number"), view);
    // Shows an offset loaded before the view was made; the connection comes after, as adjustment_
    // already holds this value.
    numberField_->setValue(adjustment_);
    connect(numberField_, &platform::ui::Int64SpinBox::valueChanged, this,
            [this](qint64 value) { adjustment_ = value; });
    auto* layout = new QFormLayout(view);
    layout->addRow(tr("Add:"), numberField_);
    return view;
}

QWidget* ComVantorel_FerloNumberAdjustmentController::initialFirstResponder() const
{
    return numberField_;
}

void ComVantorel_FerloNumberAdjustmentController::takeValueFromToken(const ComVantorel_FerloFormatToken& token)
{
    // A date offset on a token that became a number counts as none.
    const platform::Value& adjustment = token.valueAdjustment();
    adjustment_ = adjustment.isNumber() ? adjustment.toInteger() : 0;
    if (numberField_)
        numberField_->setValue(adjustment_);
}

void ComVantorel_FerloNumberAdjustmentController::commitTypedText()
{
    if (numberField_) {
        // Text still being typed has to become the field's value before value() is read.
        numberField_->interpretText();
        adjustment_ = numberField_->value();
    }
}

void ComVantorel_FerloNumberAdjustmentController::applyValueToToken(ComVantorel_FerloFormatToken& token) const
{
    // Since a date offset loads as 0, applying it unchanged replaces it with an empty value.
    token.setValueAdjustment(adjustment_ == 0 ? platform::Value() : platform::Value(adjustment_));
}
