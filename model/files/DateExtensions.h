#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <optional>

// The "now" of the date conditions ("is in the last 3 days", "is today").
//
// It is the process clock (platform::Clock) unless a moment has been set
// with ferloSetNow, which the rule editor's preview uses to show how the
// rules would decide at another time. The set moment is one value for the
// whole process, read and written under a lock.

// The set moment when there is one, else the process clock's now.
platform::Date ferloNow();
// Sets the moment ferloNow answers; none goes back to the clock.
void ferloSetNow(std::optional<platform::Date> now);

// A date as the user reads it in a condition or a preview: medium date and
// short time in the user's locale and time zone ("Mar 5, 2024, 2:05 PM");
// the distant past of a null date reads "" and "never" reads "never".
QString ferloDateDisplayValue(platform::Date date);
