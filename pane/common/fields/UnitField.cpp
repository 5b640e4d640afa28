/*
 * Joins a number field and a unit pop-up into one measurement and splits it again. A unit's index
 * in the list is also its pop-up row, so the two must stay in step. The unit decides decimals,
 * minimum and step, which is why applyUnitRules() follows a change of row before the amount is
 * read or set. User edits emit measurementChanged; setMeasurement() does not.
 */
#include "pane/common/fields/UnitField.h"

#include "model/files/Common.h"
#include "platform/ui/PopUpButton.h"

#include <QCoreApplication>
#include <QHBoxLayout>

#include <cmath>

ComVantorel_FerloUnitField::ComVantorel_FerloUnitField(std::vector<UnitPtr> units, const QString& accessibleName,
                                                       QWidget* parent)
    : QWidget(parent), units_(std::move(units))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    amount_ = new QDoubleSpinBox();
    amount_->setRange(1, 1e6);
    amount_->setAccessibleName(accessibleName);
    // The pane's pop-up: image and title placed as in its other pop-ups.
    unit_ = new ComVantorel_FerloPopUpButton();
    unit_->setAccessibleName(tr("%1 unit").arg(accessibleName));
    for (const UnitPtr& unit : units_)
        unit_->addItem(unit->dimension() == ComVantorel_FerloCommon::diskPercentageUnit()->dimension()
                           ? unit->abbreviation()
                           : QCoreApplication::translate("ComVantorel_FerloUnitField",
                                                         unit->pluralName().toUtf8().constData()));
    layout->addWidget(amount_);
    layout->addWidget(unit_);
    layout->addStretch(1);
    applyUnitRules();
    connect(amount_, &QDoubleSpinBox::editingFinished, this, &ComVantorel_FerloUnitField::measurementChanged);
    // activated fires for a choice by the user, not for setCurrentIndex(). The rules run first so
    // that listeners read an amount that already fits the new unit.
    connect(unit_, &QComboBox::activated, this, [this] {
        applyUnitRules();
        emit measurementChanged();
    });
}

void ComVantorel_FerloUnitField::applyUnitRules()
{
    const int row = unit_->currentIndex();
    const bool fractional = row >= 0 && row < int(units_.size())
        && units_[row]->dimension() == ComVantorel_FerloCommon::diskPercentageUnit()->dimension();
    // On a switch from percent to a whole-number unit, 2.7 becomes 2, and 0.4 is floored to 0 and
    // then raised to 1.
    if (fractional) {
        amount_->setDecimals(3);
        amount_->setMinimum(0.001);
        amount_->setSingleStep(0.5);
    } else {
        // Setting the decimals first rounds; a data amount is cut to its whole part.
        const double whole = std::floor(amount_->value());
        amount_->setDecimals(0);
        amount_->setMinimum(1);
        amount_->setSingleStep(1);
        amount_->setValue(std::max(1.0, whole));
    }
}

std::shared_ptr<ComVantorel_PemmetMeasurement> ComVantorel_FerloUnitField::measurement() const
{
    // An empty pop-up has index -1, taken here as row 0; at() would then throw, so the field needs
    // at least one unit.
    const int row = std::max(0, unit_->currentIndex());
    return std::make_shared<ComVantorel_PemmetMeasurement>(amount_->value(), units_.at(row));
}

void ComVantorel_FerloUnitField::setMeasurement(const std::shared_ptr<ComVantorel_PemmetMeasurement>& measurement)
{
    if (!measurement || !measurement->unit())
        return;
    int row = 0;
    for (int i = 0; i < int(units_.size()); ++i) {
        // Units match by dimension and scale, so an equal unit held in another object is found
        // too.
        if (units_[i]->dimension() == measurement->unit()->dimension()
            && std::abs(units_[i]->scale() - measurement->unit()->scale()) < 1e-9)
            row = i;
    }
    unit_->setCurrentIndex(row);
    // The amount is set last: under the zero decimals of a whole-number unit, 12.5 percent would
    // be rounded.
    applyUnitRules();
    amount_->setValue(measurement->amount());
}

std::vector<ComVantorel_FerloUnitField::UnitPtr> ComVantorel_FerloUnitField::timeUnits(std::size_t first,
                                                                                    std::size_t last)
{
    const auto& all = ComVantorel_PemmetUnit::timeUnits();
    // The unit at last is included, so 2 to 6 gives five units; both must lie within the shared
    // list.
    return {all.begin() + qsizetype(first), all.begin() + qsizetype(last + 1)};
}
