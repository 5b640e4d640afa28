#pragma once

#include "platform/core/Date.h"
#include "platform/core/DateComponents.h"

#include <limits>

// The value of "never" for fire times: later than any real time, the value
// of platform::Date::never(), and compared by equality.
inline constexpr double pemmetMaxTimeInterval = std::numeric_limits<double>::max();

// The components negated, for subtracting an amount of calendar time
// ("now minus three months" is now plus the inverted components).
inline platform::DateComponents pemmetInvertedDateComponents(const platform::DateComponents& components)
{
    return components.inverted();
}

// True when adding the components changes no date.
inline bool pemmetIsZeroOrUndefined(const platform::DateComponents& components)
{
    return components.isZeroOrUndefined();
}
