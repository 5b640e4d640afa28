#include "pemmet/Unit.h"

#include "pemmet/Errors.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/Value.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace {

using UnitPtr = std::shared_ptr<ComVantorel_PemmetUnit>;
using Component = platform::DateComponents::Component;

constexpr double secondsPerDay = 86400.0;
constexpr double secondsPerYear = 365.2425 * secondsPerDay;

struct CalendarScale {
    double scale;
    Component component;
};

constexpr CalendarScale calendarScales[] = {
    {1.0, Component::Second},
    {60.0, Component::Minute},
    {3600.0, Component::Hour},
    {secondsPerDay, Component::Day},
    {7 * secondsPerDay, Component::WeekOfYear},
    {secondsPerYear / 12, Component::Month},
    {secondsPerYear, Component::Year},
};

// The plural names are what the unit pop-ups show: they are listed for the
// translation tools under the context of the field that translates them.
UnitPtr unit(const QString& dimension, const char* name, const char* plural, const char* abbreviation, double scale)
{
    return std::make_shared<ComVantorel_PemmetUnit>(dimension, QString::fromLatin1(name), QString::fromLatin1(plural),
                                                    QString::fromLatin1(abbreviation), scale);
}

std::vector<UnitPtr> capacityUnits(const QString& dimension, double base, const char* const abbreviations[5])
{
    static const char* const names[][2] = {
        {"byte", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "bytes")},
        {"kilobyte", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "kilobytes")},
        {"megabyte", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "megabytes")},
        {"gigabyte", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "gigabytes")},
        {"terabyte", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "terabytes")},
    };
    std::vector<UnitPtr> units;
    double scale = 1.0;
    for (int i = 0; i < 5; ++i, scale *= base)
        units.push_back(unit(dimension, names[i][0], names[i][1], abbreviations[i], scale));
    return units;
}

} // namespace

ComVantorel_PemmetUnit::ComVantorel_PemmetUnit(QString dimension, QString name, QString pluralName,
                                               QString abbreviation, double scale, bool atomic)
    : dimension_(std::move(dimension)), name_(std::move(name)), pluralName_(std::move(pluralName)),
      abbreviation_(std::move(abbreviation)), scale_(scale), atomic_(atomic)
{
}

const std::vector<UnitPtr>& ComVantorel_PemmetUnit::timeUnits()
{
    static const std::vector<UnitPtr> units = {
        unit(calendarDimension, "second", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "seconds"), "s",
             calendarScales[0].scale),
        unit(calendarDimension, "minute", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "minutes"), "min",
             calendarScales[1].scale),
        unit(calendarDimension, "hour", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "hours"), "h",
             calendarScales[2].scale),
        unit(calendarDimension, "day", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "days"), "d",
             calendarScales[3].scale),
        unit(calendarDimension, "week", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "weeks"), "wk",
             calendarScales[4].scale),
        unit(calendarDimension, "month", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "months"), "mo",
             calendarScales[5].scale),
        unit(calendarDimension, "year", QT_TRANSLATE_NOOP("ComVantorel_FerloUnitField", "years"), "yr",
             calendarScales[6].scale),
    };
    return units;
}

const std::vector<UnitPtr>& ComVantorel_PemmetUnit::dataCapacityUnits()
{
    static const char* const abbreviations[5] = {"bytes", "KB", "MB", "GB", "TB"};
    static const std::vector<UnitPtr> units = capacityUnits(siDataCapacityDimension, 1000.0, abbreviations);
    return units;
}

const std::vector<UnitPtr>& ComVantorel_PemmetUnit::binaryDataCapacityUnits()
{
    static const char* const abbreviations[5] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
    static const std::vector<UnitPtr> units = capacityUnits(binaryDataCapacityDimension, 1024.0, abbreviations);
    return units;
}

QString ComVantorel_PemmetUnit::nameForAmount(double amount) const { return amount == 1.0 ? name_ : pluralName_; }

std::optional<Component> ComVantorel_PemmetUnit::calendarComponent() const
{
    if (dimension_ != calendarDimension)
        return std::nullopt;
    // By scale rather than by name, so that units decoded from older or
    // localised archives still map.
    for (const CalendarScale& c : calendarScales)
        if (std::fabs(scale_ - c.scale) <= c.scale * 1e-9)
            return c.component;
    return std::nullopt;
}

bool ComVantorel_PemmetUnit::isEqual(const platform::Object& other) const
{
    const auto* u = dynamic_cast<const ComVantorel_PemmetUnit*>(&other);
    return u && u->dimension_ == dimension_ && u->name_ == name_ && u->pluralName_ == pluralName_
        && u->abbreviation_ == abbreviation_ && u->scale_ == scale_ && u->atomic_ == atomic_;
}

std::size_t ComVantorel_PemmetUnit::hash() const
{
    return qHash(dimension_) ^ (qHash(name_) << 1) ^ platform::Value(scale_).hash();
}

QString ComVantorel_PemmetUnit::description() const { return dimension_ + QLatin1Char(':') + pluralName_; }

void ComVantorel_PemmetUnit::encodeWithCoder(platform::KeyedArchiver& coder) const { encodeFields(coder, QString()); }

bool ComVantorel_PemmetUnit::initWithCoder(platform::KeyedUnarchiver& coder) { return decodeFields(coder, QString()); }

void ComVantorel_PemmetUnit::encodeFields(platform::KeyedArchiver& coder, const QString& keyPrefix) const
{
    coder.encodeObject(keyPrefix + QStringLiteral("dimension"), dimension_);
    coder.encodeObject(keyPrefix + QStringLiteral("name"), name_);
    coder.encodeObject(keyPrefix + QStringLiteral("pluralName"), pluralName_);
    coder.encodeObject(keyPrefix + QStringLiteral("abbreviation"), abbreviation_);
    coder.encodeDouble(keyPrefix + QStringLiteral("scale"), scale_);
    coder.encodeBool(keyPrefix + QStringLiteral("atomic"), atomic_);
}

bool ComVantorel_PemmetUnit::decodeFields(platform::KeyedUnarchiver& coder, const QString& keyPrefix)
{
    dimension_ = coder.decodeString(keyPrefix + QStringLiteral("dimension"));
    name_ = coder.decodeString(keyPrefix + QStringLiteral("name"));
    pluralName_ = coder.decodeString(keyPrefix + QStringLiteral("pluralName"));
    abbreviation_ = coder.decodeString(keyPrefix + QStringLiteral("abbreviation"));
    scale_ = coder.decodeDouble(keyPrefix + QStringLiteral("scale"));
    atomic_ = coder.decodeBool(keyPrefix + QStringLiteral("atomic"));
    if (dimension_.isEmpty() || !std::isfinite(scale_) || scale_ <= 0.0) {
        coder.failWithError({pemmetErrorDomain, PemmetErrorInvalidArchiveData,
                             QStringLiteral("A unit needs a dimension and a positive scale.")});
        return false;
    }
    return true;
}
