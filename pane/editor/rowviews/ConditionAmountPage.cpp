/*
 * Edits an amount with a unit, either a size or a duration, for a condition. The state holds one
 * number in the canonical unit; fill() splits it into amount and unit for the field, and read()
 * turns the field back into that number and announces it. Changes to the field's controls lead to
 * read() as well.
 */
#include "pane/editor/rowviews/ConditionAmountPage.h"

#include "pane/common/fields/UnitField.h"
#include "pane/editor/rowviews/ConditionNumberPage.h"
#include "pemmet/Measurement.h"

#include <QComboBox>
#include <QDoubleSpinBox>

#include <cmath>

namespace {

using UnitPtr = ComVantorel_FerloUnitField::UnitPtr;

// Absorbs the rounding error of the division, so that a quotient a hair off a whole number still
// counts as whole.
constexpr double wholeTolerance = 1e-9;

// Minutes to years, as the age fields of the settings window offer them.
std::vector<UnitPtr> durationUnits()
{
    return ComVantorel_FerloUnitField::timeUnits(1, 6);
}

std::vector<UnitPtr> sizeUnits()
{
    // The list must hold at least four units, as the end of the range isn't checked.
    const auto& all = ComVantorel_PemmetUnit::dataCapacityUnits();
    return {all.begin(), all.begin() + 4};
}

// The last unit in list order that gives a whole amount of at least 1 wins. With scales 60 and
// 3600, 7200 becomes 2 of the second, while 5400 would be 1.5 there and stays 90 of the first.
// Zero fits none and falls to the first unit.
std::shared_ptr<ComVantorel_PemmetMeasurement> measurementFor(double canonical, const std::vector<UnitPtr>& units)
{
    UnitPtr chosen = units.front();
    for (const UnitPtr& unit : units) {
        const double amount = canonical / unit->scale();
        if (amount >= 1 && std::abs(amount - std::round(amount)) < wholeTolerance)
            chosen = unit;
    }
    return std::make_shared<ComVantorel_PemmetMeasurement>(canonical / chosen->scale(), chosen);
}

} // namespace

// The initializer of field_ reads sizes_, so sizes_ must be declared before it.
ComVantorel_FerloConditionAmountPage::ComVantorel_FerloConditionAmountPage(Kind kind, State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(kind == Kind::size ? sizeName : durationName, state, parent),
      sizes_(kind == Kind::size),
      field_(new ComVantorel_FerloUnitField(sizes_ ? sizeUnits() : durationUnits(), QString()))
{
    layOut({field_}, false);
    connect(field_, &ComVantorel_FerloUnitField::measurementChanged, this, &ComVantorel_FerloConditionAmountPage::read);
    connect(field_->amountField(), &QDoubleSpinBox::valueChanged, this, &ComVantorel_FerloConditionAmountPage::read);
    connect(field_->unitPopUp(), &QComboBox::currentIndexChanged, this, &ComVantorel_FerloConditionAmountPage::read);
}

void ComVantorel_FerloConditionAmountPage::fill()
{
    // Negative amounts and values that don't convert to a number start as 0. The state is read
    // before the field is touched, because the field's signals run read(), which overwrites it.
    const double canonical = std::max(0.0, state_.amount.toReal());
    const auto measurement = measurementFor(canonical, sizes_ ? sizeUnits() : durationUnits());
    field_->setMeasurement(measurement);
    if (sizes_) {
        // The shared field counts from 1; a size condition may compare with 0.
        field_->amountField()->setMinimum(0);
        field_->amountField()->setValue(measurement->amount());
    }
    // Called directly too, since a field already showing this value may emit no signal.
    read();
}

void ComVantorel_FerloConditionAmountPage::read()
{
    if (sizes_)
        field_->amountField()->setMinimum(0);
    // Without a canonical value the state keeps its previous amount, yet the change is still
    // announced.
    if (const std::optional<double> canonical = field_->measurement()->canonicalValue())
        state_.amount = ComVantorel_FerloConditionNumberPage::numberValue(*canonical);
    announce();
}

QString ComVantorel_FerloConditionAmountPage::valueText() const
{
    return field_->amountField()->text() + QLatin1Char(' ') + field_->unitPopUp()->currentText();
}

void ComVantorel_FerloConditionAmountPage::nameControls(const QString& rowTitle)
{
    field_->amountField()->setAccessibleName(controlName(tr("Amount"), rowTitle));
    field_->unitPopUp()->setAccessibleName(controlName(tr("Unit"), rowTitle));
}
