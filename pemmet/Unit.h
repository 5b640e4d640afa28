#pragma once

#include "platform/core/DateComponents.h"
#include "platform/core/Object.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

// A unit of measure: a scale within a dimension. Amounts in units of one
// dimension convert through the scale into the dimension's canonical unit
// (seconds for "calendar", bytes for the data capacities).
//
// Units are immutable and shared; copy() answers the unit itself.
//
// Keyed coding keys: "dimension", "name", "pluralName", "abbreviation"
// (strings), "scale" (double), "atomic" (bool). A measurement writes the
// same keys with the prefix "unit." inside its own object, so that decoding
// a measurement needs no second allowed class.
class ComVantorel_PemmetUnit final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_PemmetUnit"); }

    static inline const QString calendarDimension = QStringLiteral("calendar");
    static inline const QString siDataCapacityDimension = QStringLiteral("siDataCapacity");
    static inline const QString binaryDataCapacityDimension = QStringLiteral("binaryDataCapacity");

    // An empty unit, for decoding.
    ComVantorel_PemmetUnit() = default;
    // `atomic` units count whole things (digits, items): amounts are integers.
    ComVantorel_PemmetUnit(QString dimension, QString name, QString pluralName, QString abbreviation, double scale,
                           bool atomic = false);

    // Seconds, minutes, hours, days, weeks, months, years, in this order
    // (callers pick defaults by index: 4 is weeks). Dimension "calendar",
    // scales in seconds; a month counts 1/12 of an average Gregorian year
    // (2,629,746 s) and a year 365.2425 days (31,556,952 s). Calendar
    // arithmetic uses dateComponents of a measurement instead of these scales.
    static const std::vector<std::shared_ptr<ComVantorel_PemmetUnit>>& timeUnits();
    // Bytes, KB, MB, GB, TB in powers of 1000; dimension "siDataCapacity".
    static const std::vector<std::shared_ptr<ComVantorel_PemmetUnit>>& dataCapacityUnits();
    // Bytes, KiB, MiB, GiB, TiB in powers of 1024; dimension "binaryDataCapacity".
    // Older settings counted sizes in these; they are converted to the SI units.
    static const std::vector<std::shared_ptr<ComVantorel_PemmetUnit>>& binaryDataCapacityUnits();

    const QString& dimension() const { return dimension_; }
    const QString& name() const { return name_; }
    const QString& pluralName() const { return pluralName_; }
    const QString& abbreviation() const { return abbreviation_; }
    double scale() const { return scale_; }
    bool isAtomic() const { return atomic_; }

    // The name that goes with `amount`: the singular for exactly 1.
    QString nameForAmount(double amount) const;

    // For a calendar unit, the date component it counts (seconds to years;
    // weeks count weeks of the year); none for other dimensions.
    std::optional<platform::DateComponents::Component> calendarComponent() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "<dimension>:<plural name>", such as "calendar:weeks".
    QString description() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

    // The coding of the fields under `keyPrefix`; decodeFields answers false,
    // with the failure recorded on the coder, for an inconsistent unit.
    void encodeFields(platform::KeyedArchiver& coder, const QString& keyPrefix) const;
    bool decodeFields(platform::KeyedUnarchiver& coder, const QString& keyPrefix);

private:
    QString dimension_;
    QString name_;
    QString pluralName_;
    QString abbreviation_;
    double scale_ = 1.0;
    bool atomic_ = false;
};
