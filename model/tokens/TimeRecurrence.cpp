#include "model/tokens/TimeRecurrence.h"

#include "pemmet/Logging.h"
#include "pemmet/StringHelpers.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QStringList>

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>

#include <cmath>

using platform::Date;
using platform::IndexSet;
namespace {

// The calendar fields the recurrence works with; weekday 1 is Sunday.
struct Fields {
    qint64 year = 0, month = 1, day = 1, hour = 0, minute = 0, weekday = 1;
};

// The Gregorian calendar in the user's time zone as it is now (ICU's default
// zone), lenient so that day 32 or month 13 carry into the next month or year.
// The user's own calendar system may number months otherwise, and the
// recurrence's numbers are Gregorian, so this is not the user's calendar.
class Calendar {
public:
    Calendar()
    {
        UErrorCode status = U_ZERO_ERROR;
        calendar_ = std::make_unique<icu::GregorianCalendar>(status);
        if (U_FAILURE(status)) {
            calendar_.reset();
            return;
        }
        // As the user's calendar does: a skipped wall-clock time becomes the
        // moment the clocks jump to, a repeated one its first occurrence.
        calendar_->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar_->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    }

    std::optional<Fields> fieldsOf(Date date) const
    {
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar_ || !setDate(date))
            return std::nullopt;
        Fields f;
        f.year = calendar_->get(UCAL_EXTENDED_YEAR, status);
        f.month = calendar_->get(UCAL_MONTH, status) + 1;
        f.day = calendar_->get(UCAL_DATE, status);
        f.hour = calendar_->get(UCAL_HOUR_OF_DAY, status);
        f.minute = calendar_->get(UCAL_MINUTE, status);
        f.weekday = calendar_->get(UCAL_DAY_OF_WEEK, status);
        return U_SUCCESS(status) ? std::optional<Fields>(f) : std::nullopt;
    }

    // The moment the fields name, at a whole minute; overflowing days and
    // months carry. Nothing when a field or the result is beyond the calendar.
    std::optional<Date> dateFrom(const Fields& f) const
    {
        const qint64 values[] = {f.year, f.month - 1, f.day, f.hour, f.minute};
        for (qint64 v : values)
            if (v < -1000000 || v > 1000000)
                return std::nullopt;
        if (!calendar_)
            return std::nullopt;
        calendar_->clear();
        calendar_->set(UCAL_EXTENDED_YEAR, static_cast<int32_t>(f.year));
        calendar_->set(UCAL_MONTH, static_cast<int32_t>(f.month - 1));
        calendar_->set(UCAL_DATE, static_cast<int32_t>(f.day));
        calendar_->set(UCAL_HOUR_OF_DAY, static_cast<int32_t>(f.hour));
        calendar_->set(UCAL_MINUTE, static_cast<int32_t>(f.minute));
        UErrorCode status = U_ZERO_ERROR;
        const UDate udate = calendar_->getTime(status);
        if (U_FAILURE(status))
            return std::nullopt;
        return Date::fromUnixTime(udate / 1000.0);
    }

    // The fields of the moment they name: carried into range, weekday set.
    bool normalize(Fields* f) const
    {
        const std::optional<Date> date = dateFrom(*f);
        std::optional<Fields> normalized = date ? fieldsOf(*date) : std::nullopt;
        if (normalized)
            *f = *normalized;
        return normalized.has_value();
    }

    // `days` calendar days after `date`, at the same wall-clock time.
    std::optional<Date> addingDays(Date date, qint64 days) const
    {
        UErrorCode status = U_ZERO_ERROR;
        if (!calendar_ || !setDate(date))
            return std::nullopt;
        calendar_->add(UCAL_DATE, static_cast<int32_t>(days), status);
        const UDate udate = calendar_->getTime(status);
        return U_SUCCESS(status) ? std::optional<Date>(Date::fromUnixTime(udate / 1000.0)) : std::nullopt;
    }

private:
    bool setDate(Date date) const
    {
        const double seconds = date.timeIntervalSinceReferenceDate();
        if (!std::isfinite(seconds) || date.isNever())
            return false;
        UErrorCode status = U_ZERO_ERROR;
        calendar_->setTime(date.toUnixTime() * 1000.0, status);
        return U_SUCCESS(status);
    }

    std::unique_ptr<icu::GregorianCalendar> calendar_;
};

const QString hourKey = QStringLiteral("hour");
const QString minuteKey = QStringLiteral("minute");
const QString dayKey = QStringLiteral("day");
const QString daysOfTheWeekKey = QStringLiteral("daysOfTheWeek");
const QString daysOfTheMonthKey = QStringLiteral("daysOfTheMonth");
const QString monthsKey = QStringLiteral("months");

constexpr qint64 weekLength = 7;
constexpr qint64 maxMonthDay = 31;
// 29 February comes back within eight years (2096, then 2104): every
// recurrence that can fire at all fires before this many days have passed.
constexpr qint64 searchBoundDays = 8 * 366 + 2;
// Each pass of the search moves at least one day ahead, so the bound in days
// also bounds the passes; this is a second guard against a calendar that
// does not move.
constexpr int maxPasses = static_cast<int>(searchBoundDays) + 16;

// Days February can have; the recurrence's numbers are Gregorian.
qint64 longestMonthLength(qint64 month)
{
    static constexpr qint64 lengths[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return lengths[month - 1];
}

// The members of a set that can ever occur on the calendar.
IndexSet validWeekdays(const IndexSet& set) { return set.intersectedWith(1, weekLength); }
IndexSet validMonthDays(const IndexSet& set) { return set.intersectedWith(1, maxMonthDay); }
IndexSet validMonths(const IndexSet& set) { return set.intersectedWith(1, 12); }

QString joined(const QStringList& items, const QString& separator, const QString& lastSeparator)
{
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(separator) + lastSeparator + items.last();
}

QString fromUnicode(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// Short stand-alone names ("Mon", "Jan") in the user's locale: `symbols` is
// ICU's list, `offset` the list position of number 0. A number without a name
// (only a damaged or hand-made recurrence has one) reads as itself.
QStringList namesOf(const IndexSet& set, const icu::UnicodeString* symbols, int32_t count, int offset)
{
    QStringList names;
    for (IndexSet::Index index : set.intersectedWith(0, 1000).indexes()) {
        const qint64 position = static_cast<qint64>(index) + offset;
        names << (symbols && position >= 0 && position < count && !symbols[position].isEmpty()
                ? fromUnicode(symbols[position])
                : QString::number(index));
    }
    return names;
}

std::unique_ptr<icu::DateFormatSymbols> userDateSymbols()
{
    UErrorCode status = U_ZERO_ERROR;
    auto symbols = std::make_unique<icu::DateFormatSymbols>(icu::Locale::getDefault(), status);
    return U_SUCCESS(status) ? std::move(symbols) : nullptr;
}

} // namespace

std::shared_ptr<ComVantorel_FerloTimeRecurrence> ComVantorel_FerloTimeRecurrence::timeRecurrence()
{
    return std::make_shared<ComVantorel_FerloTimeRecurrence>();
}

ComVantorel_FerloTimeRecurrence::ComVantorel_FerloTimeRecurrence(const ComVantorel_FerloTimeRecurrence& other)
    : platform::Object(other)
    , ComVantorel_FerloRecurrenceMatching(other)
{
    *this = other;
}

ComVantorel_FerloTimeRecurrence& ComVantorel_FerloTimeRecurrence::operator=(
    const ComVantorel_FerloTimeRecurrence& other)
{
    if (this == &other)
        return *this;
    setHour(other.hour());
    setMinute(other.minute());
    setDay(other.day());
    setDaysOfTheWeek(other.daysOfTheWeek());
    setDaysOfTheMonth(other.daysOfTheMonth());
    setMonths(other.months());
    return *this;
}

quint64 ComVantorel_FerloTimeRecurrence::day() const
{
    std::lock_guard<std::recursive_mutex> lock(dayLock_);
    return day_;
}

void ComVantorel_FerloTimeRecurrence::setDay(quint64 day)
{
    std::lock_guard<std::recursive_mutex> lock(dayLock_);
    day_ = day;
}

bool ComVantorel_FerloTimeRecurrence::canEverMatch() const
{
    if (hour_ < 0 || hour_ > 23 || minute_ < 0 || minute_ > 59)
        return false;
    const IndexSet months = validMonths(months_);
    if (!months_.isEmpty() && months.isEmpty())
        return false;
    if (!daysOfTheMonth_.isEmpty()) {
        const std::optional<IndexSet::Index> firstDay = validMonthDays(daysOfTheMonth_).firstIndex();
        if (!firstDay)
            return false;
        for (qint64 month = 1; month <= 12; ++month)
            if ((months.isEmpty() || months.contains(month))
                && static_cast<qint64>(*firstDay) <= longestMonthLength(month))
                return true;
        return false;
    }
    return daysOfTheWeek_.isEmpty() || !validWeekdays(daysOfTheWeek_).isEmpty();
}

// Whether the day of `fields` is one of the recurrence's days.
static bool fallsOnRecurrenceDay(const ComVantorel_FerloTimeRecurrence& recurrence, const Fields& fields)
{
    if (!recurrence.months().isEmpty() && !recurrence.months().contains(fields.month))
        return false;
    if (!recurrence.daysOfTheMonth().isEmpty())
        return recurrence.daysOfTheMonth().contains(fields.day);
    if (!recurrence.daysOfTheWeek().isEmpty())
        return recurrence.daysOfTheWeek().contains(fields.weekday);
    switch (recurrence.day()) {
    case ComVantorel_FerloTimeRecurrence::Weekend: return ComVantorel_FerloTimeRecurrence::isWeekend(fields.weekday);
    case ComVantorel_FerloTimeRecurrence::Weekday: return ComVantorel_FerloTimeRecurrence::isWeekday(fields.weekday);
    default: return true;
    }
}

bool ComVantorel_FerloTimeRecurrence::matchesDate(Date date, double* timeDifference) const
{
    if (!canEverMatch())
        return false;
    Calendar calendar;
    std::optional<Fields> fields = calendar.fieldsOf(date);
    if (!fields || !fallsOnRecurrenceDay(*this, *fields))
        return false;
    if (timeDifference) {
        fields->hour = hour_;
        fields->minute = minute_;
        const std::optional<Date> atTime = calendar.dateFrom(*fields);
        if (!atTime)
            return false;
        *timeDifference = atTime->timeIntervalSince(date);
    }
    return true;
}

// One pass of the search moves `fields` towards the next day that can match,
// month first, then the day rule. Answers whether it moved, or nothing when
// the calendar cannot go on.
static std::optional<bool> moveToPossibleDay(
    const ComVantorel_FerloTimeRecurrence& recurrence, const Calendar& calendar, Fields* fields)
{
    bool moved = false;
    const IndexSet months = validMonths(recurrence.months());
    if (!months.isEmpty() && !months.contains(fields->month)) {
        const qint64 month = static_cast<qint64>(*months.indexGreaterThanWrapped(fields->month));
        if (month < fields->month)
            fields->year += 1;
        fields->month = month;
        fields->day = 1;
        if (!calendar.normalize(fields))
            return std::nullopt;
        moved = true;
    }
    const IndexSet monthDays = validMonthDays(recurrence.daysOfTheMonth());
    const IndexSet weekdays = validWeekdays(recurrence.daysOfTheWeek());
    const qint64 w = fields->weekday;
    if (!recurrence.daysOfTheMonth().isEmpty()) {
        if (!monthDays.contains(fields->day)) {
            const qint64 day = static_cast<qint64>(*monthDays.indexGreaterThanWrapped(fields->day));
            if (day < fields->day)
                fields->month += 1;
            fields->day = day;
            moved = true;
        }
    } else if (!recurrence.daysOfTheWeek().isEmpty()) {
        if (!weekdays.contains(w)) {
            const qint64 next = static_cast<qint64>(*weekdays.indexGreaterThanWrapped(w));
            fields->day += (next + weekLength - w) % weekLength;
            moved = true;
        }
    } else if (recurrence.day() == ComVantorel_FerloTimeRecurrence::Weekend) {
        if (!ComVantorel_FerloTimeRecurrence::isWeekend(w)) {
            fields->day += weekLength - w;
            moved = true;
        }
    } else if (recurrence.day() == ComVantorel_FerloTimeRecurrence::Weekday) {
        if (!ComVantorel_FerloTimeRecurrence::isWeekday(w)) {
            fields->day += w == 7 ? 2 : 1;
            moved = true;
        }
    }
    return moved;
}

std::optional<Date> ComVantorel_FerloTimeRecurrence::nextRecurrenceDateForDate(Date date) const
{
    if (!canEverMatch() || date.isNever() || !std::isfinite(date.timeIntervalSinceReferenceDate()))
        return std::nullopt;
    Calendar calendar;
    std::optional<Fields> fields = calendar.fieldsOf(date);
    const std::optional<Date> bound = calendar.addingDays(date, searchBoundDays);
    if (!fields || !bound)
        return std::nullopt;
    bool firstPass = true;
    for (int pass = 0; pass < maxPasses; ++pass) {
        fields->hour = hour_;
        fields->minute = minute_;
        const std::optional<bool> moved = moveToPossibleDay(*this, calendar, &*fields);
        if (!moved)
            break;
        bool done = !*moved;
        std::optional<Date> candidate = calendar.dateFrom(*fields);
        // Today is a recurrence day but its time has passed: try tomorrow.
        if (candidate && firstPass && done && date > *candidate) {
            fields->day += 1;
            candidate = calendar.dateFrom(*fields);
            done = false;
        }
        firstPass = false;
        if (!candidate || *candidate > *bound)
            break;
        if (done)
            return *candidate < date ? std::nullopt : candidate;
        fields = calendar.fieldsOf(*candidate);
        if (!fields)
            break;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: No recurrence date within %1 days of %2 for %3")
                      .arg(searchBoundDays)
                      .arg(date.description(), description()));
    return std::nullopt;
}

QString ComVantorel_FerloTimeRecurrence::displayStringWithConjunctions(bool conjunctions) const
{
    const QString separator = conjunctions ? QStringLiteral(", ") : QStringLiteral(" ");
    const QString orSeparator = conjunctions ? QStringLiteral(" or ") : QStringLiteral(" ");
    const std::unique_ptr<icu::DateFormatSymbols> symbols = userDateSymbols();
    int32_t count = 0;
    QString text;
    if (!daysOfTheMonth_.isEmpty()) {
        QStringList ordinals;
        for (IndexSet::Index day : daysOfTheMonth_.intersectedWith(0, 1000).indexes())
            ordinals << PemmetOrdinalStringForNumber(
                static_cast<qint64>(day), QString::fromLatin1(icu::Locale::getDefault().getName()));
        text
            = QStringLiteral("on the ") + joined(ordinals, separator, conjunctions ? QStringLiteral(" & ") : separator);
    } else if (!daysOfTheWeek_.isEmpty()) {
        const icu::UnicodeString* names = symbols
            ? symbols->getWeekdays(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED)
            : nullptr;
        text = QStringLiteral("on ") + joined(namesOf(daysOfTheWeek_, names, count, 0), separator, orSeparator);
    } else {
        text = day() == Weekend ? QStringLiteral("on a weekend")
            : day() == Weekday  ? QStringLiteral("on a weekday")
                                : QStringLiteral("any day");
    }
    if (months_.isEmpty())
        return text;
    const icu::UnicodeString* names = symbols
        ? symbols->getMonths(count, icu::DateFormatSymbols::STANDALONE, icu::DateFormatSymbols::ABBREVIATED)
        : nullptr;
    const QString monthList = joined(namesOf(months_, names, count, -1), separator, orSeparator);
    if (!conjunctions)
        return text + QLatin1Char(' ') + monthList;
    return text + (daysOfTheMonth_.isEmpty() ? QStringLiteral(" in ") : QStringLiteral(" of ")) + monthList;
}

QString ComVantorel_FerloTimeRecurrence::description() const
{
    return QStringLiteral("%1:%2 %3 - days of the week: (%4) days of the month: (%5) months: (%6)")
        .arg(hour_)
        .arg(minute_)
        .arg(day())
        .arg(daysOfTheWeek_.indexesDescription(), daysOfTheMonth_.indexesDescription(), months_.indexesDescription());
}

bool ComVantorel_FerloTimeRecurrence::isEqual(const platform::Object& other) const
{
    const auto* recurrence = dynamic_cast<const ComVantorel_FerloTimeRecurrence*>(&other);
    return recurrence && recurrence->hour_ == hour_ && recurrence->minute_ == minute_ && recurrence->day() == day()
        && recurrence->daysOfTheWeek_ == daysOfTheWeek_ && recurrence->daysOfTheMonth_ == daysOfTheMonth_
        && recurrence->months_ == months_;
}

std::size_t ComVantorel_FerloTimeRecurrence::hash() const
{
    const auto hour = static_cast<std::uint64_t>(hour_);
    const auto minute = static_cast<std::uint64_t>(minute_);
    return static_cast<std::size_t>((hour << 59) | (minute << 53) | (std::uint64_t{day()} << 50)
        | (daysOfTheWeek_.maskWithStartIndex(1) << 46) | (daysOfTheMonth_.maskWithStartIndex(1) << 40)
        | months_.maskWithStartIndex(1));
}

platform::ObjectPtr ComVantorel_FerloTimeRecurrence::copy() const
{
    return std::make_shared<ComVantorel_FerloTimeRecurrence>(*this);
}

void ComVantorel_FerloTimeRecurrence::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInteger(hourKey, hour_);
    coder.encodeInteger(minuteKey, minute_);
    coder.encodeInteger(dayKey, static_cast<qint64>(day()));
    const std::pair<const QString*, const IndexSet*> sets[]
        = {{&daysOfTheWeekKey, &daysOfTheWeek_}, {&daysOfTheMonthKey, &daysOfTheMonth_}, {&monthsKey, &months_}};
    for (const auto& [key, set] : sets)
        if (!set->isEmpty())
            coder.encodeObject(*key, std::make_shared<IndexSet>(*set));
}

// Reads one of the three sets: missing is empty; anything but an index set,
// or a member outside 1 ... last, fails the decode.
static bool decodeSet(platform::KeyedUnarchiver& coder, const QString& key, IndexSet::Index last, IndexSet* out)
{
    const platform::Value value = coder.decodeObjectOfClasses(key, {IndexSet::archivedClassName()});
    if (coder.hasFailed())
        return false;
    const std::shared_ptr<IndexSet> set = value.as<IndexSet>();
    QString why;
    if (!value.isNull() && !set)
        why = QStringLiteral("A time recurrence's \"%1\" must be an index set.").arg(key);
    else if (set && set->intersectedWith(1, last) != *set)
        why = QStringLiteral("A time recurrence's \"%1\" holds numbers outside 1 to %2: %3.")
                  .arg(key)
                  .arg(last)
                  .arg(set->indexesDescription());
    if (!why.isEmpty()) {
        const platform::Error error{QString::fromLatin1(platform::keyedarchive::errorDomain),
                                    platform::keyedarchive::errorCodeCorrupt, why};
        // Numbers out of range are a value this program does not know; a
        // set of another kind is damage.
        set ? coder.failWithUnknownValue(error) : coder.failWithError(error);
        return false;
    }
    *out = set ? *set : IndexSet();
    return true;
}

bool ComVantorel_FerloTimeRecurrence::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const qint64 hour = coder.decodeInteger(hourKey);
    const qint64 minute = coder.decodeInteger(minuteKey);
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
        coder.failWithUnknownValue(
            {QString::fromLatin1(platform::keyedarchive::errorDomain), platform::keyedarchive::errorCodeCorrupt,
                QStringLiteral("A time recurrence's time of day %1:%2 is out of range.").arg(hour).arg(minute)});
        return false;
    }
    IndexSet weekdays, monthDays, months;
    if (!decodeSet(coder, daysOfTheWeekKey, weekLength, &weekdays)
        || !decodeSet(coder, daysOfTheMonthKey, maxMonthDay, &monthDays) || !decodeSet(coder, monthsKey, 12, &months))
        return false;
    setHour(hour);
    setMinute(minute);
    setDay(static_cast<quint64>(coder.decodeInteger(dayKey)));
    setDaysOfTheWeek(weekdays);
    setDaysOfTheMonth(monthDays);
    setMonths(months);
    return true;
}
