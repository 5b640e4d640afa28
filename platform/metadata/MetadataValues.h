#pragma once

#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The few shapes in which metadata readers store what they found, so that
// every backend answers texts, lists and dates alike: texts trimmed (a text
// left empty is no value), lists without empty or repeated entries (an empty
// list is no value).
class MetadataValues {
public:
    static void setText(Dictionary* values, const QString& name, const QString& text);
    static void setTexts(Dictionary* values, const QString& name, const QStringList& texts);
    static Array stringArray(const QStringList& strings);

    // A date written "YYYY:MM:DD HH:MM:SS" (as EXIF does; also with "-"
    // between the date's parts), read in the time zone of `offset`
    // ("+02:00", "-0530", "Z") or, without one, in local time. Nothing for
    // any other text, and for a day or time that does not exist (the
    // all-zero dates that cameras write for "unknown").
    static std::optional<Date> parseDateTime(const QString& text, const QString& offset = QString());
};

} // namespace platform
