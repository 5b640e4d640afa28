#include "model/rules/OperatorArgument.h"

#include "model/files/ValueWrapper.h"

#include <cmath>
#include <limits>

qint64 ComVantorel_FerloOperatorArgument::integerValue(const platform::Value& value)
{
    const platform::Value plain = ComVantorel_FerloValueWrapper::unwrapped(value);
    if (plain.isReal()) {
        const double real = plain.toReal();
        if (std::isnan(real))
            return 0;
        if (real >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (real <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return qint64(real);
    }
    if (plain.isNumber())
        return plain.toInteger();
    if (!plain.isString())
        return 0;
    const QString text = plain.toString().trimmed();
    qsizetype end = 0;
    if (end < text.size() && (text.at(end) == QLatin1Char('+') || text.at(end) == QLatin1Char('-')))
        ++end;
    while (end < text.size() && text.at(end) >= QLatin1Char('0') && text.at(end) <= QLatin1Char('9'))
        ++end;
    bool ok = false;
    const qint64 number = text.left(end).toLongLong(&ok);
    if (ok)
        return number;
    // Digits beyond the 64-bit range: the nearest end of it.
    const bool hasDigits = end > 1 || (end == 1 && text.at(0).isDigit());
    if (!hasDigits)
        return 0;
    return text.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}
