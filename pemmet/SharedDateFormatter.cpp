#include "pemmet/SharedDateFormatter.h"

#include "pemmet/IcuDefaults.h"
#include "platform/text/IcuText.h"

#include <unicode/fpositer.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <string>
#include <vector>

struct ComVantorel_PemmetDateFormatter::State {
    std::unique_ptr<icu::SimpleDateFormat> format;
    std::string madeFor; // locale and zone the formatter was made for
    QString appliedPattern;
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

} // namespace

QString ComVantorel_PemmetDateFormatter::stringFromDate(platform::Date date)
{
    const double millis = date.toUnixTime() * 1000.0;
    if (date.isNever() || !std::isfinite(millis))
        return QString(QLatin1String(""));
    PemmetIcuDefaults defaults = pemmetCurrentIcuDefaults();
    UErrorCode status = U_ZERO_ERROR;
    if (!d_->format || defaults.key != d_->madeFor) {
        d_->format = std::make_unique<icu::SimpleDateFormat>(platform::icutext::view(pattern_), icu::Locale::getDefault(), status);
        if (U_FAILURE(status)) {
            d_->format.reset();
            return QString(QLatin1String(""));
        }
        if (defaults.zone)
            d_->format->adoptTimeZone(defaults.zone.release());
        d_->madeFor = defaults.key;
        d_->appliedPattern = pattern_;
    } else if (d_->appliedPattern != pattern_) {
        d_->format->applyPattern(platform::icutext::view(pattern_));
        d_->appliedPattern = pattern_;
    }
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
    return platform::icutext::toQString(text);
}

ComVantorel_PemmetDateFormatter& pemmetSharedDateFormatter()
{
    thread_local ComVantorel_PemmetDateFormatter formatter;
    return formatter;
}
