/*
 * Finds the earliest written date in a stretch of text for one locale, with an optional time and,
 * after an ISO date, an optional end date. The constructor turns the locale's field order, month
 * names and AM/PM markers into compiled expressions. For a search, firstOfForm finds a candidate
 * of one form, fieldsOf turns its groups into checked numbers, readTime extends it over a time and
 * dateOf makes the instant; firstMatch compares the results of the four forms. Group numbers tie
 * the expressions to fieldsOf and readTime, so adding a capturing group to an expression shifts
 * what they read.
 */
#include "model/tokens/DateForms.h"

#include "platform/text/IcuText.h"
#include "model/tokens/PatternText.h"

#include <QStringList>

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>

using platform::Date;
using Groups = std::vector<std::pair<qint64, qint64>>;

// What was read from one match, before it becomes a Date. The month counts from 1 and the year is
// already the full one. Time fields stay 0 when no time follows, so a bare date means midnight.
struct ComVantorel_FerloDateForms::Fields {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Minutes east of UTC, set when a zone was written; without it dateOf uses the default time
    // zone.
    std::optional<int> zoneOffsetMinutes;
};

namespace {

// Lookarounds take no characters, so they guard the match without widening it.
const QString digitsBefore = QStringLiteral("(?<!\\p{N})");
const QString digitsAfter = QStringLiteral("(?!\\p{N})");
const QString ordinalSuffix = QStringLiteral("(?:st|nd|rd|th|er)?");
// The closing lookahead sits inside the optional group: in "5 May 20245" the year is dropped as a
// whole and "5 May" still matches, instead of 2024 being cut out of a longer number.
const QString fourDigitYear = QStringLiteral("(?:,?[ \\t-]*([0-9]{4})(?!\\p{N}))?");

// The written variants of `names` as a longest-first alternation: each in
// composed and decomposed form, abbreviations with and without their period.
QString alternation(const QStringList& names)
{
    QStringList variants;
    for (const QString& name : names) {
        const QString bare = name.endsWith(QLatin1Char('.')) ? name.chopped(1) : name;
        for (const QString& form : {bare, bare + QLatin1Char('.')}) {
            variants.append(form.normalized(QString::NormalizationForm_C));
            variants.append(form.normalized(QString::NormalizationForm_D));
        }
    }
    // Plain ASCII names are the same in both normal forms, and the locale's list can overlap the
    // English one.
    variants.removeDuplicates();
    // A regex alternation takes the first branch that fits. With "Mar" ahead of "Mar.", "5 Mar.
    // 2024" would match up to the period and lose its year, since the year part cannot cross a
    // period.
    std::stable_sort(variants.begin(), variants.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList parts;
    for (const QString& variant : variants)
        parts.append(ferlopattern::escapedPattern(variant));
    // The group does not capture, so callers can embed it without shifting their own group
    // numbers.
    return QStringLiteral("(?:") + parts.join(QLatin1Char('|')) + QLatin1Char(')');
}

// Gives null when the expression does not compile; the constructor folds that into valid_.
std::unique_ptr<icu::RegexPattern> compiled(const QString& expression, bool caseInsensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError where{};
    std::unique_ptr<icu::RegexPattern> pattern(icu::RegexPattern::compile(
        platform::icutext::view(expression), caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, where, status));
    return U_SUCCESS(status) ? std::move(pattern) : nullptr;
}

// Returns the locale's month names for the expression and enters their numbers, 1 to 12, under the
// same comparableName key that monthOfName looks up. If the locale's symbols fail to load, the
// list is empty and the table is left as it was.
QStringList monthNames(const icu::Locale& locale, QHash<QString, int>& numbers)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    QStringList names;
    if (U_FAILURE(status))
        return names;
    // Some languages inflect a month beside a day and use another form when it stands alone, so
    // both contexts are read.
    for (const auto context : {icu::DateFormatSymbols::FORMAT, icu::DateFormatSymbols::STANDALONE}) {
        for (const auto width : {icu::DateFormatSymbols::WIDE, icu::DateFormatSymbols::ABBREVIATED}) {
            int32_t count = 0;
            const icu::UnicodeString* months = symbols.getMonths(count, context, width);
            for (int32_t i = 0; i < count && i < 12; ++i) {
                const QString name = platform::icutext::toQString(months[i]);
                names.append(name);
                numbers.insert(ferlopattern::comparableName(name), i + 1); // the first locale to name it wins
            }
        }
    }
    return names;
}

// Where day, month and year stand in the locale's short numeric date.
void numericOrder(const icu::Locale& locale, int& day, int& month, int& year)
{
    // Works from the letter positions in the ICU pattern. The early returns come before any write,
    // so on failure the caller's values stand, which are the member defaults of day, month, year.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale));
    const auto* simple = dynamic_cast<const icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return;
    icu::UnicodeString pattern;
    const QString text = platform::icutext::toQString(simple->toPattern(pattern));
    const qsizetype d = text.indexOf(QLatin1Char('d'));
    qsizetype m = text.indexOf(QLatin1Char('M'));
    if (m < 0)
        m = text.indexOf(QLatin1Char('L'));
    const qsizetype y = text.indexOf(QLatin1Char('y'));
    if (d < 0 || m < 0 || y < 0)
        return;
    // A field's index is the number of fields that stand before it. For "M/d/yy" the positions are
    // M 0, d 2, y 5, which gives month 0, day 1, year 2; "dd.MM.yy" gives day 0, month 1, year 2.
    day = int((d > m) + (d > y));
    month = int((m > d) + (m > y));
    year = int((y > d) + (y > m));
}

// Start and end offsets by group number, with the whole match at 0. ICU reports -1 for a group
// that took no part in the match.
Groups groupsOf(icu::RegexMatcher& matcher)
{
    Groups groups;
    UErrorCode status = U_ZERO_ERROR;
    for (int32_t i = 0; i <= matcher.groupCount(); ++i)
        groups.emplace_back(matcher.start64(i, status), matcher.end64(i, status));
    return groups;
}

// An absent group yields an empty string, whose toInt() is 0; callers use the emptiness to tell
// that an optional part was not written.
QString groupText(const QString& text, const Groups& groups, size_t index)
{
    if (index >= groups.size() || groups[index].first < 0)
        return QString();
    return text.mid(groups[index].first, groups[index].second - groups[index].first);
}

// The month must be 1 to 12, as it indexes the table directly; fieldsOf checks that first.
int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// The year is taken in the default time zone, so it can differ from the UTC year around New Year.
// ICU counts in milliseconds, hence the factor 1000.
int currentYear(Date now)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    calendar.setTime(now.toUnixTime() * 1000.0, status);
    const int year = calendar.get(UCAL_EXTENDED_YEAR, status);
    return U_SUCCESS(status) ? year : 2001;
}

// A two-digit year at most 20 years ahead of now and at most 80 behind.
int fullYear(int twoDigits, Date now)
{
    // With 2024 as the current year, earliest is 1944 and its century 1900. 50 becomes 1950 and
    // stays; 30 becomes 1930, lies before 1944 and moves to 2030. The window runs from 1944 to
    // 2043.
    const int earliest = currentYear(now) - 80;
    int year = earliest - earliest % 100 + twoDigits;
    if (year < earliest)
        year += 100;
    return year;
}

// A matcher of `pattern` over text[from, to), seeing the text around the
// range so that a date never begins or ends inside a run of digits.
std::unique_ptr<icu::RegexMatcher> matcherOver(const icu::RegexPattern& pattern, const icu::UnicodeString& text,
                                               qint64 from, qint64 to)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
    if (U_FAILURE(status))
        return nullptr;
    // The matcher refers to the text without copying it, so the caller's UnicodeString must
    // outlive it. reset() also clears the region, so it has to come before region().
    matcher->reset(text);
    matcher->region(from, to, status);
    // Transparent bounds let the lookarounds see past the region, and without anchoring bounds its
    // edges do not count as the start or end of the text.
    matcher->useTransparentBounds(true);
    matcher->useAnchoringBounds(false);
    return U_SUCCESS(status) ? std::move(matcher) : nullptr;
}

// Turns calendar fields into an instant, in the written zone or else the default one. The calendar
// itself would roll 31 April over to 1 May, so the fields must have passed fieldsOf and readTime.
std::optional<Date> dateOf(int year, int month, int day, int hour, int minute, int second,
                           std::optional<int> zoneOffsetMinutes)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::GregorianCalendar> calendar;
    if (zoneOffsetMinutes)
        calendar = std::make_unique<icu::GregorianCalendar>(
            new icu::SimpleTimeZone(*zoneOffsetMinutes * 60000, icu::UnicodeString(u"ISO")), status);
    else
        calendar = std::make_unique<icu::GregorianCalendar>(status);
    if (U_FAILURE(status))
        return std::nullopt;
    // A local time skipped by a clock change moves to the next valid moment, and one that occurs
    // twice means its first occurrence.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // A new calendar holds the current time; without clearing it, the present milliseconds would
    // leak into the result.
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    // ICU months count from 0.
    calendar->set(UCAL_MONTH, month - 1);
    calendar->set(UCAL_DATE, day);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    const UDate millis = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date::fromUnixTime(millis / 1000.0);
}

} // namespace

ComVantorel_FerloDateForms::ComVantorel_FerloDateForms(const icu::Locale& locale)
{
    // Must run before the numeric expression is built, because yearIndex_ decides which of its
    // parts may have four digits.
    numericOrder(locale, dayIndex_, monthIndex_, yearIndex_);
    QStringList names = monthNames(locale, monthNumbers_);
    // English names are added for every locale, so "5 May" is also read in a German text.
    names += monthNames(icu::Locale::getEnglish(), monthNumbers_);
    // The one capturing group around the names gives fieldsOf the month text.
    const QString months = QLatin1Char('(') + alternation(names) + QLatin1Char(')');

    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale, status);
    QStringList amPm{QStringLiteral("a.m."), QStringLiteral("p.m."), QStringLiteral("am"), QStringLiteral("pm")};
    pmSymbol_ = QStringLiteral("pm");
    if (U_SUCCESS(status)) {
        int32_t count = 0;
        const icu::UnicodeString* strings = symbols.getAmPmStrings(count);
        for (int32_t i = 0; i < count; ++i)
            amPm.append(platform::icutext::toQString(strings[i]));
        if (count > 1)
            pmSymbol_ = ferlopattern::comparableName(platform::icutext::toQString(strings[1]));
    }

    QStringList parts;
    for (int i = 0; i < 3; ++i)
        parts.append(i == yearIndex_ ? QStringLiteral("([0-9]{4}|[0-9]{2})") : QStringLiteral("([0-9]{1,2})"));
    // Group 2 is the separator and \2 demands the same one again, so "2024-05/01" does not match.
    // Year, month and day are groups 1, 3 and 4.
    iso_ = compiled(digitsBefore + QStringLiteral("([0-9]{4})([-./])([0-9]{1,2})\\2([0-9]{1,2})") + digitsAfter,
                    false);
    numeric_ = compiled(digitsBefore + parts[0] + QStringLiteral("([-./])") + parts[1] + QStringLiteral("\\2") +
                            parts[2] + digitsAfter,
                        false);
    dayName_ = compiled(QStringLiteral("(?<![\\p{L}\\p{N}])([0-9]{1,2})") + ordinalSuffix +
                            QStringLiteral("\\.?[ \\t-]*") + months + QStringLiteral("(?!\\p{L})") + fourDigitYear,
                        true);
    // The digit guard after the day keeps "May 2024" from being read as 20 May.
    nameDay_ = compiled(QStringLiteral("(?<!\\p{L})") + months + QStringLiteral("(?!\\p{L})[ \\t.-]*([0-9]{1,2})") +
                            ordinalSuffix + digitsAfter + fourDigitYear,
                        true);
    const QString timeWords = alternation({QStringLiteral("at"), QStringLiteral("um"), QStringLiteral("à")});
    // Groups: 1 separator, 2 hour, 3 minutes, 4 seconds, 5 AM/PM marker, 6 zone. Fractions of a
    // second are matched, so that they belong to the date's range, but not captured, so their
    // value is dropped.
    time_ = compiled(QStringLiteral("(T|_|,?[ \\t]+(?:") + timeWords +
                         QStringLiteral("[ \\t]+)?|,[ \\t]*)([0-9]{1,2})"
                                        "(?:[:.h]([0-9]{2})(?:[:.]([0-9]{2})(?:[.,][0-9]+)?)?)?"
                                        "(?:[ \\t]*(") +
                         alternation(amPm) +
                         QStringLiteral("))?(Z|[+-][0-9]{2}(?::?[0-9]{2})?)?(?![\\p{L}\\p{N}])"),
                     true);
    interval_ = compiled(QStringLiteral("/|--"), false);
    // firstMatch gives up when this is false, which is what lets the other methods dereference the
    // expressions unchecked.
    valid_ = iso_ && numeric_ && dayName_ && nameDay_ && time_ && interval_;
}

// Defined here because the header only declares icu::RegexPattern, and deleting the expressions
// needs the complete type.
ComVantorel_FerloDateForms::~ComVantorel_FerloDateForms() = default;

std::optional<int> ComVantorel_FerloDateForms::monthOfName(const QString& name) const
{
    const auto found = monthNumbers_.constFind(ferlopattern::comparableName(name));
    return found == monthNumbers_.cend() ? std::nullopt : std::optional<int>(found.value());
}

// Reads the groups of one form and rejects impossible dates, so the search can go on behind them.
std::optional<ComVantorel_FerloDateForms::Fields>
ComVantorel_FerloDateForms::fieldsOf(Form form, const QString& text, const Groups& groups, Date now) const
{
    Fields fields;
    QString year;
    std::optional<int> month;
    switch (form) {
    case Form::iso:
        year = groupText(text, groups, 1);
        month = groupText(text, groups, 3).toInt();
        fields.day = groupText(text, groups, 4).toInt();
        break;
    case Form::numeric: {
        // The three numbers are groups 1, 3 and 4, since group 2 is the separator. With month,
        // day, year order, the day index 1 picks group 3.
        const size_t partGroups[] = {1, 3, 4};
        year = groupText(text, groups, partGroups[yearIndex_]);
        month = groupText(text, groups, partGroups[monthIndex_]).toInt();
        fields.day = groupText(text, groups, partGroups[dayIndex_]).toInt();
        break;
    }
    case Form::dayName:
        fields.day = groupText(text, groups, 1).toInt();
        month = monthOfName(groupText(text, groups, 2));
        year = groupText(text, groups, 3);
        break;
    case Form::nameDay:
        month = monthOfName(groupText(text, groups, 1));
        fields.day = groupText(text, groups, 2).toInt();
        year = groupText(text, groups, 3);
        break;
    }
    if (year.isEmpty())
        fields.year = currentYear(now);
    else
        fields.year = year.size() == 2 ? fullYear(year.toInt(), now) : year.toInt();
    if (!month || *month < 1 || *month > 12)
        return std::nullopt;
    fields.month = *month;
    // Needs the final year: "29 February" without a year passes only when the current year is a
    // leap year.
    if (fields.day < 1 || fields.day > daysInMonth(fields.year, fields.month))
        return std::nullopt;
    return fields;
}

// Matches only directly at `at`. If no acceptable time stands there it returns `at` and leaves the
// fields alone, so the date ends where it did.
qint64 ComVantorel_FerloDateForms::readTime(const QString& text, qint64 at, qint64 to, bool afterIsoDate,
                                            Fields& fields) const
{
    const icu::UnicodeString subject = platform::icutext::view(text);
    const auto matcher = matcherOver(*time_, subject, at, to);
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher || !matcher->lookingAt(status) || U_FAILURE(status))
        return at;
    const Groups groups = groupsOf(*matcher);
    const QString separator = groupText(text, groups, 1);
    const QString minutes = groupText(text, groups, 3);
    const QString marker = groupText(text, groups, 5);
    const QString zone = groupText(text, groups, 6);
    int hour = groupText(text, groups, 2).toInt();
    const int minute = minutes.toInt();
    const int second = groupText(text, groups, 4).toInt();
    const bool isoTime = afterIsoDate && separator.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    // A bare number after a date, as in "5 May 7", is no time: it needs minutes or a marker. A
    // zone is accepted only after an ISO date joined by T, as in "2024-05-01T10:00+02:00";
    // otherwise the whole time is refused.
    if ((minutes.isEmpty() && marker.isEmpty()) || (!zone.isEmpty() && !isoTime) || minute > 59 || second > 59)
        return at;
    if (!marker.isEmpty()) {
        if (hour < 1 || hour > 12)
            return at;
        const QString folded = ferlopattern::comparableName(marker).remove(QLatin1Char('.'));
        // hour % 12 makes 12 am 0 and 12 pm 12; 3 pm becomes 15.
        hour = hour % 12 + (folded == QLatin1String("pm") || folded == pmSymbol_ ? 12 : 0);
    } else if (hour > 23) {
        return at;
    }
    fields.hour = hour;
    fields.minute = minute;
    fields.second = second;
    if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        fields.zoneOffsetMinutes = 0;
    } else if (!zone.isEmpty()) {
        // "+05:30" and "+0530" both leave "0530", which gives 5 * 60 + 30 = 330 minutes. "-08" has
        // no minute digits, so they count as 0 and the result is -480.
        const QString digits = zone.mid(1).remove(QLatin1Char(':'));
        const int offset = digits.left(2).toInt() * 60 + digits.mid(2).toInt();
        fields.zoneOffsetMinutes = zone.startsWith(QLatin1Char('-')) ? -offset : offset;
    }
    return groups[0].second;
}

std::optional<ComVantorel_FerloDateForms::Match>
ComVantorel_FerloDateForms::firstOfForm(Form form, const QString& text, qint64 from, qint64 to, bool anchored,
                                        Date now) const
{
    // Indexed by the Form value, so the order must follow the enum.
    const icu::RegexPattern* patterns[] = {iso_.get(), numeric_.get(), dayName_.get(), nameDay_.get()};
    const icu::UnicodeString subject = platform::icutext::view(text);
    for (qint64 start = from; start < to;) {
        const auto matcher = matcherOver(*patterns[int(form)], subject, start, to);
        UErrorCode status = U_ZERO_ERROR;
        const bool found = matcher && (anchored ? matcher->lookingAt(status) : matcher->find(status));
        if (!found || U_FAILURE(status))
            return std::nullopt;
        const Groups groups = groupsOf(*matcher);
        if (std::optional<Fields> fields = fieldsOf(form, text, groups, now)) {
            const qint64 end = readTime(text, groups[0].second, to, form == Form::iso, *fields);
            const std::optional<Date> date = dateOf(fields->year, fields->month, fields->day, fields->hour,
                                                    fields->minute, fields->second, fields->zoneOffsetMinutes);
            if (date) {
                Match match{groups[0].first, end - groups[0].first, *date, 0.0};
                const auto joint = matcherOver(*interval_, subject, end, to);
                // The end of a span must be an ISO date right after the joint and later than the
                // start. Otherwise the first date is returned alone, without the joint.
                if (form == Form::iso && joint && joint->lookingAt(status) && U_SUCCESS(status)) {
                    const qint64 second = joint->end64(status);
                    const auto last = firstOfForm(Form::iso, text, second, to, true, now);
                    if (last && last->date > *date) {
                        match.length = last->end() - match.location;
                        match.duration = last->date.timeIntervalSince(*date);
                    }
                }
                return match;
            }
        }
        if (anchored)
            return std::nullopt;
        // A rejected candidate may overlap a real date, so the search resumes one character on,
        // not at its end. In "99.12.03.2024", day first, "99.12.03" fails on day 99 and
        // "12.03.2024" is then found.
        start = groups[0].first + 1;
    }
    return std::nullopt;
}

std::optional<ComVantorel_FerloDateForms::Match>
ComVantorel_FerloDateForms::firstMatch(const QString& text, qint64 from, qint64 to, bool anchored, Date now) const
{
    if (!valid_ || from >= to)
        return std::nullopt;
    std::optional<Match> best;
    for (const Form form : {Form::iso, Form::numeric, Form::dayName, Form::nameDay}) {
        // Forms can agree on the same text, as "2024-05-01" does in a year-first locale. On equal
        // place and length the earlier form in the list stays, here ISO.
        const std::optional<Match> match = firstOfForm(form, text, from, to, anchored, now);
        if (match && (!best || match->location < best->location ||
                      (match->location == best->location && match->length > best->length)))
            best = match;
    }
    return best;
}
