/*
 * Searches a stretch of text for dates, using recognisers built per locale and kept for reuse. A
 * search clamps its range, skips single dates without a digit, and tries to cut a found interval
 * down to its first date by searching again in ever shorter, anchored ranges. Collecting the dates
 * of a range repeats that search from the end of the previous match. The recogniser map is the
 * shared mutable state, and a mutex guards it.
 */
#include "model/tokens/DateDataDetector.h"

#include "model/tokens/DateForms.h"
#include "pemmet/Logging.h"
#include "platform/core/Clock.h"

#include <unicode/locid.h>

#include <algorithm>

using Match = ComVantorel_FerloDateDataDetector::Match;

namespace {

bool containsDigit(const QString& text, const Match& match)
{
    const QStringView written = QStringView(text).mid(match.location, match.length);
    return std::any_of(written.begin(), written.end(), [](QChar c) { return c.isNumber(); });
}

} // namespace

std::shared_ptr<const ComVantorel_FerloDateDataDetector> ComVantorel_FerloDateDataDetector::dateDetector()
{
    static const std::shared_ptr<const ComVantorel_FerloDateDataDetector> shared = [] {
        // Runs once per process. If the forms of the locale current at that moment are invalid,
        // the stored result stays null even after a change of locale, so callers have to check the
        // pointer.
        auto detector = std::make_shared<const ComVantorel_FerloDateDataDetector>();
        if (detector->currentForms().isValid())
            return detector;
        PemmetLog(QStringLiteral("Error creating date data detector: %1")
                      .arg(QStringLiteral("the date expressions of the locale did not compile")));
        return std::shared_ptr<const ComVantorel_FerloDateDataDetector>();
    }();
    return shared;
}

ComVantorel_FerloDateDataDetector::ComVantorel_FerloDateDataDetector() = default;
ComVantorel_FerloDateDataDetector::~ComVantorel_FerloDateDataDetector() = default;

const ComVantorel_FerloDateForms& ComVantorel_FerloDateDataDetector::currentForms() const
{
    const icu::Locale locale = icu::Locale::getDefault();
    const std::string name = locale.getName();
    // The lock covers both lookup and construction, so two threads cannot build the same locale's
    // forms twice. The returned reference is used after unlocking; that works because entries are
    // not erased or replaced here and each object lives on the heap, where a rehash does not move
    // it.
    const std::lock_guard lock(formsMutex_);
    std::unique_ptr<ComVantorel_FerloDateForms>& forms = formsByLocale_[name];
    if (!forms)
        forms = std::make_unique<ComVantorel_FerloDateForms>(locale);
    return *forms;
}

std::optional<Match> ComVantorel_FerloDateDataDetector::firstDigitMatch(const QString& text, unsigned options,
                                                                        qint64 location, qint64 length) const
{
    const ComVantorel_FerloDateForms& forms = currentForms();
    // Read once, so that repeated searches in the loop below complete partial dates against the
    // same moment.
    const platform::Date now = platform::Clock::currentDate();
    const qint64 end = location + length;
    std::optional<Match> match = forms.firstMatch(text, location, end, options & anchored, now);
    // Dates written only in words say too little of a file to act on.
    while (match && match->duration == 0.0 && !containsDigit(text, *match))
        match = forms.firstMatch(text, match->end(), end, options & anchored, now);
    return match;
}

std::optional<Match> ComVantorel_FerloDateDataDetector::firstMatchInString(const QString& text, unsigned options,
                                                                           qint64 location, qint64 length) const
{
    location = std::clamp<qint64>(location, 0, text.size());
    // Depends on the location already being clamped, which keeps the upper bound from going
    // negative. In a text of 10 characters, location 8 and length 5 leave a length of 2.
    length = std::clamp<qint64>(length, 0, text.size() - location);
    const std::optional<Match> match = firstDigitMatch(text, options, location, length);
    if (!match || match->duration == 0.0)
        return match;
    return narrowedSpan(text, options, *match);
}

Match ComVantorel_FerloDateDataDetector::narrowedSpan(const QString& text, unsigned options, const Match& span) const
{
    // For "2024-03-12/2024-03-15", 21 characters long, the first try covers 19 and cuts the second
    // date to "2024-03-". The call goes back through firstMatchInString, which may narrow again;
    // the recursion ends because the range shrinks each time.
    for (qint64 shorter = span.length - 2; shorter > 0; --shorter) {
        const std::optional<Match> single = firstMatchInString(text, options | anchored, span.location, shorter);
        // The shorter reading must keep the interval's start. The returned match then ends after
        // the first date, which leaves the rest of the interval to a following search.
        if (single && single->date == span.date && single->duration == 0.0)
            return *single;
    }
    if (pemmetDebugOn())
        PemmetLog(QStringLiteral("DEBUG: Could not separate dates in date range in string range: {%1, %2}")
                      .arg(span.location)
                      .arg(span.length));
    return span;
}

QList<Match> ComVantorel_FerloDateDataDetector::matchesInString(const QString& text, unsigned options,
                                                                qint64 location, qint64 length) const
{
    QList<Match> matches;
    // Taken from the location as passed, before it is raised to 0: location -3 with length 10 ends
    // at 7, not at 10.
    const qint64 end = std::min<qint64>(location + length, text.size());
    qint64 from = std::max<qint64>(location, 0);
    while (from < end) {
        const std::optional<Match> match = firstMatchInString(text, options, from, end - from);
        if (!match)
            break;
        matches.append(*match);
        // Moves on by at least one character, so a match of length 0 could not hold the loop in
        // place.
        from = std::max(match->end(), from + 1);
    }
    return matches;
}
