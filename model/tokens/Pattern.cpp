/*
 * Matches a list of strings and tokens against a text by cutting it into segment matchers and
 * running them in turn. matchesString has generateMatchers build or reuse the matchers, then goes
 * to matchesSingleRegex when no segment is a date and to matchesWithDates otherwise. The matchers
 * keep the result of the latest try, so captured values must be assigned before another try
 * replaces it. The matchers, the options and held values they were built for, and the matched
 * range are mutable state behind const methods. Equality, copies and archives involve the elements
 * and options alone.
 */
#include "model/tokens/Pattern.h"

#include "model/tokens/MatchToken.h"
#include "model/tokens/PatternText.h"

#include "pemmet/Logging.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QStringList>

#include <unicode/locid.h>

using platform::Value;
using Token = ComVantorel_FerloMatchToken;

namespace {

// Written by encodeWithCoder and read back by initWithCoder; renaming a key would leave the values
// in existing archives unread.
const QString patternArrayKey = QStringLiteral("patternArray");
const QString optionsKey = QStringLiteral("options");

// A custom date token that doesn't autodetect is no segment of its own: it stays among the
// elements of the surrounding expression.
bool isDateSegment(const Value& element)
{
    const auto token = element.as<Token>();
    return token && token->customTokenType() == Token::customDate && token->doesAutodetect();
}

// Being noreturn, it lets callers use a pointer after their null check without a further return.
[[noreturn]] void raise(const QString& reason)
{
    throw platform::FerloException(ComVantorel_FerloTextMatcher::patternMatchException, reason);
}

// The range is half-open: from 2 to 5 gives the elements 2, 3 and 4, and equal bounds give an
// empty array.
platform::Array slice(const platform::Array& array, qsizetype from, qsizetype to)
{
    platform::Array part;
    for (qsizetype i = from; i < to; ++i)
        part.append(array.at(i));
    return part;
}

} // namespace

std::shared_ptr<ComVantorel_FerloPattern> ComVantorel_FerloPattern::patternWithArray(const platform::Array& array)
{
    auto pattern = std::make_shared<ComVantorel_FerloPattern>();
    pattern->patternArray_ = array.copy();
    return pattern;
}

// The matchers must go along with the elements: generateMatchers compares options and held values,
// not the elements, so it could otherwise keep expressions built for the old list.
void ComVantorel_FerloPattern::setPatternArray(const platform::Array& array)
{
    patternArray_ = array.copy();
    matchers_.clear();
    matchersOptions_.reset();
    matchersHeldValues_.clear();
}

bool ComVantorel_FerloPattern::hasCustomTokens() const
{
    return !Token::customTokensFromPattern(patternArray_).isEmpty();
}

namespace {

// The values held by the match tokens of `elements` and of their
// sub-patterns, in order; the expressions depend on nothing else that changes.
void collectHeldValues(const platform::Array& elements, int depth, QList<Value>& held)
{
    // The pattern's own elements are depth 0, so values are read down to depth 16. The bound also
    // ends the recursion should tokens contain one another.
    constexpr int deepestSubPattern = 16;
    if (depth > deepestSubPattern)
        return;
    for (const Value& element : elements)
        if (const auto token = element.as<Token>()) {
            // A token's value comes before those of its sub-tokens, a fixed order that lets two
            // lists be compared position by position.
            held.append(token->objectValue());
            collectHeldValues(token->subTokens(), depth + 1, held);
        }
}

} // namespace

QList<Value> ComVantorel_FerloPattern::heldValues() const
{
    // The locale's name leads the list, so a change of the default locale counts as a changed
    // value and month names are built again.
    QList<Value> held{Value(QString::fromLatin1(icu::Locale::getDefault().getName()))};
    collectHeldValues(patternArray_, 0, held);
    return held;
}

void ComVantorel_FerloPattern::generateMatchers(quint64 options) const
{
    // A custom token's expression depends on the value it holds (and month
    // names on the locale), so such patterns are built afresh whenever a
    // held value changed; a segment whose expression came out as before
    // keeps its compiled expression (compiling ICU's character properties
    // costs far more than a match).
    if (!matchers_.isEmpty() && matchersOptions_ == options && !hasCustomTokens())
        return;
    QList<Value> held = heldValues();
    if (!matchers_.isEmpty() && matchersOptions_ == options && held == matchersHeldValues_)
        return;
    // Matchers built for other options are no candidates for reuse, even with an equal expression,
    // because they were compiled for the other kind of text. The list is taken before matchers_ is
    // cleared, which would otherwise lose it.
    const MatcherList previous = matchersOptions_ == options ? matchers_ : MatcherList();
    matchers_.clear();
    matchersOptions_ = options;
    matchersHeldValues_ = std::move(held);
    const bool isContent = (options & Token::contentSearch) != 0;
    const qsizetype count = patternArray_.count();
    // Index of the latest date segment; -1 lets the first text segment start at element 0 by the
    // same lastDate + 1 as later ones.
    qsizetype lastDate = -1;
    for (qsizetype i = 0; i < count; ++i) {
        const bool isDate = isDateSegment(patternArray_.at(i));
        if (!isDate && i != count - 1)
            continue;
        // A date closes the text segment before it and isn't part of it, while a last element that
        // is no date belongs to its segment. For text, date, text this gives the slices [0, 1) and
        // [2, 3), with the date between them.
        const qsizetype end = isDate ? i : i + 1;
        // False for a date at the very start or right after another date, where no elements lie
        // between and no text segment is made.
        if (end > lastDate + 1) {
            const platform::Array elements = slice(patternArray_, lastDate + 1, end);
            // The anchors tie a segment to its neighbouring dates: \A when a date precedes it, \z
            // when one follows. Without them an expression could match somewhere inside its
            // stretch and leave unmatched text beside the date.
            QString expression = Token::patternStringFromTokens(elements, options);
            if (lastDate >= 0 && !expression.startsWith(QLatin1String("\\A")))
                expression.prepend(QLatin1String("\\A"));
            if (isDate && !expression.endsWith(QLatin1String("\\z")))
                expression.append(QLatin1String("\\z"));
            // Names are handed over decomposed; text content stands as it was
            // written, which is composed almost always.
            expression = expression.normalized(isContent ? QString::NormalizationForm_C : QString::NormalizationForm_D);
            // Date matchers take slots too, so a slot means the same position in both lists. The
            // date check is needed because a token may have stopped autodetecting since the last
            // build, turning a date slot into a text slot.
            const qsizetype slot = matchers_.size();
            const bool unchanged = slot < previous.size() && !previous.at(slot)->isDateSegment()
                && previous.at(slot)->expression() == expression;
            matchers_.append(unchanged ? previous.at(slot) : compiledMatcher(expression, isContent, elements));
        }
        if (isDate) {
            appendDateMatcher(i);
            lastDate = i;
        }
    }
}

std::shared_ptr<ComVantorel_FerloTextMatcher>
ComVantorel_FerloPattern::compiledMatcher(const QString& expression, bool isContent,
                                          const platform::Array& elements) const
{
    QString error;
    auto matcher = ComVantorel_FerloTextMatcher::regexMatcher(expression, isContent, elements, &error);
    if (!matcher) {
        PemmetLog(QStringLiteral("Error creating regex from pattern %1: %2").arg(expression, error));
        // The options and held values are already recorded, so a partly built list left here would
        // pass for a complete one on the next call. Emptied, it makes that call build again.
        matchers_.clear();
        raise(QStringLiteral("Could not create regex from pattern."));
    }
    return matcher;
}

// Adds the segment for the date token at `index`, with that token as its sole element. On failure
// it empties the list before raising, as compiledMatcher does.
void ComVantorel_FerloPattern::appendDateMatcher(qsizetype index) const
{
    auto detector = ComVantorel_FerloDateDataDetector::dateDetector();
    if (!detector) {
        PemmetLog(QStringLiteral("Error creating date detector from pattern: %1").arg(description()));
        matchers_.clear();
        raise(QStringLiteral("Could not create date detector from pattern"));
    }
    matchers_.append(ComVantorel_FerloTextMatcher::dateMatcher(std::move(detector), {patternArray_.at(index)}));
}

qsizetype ComVantorel_FerloPattern::dateSegmentCount() const
{
    return std::count_if(matchers_.begin(), matchers_.end(), [](const auto& m) { return m->isDateSegment(); });
}

// The range is reset first, so a failed or raising match doesn't leave the previous one behind.
// The occurrence is read from options_ on each call and needs no rebuilding of matchers.
bool ComVantorel_FerloPattern::matchesString(const QString& text, bool isContent) const
{
    matchedRange_.reset();
    if (patternArray_.isEmpty())
        return false;
    const qint64 occurrence = options_.value(matchOccurrenceOption).toInteger(0);
    generateMatchers(isContent ? quint64(Token::contentSearch) : quint64(0));
    if (matchers_.isEmpty())
        return false;
    if (dateSegmentCount() == 0)
        return matchesSingleRegex(text, occurrence, isContent);
    return matchesWithDates(text, occurrence, isContent);
}

// Without dates the whole pattern is one segment, so the first matcher is the only one. Occurrence
// 0 needs a single search; other occurrences need the full list of matches.
bool ComVantorel_FerloPattern::matchesSingleRegex(const QString& text, qint64 occurrence, bool isContent) const
{
    ComVantorel_FerloTextMatcher& matcher = *matchers_.first();
    if (occurrence == 0) {
        if (!matcher.matchesText(text, 0, text.size()))
            return false;
    } else {
        const QList<ComVantorel_FerloTextMatcher::Result> all = matcher.matchesInText(text);
        // Negative occurrences count from the end: with 3 matches, -1 becomes 2, while -4 becomes
        // -1 and is refused below.
        if (occurrence < 0)
            occurrence += all.size();
        if (occurrence < 0 || occurrence >= all.size())
            return false;
        // The matcher must hold the chosen match before values are assigned, since the assignment
        // and matchedRange work from its current result.
        matcher.setResult(all.at(occurrence));
    }
    matcher.assignMatchValuesFromString(text, isContent);
    matchedRange_ = matcher.matchedRange();
    return true;
}

// Slides a window of as many consecutive dates as there are date segments over the dates in the
// text, counting the windows that match. Requires at least one date segment, which matchesString
// has checked; the search for the detector relies on it.
bool ComVantorel_FerloPattern::matchesWithDates(const QString& text, qint64 occurrence, bool isContent) const
{
    const qsizetype needed = dateSegmentCount();
    const auto& detector = *std::find_if(matchers_.begin(), matchers_.end(), [](const auto& m) {
                               return m->isDateSegment();
                           })->get()->dateDetector();
    DateMatches dates;
    if (occurrence >= 0) {
        qint64 successes = 0;
        qint64 searchFrom = 0;
        for (qsizetype start = 0;; ++start) {
            // Dates are detected only as far as the window needs: with two date segments, start 1
            // needs three dates. Once no further date is found, no later window can be filled
            // either.
            while (dates.size() < start + needed) {
                const auto found = detector.firstMatchInString(text, ComVantorel_FerloDateDataDetector::none,
                                                               searchFrom, text.size() - searchFrom);
                if (!found)
                    return false;
                dates.append(*found);
                searchFrom = found->end();
            }
            // The count rises only for windows that match: for occurrence 1 the first success
            // compares 0 and goes on, the second compares 1 and stops.
            if (matchesTextUsingDateMatches(text, dates, start) && successes++ == occurrence)
                break;
        }
    } else {
        dates = detector.matchesInString(text, ComVantorel_FerloDateDataDetector::none, 0, text.size());
        qint64 successes = 0;
        // The last full window: 5 dates and 2 date segments start at 3. With fewer dates than
        // segments it is negative, so the loop doesn't run and the match fails.
        qsizetype start = dates.size() - needed;
        for (; start >= 0; --start)
            if (matchesTextUsingDateMatches(text, dates, start) && --successes == occurrence)
                break;
        if (start < 0)
            return false;
    }
    // The search stopped at the window that matched, so the matchers still hold its results.
    assignAll(text, isContent);
    return true;
}

// Tries the segments in order, giving the date segments the dates from `start` on. Each matcher
// tried keeps its result, so after a failure some hold results of the abandoned window.
bool ComVantorel_FerloPattern::matchesTextUsingDateMatches(const QString& text, const DateMatches& dates,
                                                           qsizetype start) const
{
    qint64 position = 0;
    qsizetype next = start;
    bool previousWasDate = false;
    for (qsizetype index = 0; index < matchers_.size(); ++index) {
        const auto& matcher = matchers_.at(index);
        if (matcher->isDateSegment()) {
            if (next >= dates.size())
                return false;
            const auto& date = dates.at(next);
            // Adjacent date segments have no text segment between them to check the gap, so the
            // dates must touch: one ending at 20 needs the next to begin at 20.
            if (previousWasDate && dates.at(next - 1).end() != date.location)
                return false;
            matcher->setResult(ComVantorel_FerloTextMatcher::Result::ofDate(date));
            if (!matcher->matchesText(text, date.location, date.length))
                return false;
            position = date.end();
            ++next;
            previousWasDate = true;
            continue;
        }
        // A text segment reaches to the date its following date segment takes;
        // the last one reaches to the end of the text, whatever dates lie there.
        const bool dateFollows = index + 1 < matchers_.size();
        // With a date at 2 to 10 in a text of 12 characters, the segment before it gets 0 to 2 and
        // the one after it 10 to 12.
        const qint64 end = dateFollows && next < dates.size() ? dates.at(next).location : text.size();
        if (end < position || !matcher->matchesText(text, position, end - position))
            return false;
        previousWasDate = false;
    }
    return true;
}

// Must follow a successful matchesTextUsingDateMatches directly. The matched range becomes the
// union of the segments' ranges, dates included.
void ComVantorel_FerloPattern::assignAll(const QString& text, bool isContent) const
{
    std::optional<Range> range;
    for (const auto& matcher : matchers_) {
        matcher->assignMatchValuesFromString(text, isContent);
        range = ferlopattern::unitedRange(range, matcher->matchedRange());
    }
    matchedRange_ = range;
}

QString ComVantorel_FerloPattern::ferloSearchText() const
{
    QStringList parts;
    for (const Value& element : patternArray_) {
        if (const auto token = element.as<ComVantorel_FerloFormatToken>())
            parts.append(token->ferloSearchText());
        else
            parts.append(element.isString() ? element.toString() : element.description());
    }
    return parts.join(QLatin1Char(' '));
}

// Match state such as the matched range doesn't count, so matching a pattern doesn't change what
// it equals.
bool ComVantorel_FerloPattern::isEqual(const platform::Object& other) const
{
    if (this == &other)
        return true;
    const auto* pattern = dynamic_cast<const ComVantorel_FerloPattern*>(&other);
    return pattern && patternArray_.isEqual(pattern->patternArray_) && options_.isEqual(pattern->options_);
}

std::size_t ComVantorel_FerloPattern::hash() const
{
    // Combines the same two members that isEqual compares; a member added to one must be added to
    // the other.
    return Value(patternArray_).hash() ^ Value(options_).hash();
}

QString ComVantorel_FerloPattern::description() const
{
    QStringList parts;
    for (const Value& element : patternArray_)
        parts.append(element.description());
    return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QStringLiteral("),") + Value(options_).description();
}

// The copy starts without matchers or a matched range and builds its own matchers on its first
// match.
platform::ObjectPtr ComVantorel_FerloPattern::copy() const
{
    auto pattern = patternWithArray(patternArray_);
    pattern->options_ = options_.copy();
    return pattern;
}

platform::ObjectPtr ComVantorel_FerloPattern::deepCopy() const
{
    auto pattern = patternWithArray(patternArray_.deepCopy());
    pattern->options_ = options_.deepCopy();
    return pattern;
}

void ComVantorel_FerloPattern::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(patternArrayKey, patternArray_);
    coder.encodeObject(optionsKey, options_);
}

bool ComVantorel_FerloPattern::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Tokens may be decoded here, but the element types are still checked one by one below.
    const Value array = coder.decodeObjectOfClasses(patternArrayKey, {ComVantorel_FerloFormatToken::archivedClassName()});
    const Value options = coder.decodeObject(optionsKey);
    if (coder.hasFailed())
        return false;
    const auto refuse = [&](const QString& why) {
        coder.failWithError(platform::Error{QString::fromLatin1(platform::keyedarchive::errorDomain),
                                            platform::keyedarchive::errorCodeCorrupt, why});
        return false;
    };
    if (!array.isNull() && !array.isArray())
        return refuse(QStringLiteral("A pattern's elements must be a list."));
    for (const Value& element : array.toArray())
        if (!element.isString() && !element.as<ComVantorel_FerloFormatToken>())
            return refuse(QStringLiteral("A pattern holds an element that is neither text nor a token."));
    if (!options.isNull() && !options.isDictionary())
        return refuse(QStringLiteral("A pattern's options must be a dictionary."));
    // Reached only after all checks, so a refused archive leaves the pattern's elements and
    // options as they were. Going through setPatternArray also drops matchers built for earlier
    // elements.
    setPatternArray(array.toArray());
    options_ = options.isDictionary() ? options.toDictionary() : platform::Dictionary();
    return true;
}
