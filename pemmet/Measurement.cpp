#include "pemmet/Measurement.h"

#include "pemmet/Errors.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/Value.h"

#include <cmath>

namespace {

const QString amountKey = QStringLiteral("amount");
const QString unitPrefix = QStringLiteral("unit.");

using Component = platform::DateComponents::Component;

// Amounts past this many units lie outside any calendar; they are not representable.
constexpr double maxComponent = 1e15;

bool isWhole(double x) { return std::trunc(x) == x; }

// An average Gregorian month, for the fraction of a month that is left over.
constexpr double daysPerMonth = 365.2425 / 12;

} // namespace

ComVantorel_PemmetMeasurement::ComVantorel_PemmetMeasurement(double amount, UnitPtr unit)
    : amount_(amount), unit_(std::move(unit))
{
}

std::optional<double> ComVantorel_PemmetMeasurement::canonicalValue() const
{
    if (!unit_)
        return std::nullopt;
    const double value = amount_ * unit_->scale();
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

platform::DateComponents ComVantorel_PemmetMeasurement::dateComponents() const
{
    platform::DateComponents components;
    const std::optional<Component> component = unit_ ? unit_->calendarComponent() : std::nullopt;
    if (!component || !std::isfinite(amount_) || std::fabs(amount_) * unit_->scale() > maxComponent * 1e3)
        return components;
    if (isWhole(amount_)) {
        components.setValue(*component, static_cast<qint64>(amount_));
    } else if (*component == Component::Year) {
        components.month = std::llround(amount_ * 12);
    } else if (*component == Component::Month) {
        const double whole = std::trunc(amount_);
        components.month = static_cast<qint64>(whole);
        components.day = std::llround((amount_ - whole) * daysPerMonth);
    } else {
        components.second = std::llround(amount_ * unit_->scale());
    }
    return components;
}

bool ComVantorel_PemmetMeasurement::isEqual(const platform::Object& other) const
{
    const auto* m = dynamic_cast<const ComVantorel_PemmetMeasurement*>(&other);
    if (!m || m->amount_ != amount_ || bool(m->unit_) != bool(unit_))
        return false;
    return !unit_ || unit_->isEqual(*m->unit_);
}

std::size_t ComVantorel_PemmetMeasurement::hash() const
{
    return platform::Value(amount_).hash() ^ (unit_ ? unit_->hash() << 1 : 0);
}

QString ComVantorel_PemmetMeasurement::description() const
{
    const QString amount = platform::formatReal(amount_);
    return unit_ ? amount + QLatin1Char(' ') + unit_->nameForAmount(amount_) : amount;
}

void ComVantorel_PemmetMeasurement::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeDouble(amountKey, amount_);
    if (unit_)
        unit_->encodeFields(coder, unitPrefix);
}

bool ComVantorel_PemmetMeasurement::initWithCoder(platform::KeyedUnarchiver& coder)
{
    amount_ = coder.decodeDouble(amountKey);
    if (!std::isfinite(amount_)) {
        coder.failWithError({pemmetErrorDomain, PemmetErrorInvalidArchiveData,
                             QStringLiteral("A measurement needs a finite amount.")});
        return false;
    }
    unit_.reset();
    if (!coder.containsValue(unitPrefix + QStringLiteral("dimension")))
        return true;
    auto unit = std::make_shared<ComVantorel_PemmetUnit>();
    if (!unit->decodeFields(coder, unitPrefix))
        return false;
    unit_ = std::move(unit);
    return true;
}
