#pragma once

#include "pemmet/Unit.h"

#include "platform/core/DateComponents.h"
#include "platform/core/Object.h"

#include <memory>
#include <optional>

// An amount in a unit: "3 days", "500 MB". Immutable; copy() answers itself.
//
// Keyed coding keys: "amount" (double) and the unit's own keys with the
// prefix "unit." ("unit.dimension", "unit.scale", ...); a measurement
// without a unit writes no unit keys.
class ComVantorel_PemmetMeasurement final : public platform::Object {
public:
    using UnitPtr = std::shared_ptr<ComVantorel_PemmetUnit>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_PemmetMeasurement"); }

    // An amount of 0 without a unit, for decoding.
    ComVantorel_PemmetMeasurement() = default;
    ComVantorel_PemmetMeasurement(double amount, UnitPtr unit);

    double amount() const { return amount_; }
    const UnitPtr& unit() const { return unit_; }

    // The amount in the dimension's canonical unit: seconds for calendar
    // units, bytes for data capacities (amount times the unit's scale). None
    // without a unit or when the result is not a finite number.
    std::optional<double> canonicalValue() const;

    // For a calendar unit, the amount as calendar components: 3 months gives
    // {month 3}, 2 weeks {weekOfYear 2}. A fractional amount of a fixed-length
    // unit (seconds to weeks) becomes whole seconds; of months, whole months
    // and the rest in days; of years, whole months. Every component is
    // undefined for other units.
    platform::DateComponents dateComponents() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "3 days", "1 week", "2.5 gigabytes"; only the amount without a unit.
    // It enters rule signatures, so it never changes.
    QString description() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    double amount_ = 0.0;
    UnitPtr unit_;
};
