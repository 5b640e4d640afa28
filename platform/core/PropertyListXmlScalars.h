#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>

// How the XML readers spell scalars: both take every value's text through
// these, so that a list reads as the same values whichever reader takes it.
// Each answers nothing for a text that is not a complete, valid spelling.
namespace platform::plistxml {

// "2001-01-01T00:00:00Z", optionally with a fraction of a second before the Z.
std::optional<Date> parseDate(const QString& text);

// Decimal integers with an optional sign, surrounding whitespace allowed.
// Values above the signed 64-bit range (other writers' unsigned numbers)
// read as reals.
std::optional<Value> parseInteger(const QString& text);

// Reals as written by this and other writers: "%.17g" numbers, "nan",
// "+infinity" and "-infinity" (and "inf").
std::optional<double> parseReal(const QString& text);

// Base64, with whitespace anywhere.
std::optional<QByteArray> parseData(const QString& text);

} // namespace platform::plistxml
