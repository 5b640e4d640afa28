#include "platform/core/Date.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace platform {

Date Date::fromUnixTime(double secondsSince1970) { return Date(secondsSince1970 - unixEpochOffset); }

Date Date::distantPast() { return Date(-63114076800.0); }

Date Date::distantFuture() { return Date(63113904000.0); }

Date Date::never() { return Date(std::numeric_limits<double>::max()); }

bool Date::isNever() const { return seconds_ == std::numeric_limits<double>::max(); }

QString Date::description() const
{
    if (isNever() || !std::isfinite(seconds_))
        return QStringLiteral("never");
    const double unixSeconds = std::floor(toUnixTime());
    const QDateTime dt = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(unixSeconds), QTimeZone::utc());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

} // namespace platform
