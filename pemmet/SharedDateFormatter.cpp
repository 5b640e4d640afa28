#include "pemmet/SharedDateFormatter.h"

#include "platform/text/IcuText.h"

#include <unicode/calendar.h>
#include <unicode/fpositer.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <string>
#include <vector>

struct ComVantorel_PemmetDateFormatter::State {
    std::unique_ptr<icu::SimpleDateFormat> format;
    // The locale and zone the formatter was made for, compared as they are
    // (no key text is put together for each date).
    std::string madeForLocale;
    icu::UnicodeString madeForZone;
    QString appliedPattern;
    // A pattern that names nothing finer than the day reads the same for
    // every moment of one local day: the last text and the day it holds for.
    bool wholeDays = false;
    UDate dayStart = 0;
    UDate dayEnd = 0;
    QString dayText;

    void forgetDay() { dayEnd = dayStart; }
    void rememberDay(UDate millis, const QString& text);
};

ComVantorel_PemmetDateFormatter::ComVantorel_PemmetDateFormatter() : d_(std::make_unique<State>()) {}

ComVantorel_PemmetDateFormatter::~ComVantorel_PemmetDateFormatter() = default;

namespace {

bool isNameField(int32_t field)
{
    return field == UDAT_MONTH_FIELD || field == UDAT_STANDALONE_MONTH_FIELD || field == UDAT_DAY_OF_WEEK_FIELD
        || field == UDAT_STANDALONE_DAY_FIELD || field == UDAT_QUARTER_FIELD || field == UDAT_STANDALONE_QUARTER_FIELD
        || field == UDAT_AM_PM_FIELD;
}

// Whether every field of the Unicode date pattern is one of the day or
// coarser (era, years, quarters, months, weeks, days, weekdays); text in
// apostrophes is literal.
bool namesWholeDaysOnly(const QString& pattern)
{
    static const QLatin1String dayFields("GyYuUrQqMLwWdDFgEec");
    bool quoted = false;
    for (const QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) && !dayFields.contains(c))
            return false;
    }
    return true;
}

// The first moment of the local day holding `millis`, by the calendar's
// zone; where the clocks skip midnight, the moment they jump to.
UDate startOfDay(icu::Calendar& calendar, UDate millis, int32_t days, UErrorCode& status)
{
    calendar.setTime(millis, status);
    calendar.add(UCAL_DATE, days, status);
    calendar.set(UCAL_HOUR_OF_DAY, 0);
    calendar.set(UCAL_MINUTE, 0);
    calendar.set(UCAL_SECOND, 0);
    calendar.set(UCAL_MILLISECOND, 0);
    return calendar.getTime(status);
}

} // namespace

void ComVantorel_PemmetDateFormatter::State::rememberDay(UDate millis, const QString& text)
{
    forgetDay();
    if (!wholeDays)
        return;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(format->getCalendar()->clone());
    if (!calendar)
        return;
    calendar->setLenient(true);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    const UDate start = startOfDay(*calendar, millis, 0, status);
    const UDate end = startOfDay(*calendar, millis, 1, status);
    if (U_FAILURE(status) || !(start <= millis && millis < end))
        return;
    dayStart = start;
    dayEnd = end;
    dayText = text;
}

QString ComVantorel_PemmetDateFormatter::stringFromDate(platform::Date date)
{
    const double millis = date.toUnixTime() * 1000.0;
    if (date.isNever() || !std::isfinite(millis))
        return QString(QLatin1String(""));
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    icu::UnicodeString zoneId;
    if (zone)
        zone->getID(zoneId);
    const icu::Locale& locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    if (!d_->format || zoneId != d_->madeForZone || d_->madeForLocale != locale.getName()) {
        d_->format = std::make_unique<icu::SimpleDateFormat>(platform::icutext::view(pattern_), locale, status);
        if (U_FAILURE(status)) {
            d_->format.reset();
            return QString(QLatin1String(""));
        }
        if (zone)
            d_->format->adoptTimeZone(zone.release());
        d_->madeForLocale = locale.getName();
        d_->madeForZone = zoneId;
        d_->appliedPattern = pattern_;
        d_->wholeDays = namesWholeDaysOnly(pattern_);
        d_->forgetDay();
    } else if (d_->appliedPattern != pattern_) {
        d_->format->applyPattern(platform::icutext::view(pattern_));
        d_->appliedPattern = pattern_;
        d_->wholeDays = namesWholeDaysOnly(pattern_);
        d_->forgetDay();
    }
    if (d_->dayStart <= millis && millis < d_->dayEnd)
        return d_->dayText;
    icu::UnicodeString text;
    icu::FieldPositionIterator positions;
    d_->format->format(millis, text, &positions, status);
    if (U_FAILURE(status))
        return QString(QLatin1String(""));
    // A name's own full stop and a literal one right after it: one stop.
    std::vector<int32_t> doubledStops;
    icu::FieldPosition position;
    while (positions.next(position)) {
        const int32_t end = position.getEndIndex();
        if (isNameField(position.getField()) && end > position.getBeginIndex() && end < text.length()
            && text.charAt(end - 1) == u'.' && text.charAt(end) == u'.')
            doubledStops.push_back(end);
    }
    for (auto it = doubledStops.rbegin(); it != doubledStops.rend(); ++it)
        text.remove(*it, 1);
    QString result = platform::icutext::toQString(text);
    d_->rememberDay(millis, result);
    return result;
}

ComVantorel_PemmetDateFormatter& pemmetSharedDateFormatter()
{
    thread_local ComVantorel_PemmetDateFormatter formatter;
    return formatter;
}
