#include "model/files/NumberProxy.h"

namespace {

platform::Value numberOrNull(const platform::Value& value)
{
    const platform::Value plain = ComVantorel_FerloValueWrapper::unwrapped(value);
    return plain.isNumber() ? plain : platform::Value();
}

// Integers compare exactly; a real on either side compares as reals.
int order(const platform::Value& a, const platform::Value& b)
{
    if (!a.isReal() && !b.isReal()) {
        const qint64 x = a.toInteger();
        const qint64 y = b.toInteger();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const double x = a.toReal();
    const double y = b.toReal();
    return x < y ? -1 : (x > y ? 1 : 0);
}

} // namespace

ComVantorel_FerloNumberProxy::ComVantorel_FerloNumberProxy(const platform::Value& number) : number_(numberOrNull(number)) {}

std::shared_ptr<ComVantorel_FerloNumberProxy> ComVantorel_FerloNumberProxy::ferloNumberWithNumber(const platform::Value& number)
{
    return std::make_shared<ComVantorel_FerloNumberProxy>(number);
}

bool ComVantorel_FerloNumberProxy::isEqualToValue(const platform::Value& other) const
{
    const std::optional<int> result = compare(other);
    return result && *result == 0;
}

std::optional<int> ComVantorel_FerloNumberProxy::compare(const platform::Value& other) const
{
    const platform::Value theirs = numberOrNull(other);
    if (number_.isNull() || theirs.isNull())
        return std::nullopt;
    const double x = number_.toReal();
    const double y = theirs.toReal();
    if (x != x || y != y) // NaN has no order
        return std::nullopt;
    return order(number_, theirs);
}

QString ComVantorel_FerloNumberProxy::ferloDisplayValue() const
{
    return number_.isNull() ? QString(QLatin1String("")) : number_.description();
}
