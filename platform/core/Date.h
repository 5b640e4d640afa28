#pragma once

#include <QString>

#include <compare>
#include <cstddef>

namespace platform {

// A point in time: seconds since 2001-01-01 00:00:00 UTC (the reference date),
// as a double. The largest double is "never" (see pemmetMaxTimeInterval) and
// compares equal only to itself; distantPast() is the null date that stands
// for a missing date.
class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSinceReferenceDate) : seconds_(secondsSinceReferenceDate) {}

    static Date fromUnixTime(double secondsSince1970);
    static constexpr double unixEpochOffset = 978307200.0; // 1970 -> 2001
    static Date distantPast();   // 0001-01-01 00:00:00 UTC
    static Date distantFuture(); // 4001-01-01 00:00:00 UTC
    static Date never();         // the largest time interval

    constexpr double timeIntervalSinceReferenceDate() const { return seconds_; }
    double toUnixTime() const { return seconds_ + unixEpochOffset; }
    double timeIntervalSince(const Date& other) const { return seconds_ - other.seconds_; }
    Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }
    bool isNever() const;

    // ISO 8601 in UTC, "2001-01-01 00:00:00 +0000" like the platform's date
    // description; fractions of a second are dropped.
    QString description() const;

    constexpr auto operator<=>(const Date&) const = default;

private:
    double seconds_ = 0.0;
};

} // namespace platform
