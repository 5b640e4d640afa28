#include "pane/tokens/options/NumberFormatEditorController.h"

#include "model/tokens/NumberFormatter.h"
#include "pane/common/fields/UnitField.h"
#include "pemmet/Unit.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>

#include <algorithm>

QWidget* ComVantorel_FerloNumberFormatEditorController::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("NumberFormatEditor"));
    auto digit = std::make_shared<ComVantorel_PemmetUnit>(QStringLiteral("digits"), tr("digit"), tr("digits"),
                                                          QString(), 1.0, true);
    digitField_ = new ComVantorel_FerloUnitField({digit}, tr("Minimum digits"), view);
    QDoubleSpinBox* amount = digitField_->amountField();
    // The field takes any two-digit count and updateIntegerDigits clamps
    // it: a field that stopped at 38 would refuse a typed 50 and keep the
    // former count instead of the nearest one.
    amount->setDecimals(0);
    amount->setRange(0, 99);
    amount->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    amount->setSpecialValueText(tr("No change"));
    // One unit only: the pop-up names it and offers no choice.
    digitField_->unitPopUp()->setEnabled(false);
    connect(amount, &QDoubleSpinBox::valueChanged, this, [this](double value) { updateIntegerDigits(qint64(value)); });
    exampleField_ = new QLabel(view);
    auto* layout = new QFormLayout(view);
    layout->addRow(tr("Minimum digits:"), digitField_);
    layout->addRow(tr("Example:"), exampleField_);
    updateIntegerDigits(qint64(integerDigits_));
    return view;
}

QWidget* ComVantorel_FerloNumberFormatEditorController::initialFirstResponder() const
{
    return digitField_ ? digitField_->amountField() : nullptr;
}

void ComVantorel_FerloNumberFormatEditorController::updateIntegerDigits(qint64 digits)
{
    integerDigits_ = quint64(std::clamp<qint64>(digits, 0, qint64(maximumDigits)));
    if (digitField_ && qint64(digitField_->amountField()->value()) != qint64(integerDigits_))
        digitField_->amountField()->setValue(double(integerDigits_));
    if (exampleField_)
        exampleField_->setText(exampleText());
}

QString ComVantorel_FerloNumberFormatEditorController::exampleText() const
{
    ComVantorel_FerloNumberFormatter formatter;
    formatter.setMinimumIntegerDigits(integerDigits_);
    return formatter.stringFromNumber(platform::Value(exampleNumber));
}

void ComVantorel_FerloNumberFormatEditorController::takeValueFromToken(const ComVantorel_FerloFormatToken& token)
{
    updateIntegerDigits(qint64(std::min<quint64>(token.integerDigits(), maximumDigits)));
}

void ComVantorel_FerloNumberFormatEditorController::commitTypedText()
{
    if (!digitField_)
        return;
    // The field itself refuses a count out of range and would keep the
    // former one: a typed count is taken and clamped here instead.
    QDoubleSpinBox* amount = digitField_->amountField();
    bool isCount = false;
    const qint64 typed = amount->locale().toLongLong(amount->cleanText(), &isCount);
    if (!isCount)
        amount->interpretText();
    updateIntegerDigits(isCount ? typed : qint64(amount->value()));
}

void ComVantorel_FerloNumberFormatEditorController::applyValueToToken(ComVantorel_FerloFormatToken& token) const
{
    token.setIntegerDigits(integerDigits_);
}
