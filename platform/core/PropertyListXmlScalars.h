#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

// How the XML readers spell scalars: both take every value's text through
// these, so that a list reads as the same values whichever reader takes it.
// Each answers nothing for a text that is not a complete, valid spelling.
namespace platform::plistxml {

// "2001-01-01T00:00:00Z", optionally with a fraction of a second before the Z.
std::optional<Date> parseDate(const QString& text);
std::optional<Date> parseDate(std::string_view latin1);

// Decimal integers with an optional sign, surrounding whitespace allowed.
// Values above the signed 64-bit range (other writers' unsigned numbers)
// read as reals.
std::optional<Value> parseInteger(const QString& text);
// The same spelling in bytes, without surrounding whitespace (a reader of
// UTF-8 text trims first, or gives a text that needs trimming to the above).
std::optional<Value> parseInteger(std::string_view latin1);

// Reals as written by this and other writers: "%.17g" numbers, "nan",
// "+infinity" and "-infinity" (and "inf").
std::optional<double> parseReal(const QString& text);
std::optional<double> parseReal(std::string_view latin1);

// Base64, with whitespace anywhere.
std::optional<QByteArray> parseData(const QString& text);

} // namespace platform::plistxml
