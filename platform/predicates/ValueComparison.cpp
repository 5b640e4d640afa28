#include "platform/predicates/ValueComparison.h"

#include "platform/core/FerloException.h"
#include "platform/predicates/Comparable.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/InterfaceCast.h"
#include "platform/predicates/Predicate.h"
#include "platform/predicates/RegularExpression.h"
#include "platform/predicates/StringFolding.h"

#include <cmath>
#include <string>

namespace platform {

namespace {

const Comparable* comparableOf(const Value& value)
{
    if (!value.isObject())
        return nullptr;
    return interfaceOf<const Comparable>(value.toObject().get());
}

bool folds(unsigned options)
{
    return (options & (ComparisonPredicate::CaseInsensitive | ComparisonPredicate::DiacriticInsensitive))
        && !(options & ComparisonPredicate::Normalized);
}

int sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

std::optional<int> compareNumbers(const Value& left, const Value& right)
{
    if (!left.isReal() && !right.isReal()) {
        const qint64 l = left.toInteger();
        const qint64 r = right.toInteger();
        return l < r ? -1 : (l > r ? 1 : 0);
    }
    // Long double holds every 64-bit integer exactly, so 2^53 + 1 > 2^53 holds.
    const auto wide = [](const Value& v) {
        return v.isReal() ? static_cast<long double>(v.toReal()) : static_cast<long double>(v.toInteger());
    };
    const long double l = wide(left);
    const long double r = wide(right);
    if (std::isnan(l) || std::isnan(r))
        return std::nullopt;
    return l < r ? -1 : (l > r ? 1 : 0);
}

int compareStrings(const QString& left, const QString& right, unsigned options)
{
    return ValueComparison::compareTexts(left, right, options);
}

// The folded form of a view: only texts that must be folded are copied.
QString folded(QStringView text, unsigned options)
{
    return StringFolding::fold(text.toString(), options);
}

std::optional<int> comparePlain(const Value& left, const Value& right, unsigned options)
{
    if (left.isNumber() && right.isNumber())
        return compareNumbers(left, right);
    if (left.isString() && right.isString())
        return compareStrings(left.toString(), right.toString(), options);
    if (left.isDate() && right.isDate()) {
        const double l = left.toDate().timeIntervalSinceReferenceDate();
        const double r = right.toDate().timeIntervalSinceReferenceDate();
        if (std::isnan(l) || std::isnan(r))
            return std::nullopt;
        return l < r ? -1 : (l > r ? 1 : 0);
    }
    if (left.isEqual(right))
        return 0;
    return std::nullopt;
}

std::u32string codePoints(const QString& text)
{
    const QList<uint> ucs4 = text.toUcs4();
    return std::u32string(ucs4.begin(), ucs4.end());
}

// One element of a LIKE pattern: a literal character, ? or *.
struct LikeToken {
    enum Kind { Literal, One, Run } kind;
    char32_t ch = 0;
};

std::vector<LikeToken> likeTokens(const std::u32string& pattern)
{
    std::vector<LikeToken> tokens;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (c == U'\\' && i + 1 < pattern.size())
            tokens.push_back({LikeToken::Literal, pattern[++i]});
        else if (c == U'*')
            tokens.push_back({LikeToken::Run});
        else if (c == U'?')
            tokens.push_back({LikeToken::One});
        else
            tokens.push_back({LikeToken::Literal, c});
    }
    return tokens;
}

// Greedy matching that goes back only to the latest *, so it takes at most
// text × pattern steps whatever the pattern.
bool likeMatch(const std::u32string& text, const std::vector<LikeToken>& tokens)
{
    std::size_t t = 0, p = 0;
    std::size_t starToken = std::string::npos, starText = 0;
    while (t < text.size()) {
        if (p < tokens.size() && tokens[p].kind == LikeToken::Run) {
            starToken = p++;
            starText = t;
        } else if (p < tokens.size()
                   && (tokens[p].kind == LikeToken::One || tokens[p].ch == text[t])) {
            ++p;
            ++t;
        } else if (starToken != std::string::npos) {
            p = starToken + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].kind == LikeToken::Run)
        ++p;
    return p == tokens.size();
}

// MATCHES ignores marks on both sides under [d]; its case is the matcher's.
bool stripsMarks(unsigned options)
{
    return (options & ComparisonPredicate::DiacriticInsensitive) && !(options & ComparisonPredicate::Normalized);
}

QString marksStripped(const QString& text, unsigned options)
{
    return stripsMarks(options) ? StringFolding::stripMarks(text) : text;
}

} // namespace

Value ValueComparison::operand(const Value& value)
{
    const Comparable* comparable = comparableOf(value);
    return comparable ? comparable->plainValue() : value;
}

bool ValueComparison::isIncomparable(const Value& value)
{
    const Comparable* comparable = comparableOf(value);
    return comparable && !comparable->isComparable();
}

std::optional<int> ValueComparison::compare(const Value& left, const Value& right, unsigned options)
{
    const Comparable* leftComparable = comparableOf(left);
    const Comparable* rightComparable = comparableOf(right);
    if (!leftComparable && !rightComparable)
        return comparePlain(left, right, options);
    if (folds(options)) {
        const Value l = operand(left);
        const Value r = operand(right);
        if (l.isString() && r.isString())
            return compareStrings(l.toString(), r.toString(), options);
    }
    if (leftComparable)
        return leftComparable->compareTo(right);
    const std::optional<int> inverse = rightComparable->compareTo(left);
    if (!inverse)
        return std::nullopt;
    return -*inverse;
}

bool ValueComparison::isEqual(const Value& left, const Value& right, unsigned options)
{
    return compare(left, right, options) == 0;
}

int ValueComparison::compareTexts(QStringView left, QStringView right, unsigned options)
{
    if (const auto sensitivity = StringFolding::sensitivityInPlace(left, right, options))
        return sign(left.compare(right, *sensitivity));
    return sign(QString::compare(folded(left, options), folded(right, options)));
}

bool ValueComparison::beginsWith(QStringView text, QStringView prefix, unsigned options)
{
    if (const auto sensitivity = StringFolding::sensitivityInPlace(text, prefix, options))
        return text.startsWith(prefix, *sensitivity);
    return folded(text, options).startsWith(folded(prefix, options));
}

bool ValueComparison::endsWith(QStringView text, QStringView suffix, unsigned options)
{
    if (const auto sensitivity = StringFolding::sensitivityInPlace(text, suffix, options))
        return text.endsWith(suffix, *sensitivity);
    return folded(text, options).endsWith(folded(suffix, options));
}

bool ValueComparison::contains(QStringView text, QStringView part, unsigned options)
{
    if (const auto sensitivity = StringFolding::sensitivityInPlace(text, part, options))
        return text.contains(part, *sensitivity);
    return folded(text, options).contains(folded(part, options));
}

bool ValueComparison::isLike(const QString& text, const QString& pattern, unsigned options)
{
    return likeMatch(codePoints(StringFolding::fold(text, options)),
                     likeTokens(codePoints(StringFolding::fold(pattern, options))));
}

std::shared_ptr<const RegularExpression> ValueComparison::regularExpression(const QString& pattern,
                                                                           unsigned options)
{
    const bool caseless = (options & ComparisonPredicate::CaseInsensitive) && !(options & ComparisonPredicate::Normalized);
    Error error;
    auto expression = RegularExpression::compile(marksStripped(pattern, options), caseless, &error);
    if (!expression)
        throw FerloException(Predicate::invalidArgumentException, error.description);
    return expression;
}

bool ValueComparison::matches(QStringView text, const RegularExpression& expression, unsigned options)
{
    Error error;
    const bool matched = stripsMarks(options) ? expression.matchesWhole(StringFolding::stripMarks(text.toString()), &error)
                                              : expression.matchesWhole(text, &error);
    if (error.isSet())
        throw FerloException(Predicate::invalidArgumentException, error.description);
    return matched;
}

bool ValueComparison::matches(const QString& text, const QString& pattern, unsigned options)
{
    return matches(text, *regularExpression(pattern, options), options);
}

} // namespace platform
