#pragma once

#include "pemmet/Measurement.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QWidget>

#include <memory>
#include <vector>

// An amount with a unit: a number field and a unit pop-up. Units counted in
// whole numbers (data capacities) take whole amounts; the disk percentage
// takes up to three decimals from 0.001. Emits measurementChanged when the
// user changes either part. The unit pop-up is the pane's pop-up button
// (ComVantorel_FerloPopUpButton).
class ComVantorel_FerloUnitField : public QWidget {
    Q_OBJECT

public:
    using UnitPtr = std::shared_ptr<ComVantorel_PemmetUnit>;

    ComVantorel_FerloUnitField(std::vector<UnitPtr> units, const QString& accessibleName, QWidget* parent = nullptr);

    // The time units from index `first` to `last` of the shared list (ages
    // of old Trash items and of abandoned downloads take 2 to 6).
    static std::vector<UnitPtr> timeUnits(std::size_t first, std::size_t last);

    std::shared_ptr<ComVantorel_PemmetMeasurement> measurement() const;
    // Shows `measurement` (a unit not in the list shows in the nearest listed one).
    void setMeasurement(const std::shared_ptr<ComVantorel_PemmetMeasurement>& measurement);
    QDoubleSpinBox* amountField() const { return amount_; }
    QComboBox* unitPopUp() const { return unit_; }

signals:
    void measurementChanged();

private:
    void applyUnitRules();

    std::vector<UnitPtr> units_;
    QDoubleSpinBox* amount_ = nullptr;
    QComboBox* unit_ = nullptr;
};
