#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <memory>
#include <optional>

namespace platform {

class RegularExpression;

// The comparisons of ComparisonPredicate, for the custom operators that want
// the same answers: order and equality of two values under the string
// options, and the string operators. See ComparisonPredicate.h for the rules.
class ValueComparison {
public:
    // The plain value a Comparable object stands for (its plainValue()), or
    // the value itself.
    static Value operand(const Value& value);

    // True for a Comparable that answers isComparable() false: no
    // comparison (<, <=, >, >=, ==, !=, BETWEEN) with it holds.
    static bool isIncomparable(const Value& value);

    // -1, 0 or 1 for left against right, or nullopt when they have no order.
    // Equal values of kinds without an order (arrays, data, null with null)
    // answer 0.
    static std::optional<int> compare(const Value& left, const Value& right, unsigned options);
    // compare() == 0.
    static bool isEqual(const Value& left, const Value& right, unsigned options);

    // -1, 0 or 1 for two strings under the options: the order compare()
    // gives them, as plain strings or in wrappers.
    static int compareTexts(QStringView left, QStringView right, unsigned options);

    // On strings; the options fold both sides (StringFolding).
    static bool beginsWith(QStringView text, QStringView prefix, unsigned options);
    static bool endsWith(QStringView text, QStringView suffix, unsigned options);
    static bool contains(QStringView text, QStringView part, unsigned options);
    // The whole text against `pattern`: * any run, ? one character, \ quotes the next.
    static bool isLike(const QString& text, const QString& pattern, unsigned options);
    // The whole text against the ICU regular expression `pattern`. Throws
    // "NSInvalidArgumentException" for a pattern ICU refuses and for a match
    // that exceeds the matcher's time limit (a pattern built to backtrack
    // without end).
    static bool matches(const QString& text, const QString& pattern, unsigned options);
    // The same in two steps, for a caller that matches one pattern often:
    // the compiled pattern for `options` (throws as above), then the match.
    static std::shared_ptr<const RegularExpression> regularExpression(const QString& pattern, unsigned options);
    static bool matches(QStringView text, const RegularExpression& expression, unsigned options);
};

} // namespace platform
