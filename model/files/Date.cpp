#include "model/files/Date.h"

#include "model/files/DateComparand.h"
#include "platform/predicates/InterfaceCast.h"

ComVantorel_FerloDate::ComVantorel_FerloDate(std::optional<platform::Date> date)
    : interval_((date ? *date : platform::Date::distantPast()).timeIntervalSinceReferenceDate()), isNull_(!date)
{
}

std::shared_ptr<ComVantorel_FerloDate> ComVantorel_FerloDate::ferloNullDate()
{
    static const std::shared_ptr<ComVantorel_FerloDate> shared = [] {
        auto date = std::make_shared<ComVantorel_FerloDate>(std::nullopt);
        date->freeze();
        return date;
    }();
    return shared;
}

std::shared_ptr<ComVantorel_FerloDate> ComVantorel_FerloDate::ferloDateWithDate(std::optional<platform::Date> date)
{
    return std::make_shared<ComVantorel_FerloDate>(date);
}

std::shared_ptr<ComVantorel_FerloDate> ComVantorel_FerloDate::ferloDateWithTimeIntervalSinceReferenceDate(double seconds)
{
    return std::make_shared<ComVantorel_FerloDate>(platform::Date(seconds));
}

std::optional<int> ComVantorel_FerloDate::compare(const platform::Value& other) const
{
    // A date condition compares every item's date with the same period or
    // date: the cross cast is worked out once per class.
    if (const auto object = other.toObject()) {
        if (const auto* comparand = platform::interfaceOf<const ComVantorel_FerloDateComparand>(object.get()))
            return comparand->compareDate(dateValue());
    }
    const platform::Value plain = unwrapped(other);
    if (!plain.isDate())
        return std::nullopt;
    const double theirs = plain.toDate().timeIntervalSinceReferenceDate();
    if (interval_ == theirs)
        return 0;
    if (interval_ < theirs)
        return -1;
    if (interval_ > theirs)
        return 1;
    return std::nullopt; // NaN
}

bool ComVantorel_FerloDate::isEqualToValue(const platform::Value& other) const
{
    const std::optional<int> order = compare(other);
    return order && *order == 0;
}

QString ComVantorel_FerloDate::ferloDisplayValue() const
{
    return isNull_ ? QString(QLatin1String("")) : displayValueOf(dateValue());
}

bool ComVantorel_FerloDate::replacementValueForCoder(platform::Value* value) const
{
    *value = dateValue();
    return true;
}
