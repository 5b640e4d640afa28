#pragma once

#include "platform/predicates/Expression.h"
#include "platform/predicates/KeyValueSource.h"
#include "platform/predicates/Predicate.h"

#include <QString>

#include <memory>

namespace platform {

class ComparisonPredicate;
using ComparisonPredicatePtr = std::shared_ptr<ComparisonPredicate>;

// A comparison of a left expression with a right expression by one operator
// (the platform's numbering), a modifier and string options, or by a custom
// selector dispatched through PredicateOperatorRegistry. Immutable once made,
// apart from the evaluation flag of Predicate.
//
// Evaluation (left and right are the expressions' values; a missing
// expression counts as the constant null):
// - Comparable objects (see Comparable.h) order themselves; a Comparable
//   whose plainValue() is a string is compared as that string when the
//   options ask for folding. Otherwise numbers (bool, integer, real) order
//   numerically, strings by UTF-16 code unit (after folding, see
//   StringFolding.h, when the options have case or diacritic set), dates by
//   time; other pairs are only equal or not (Value::isEqual) and have no
//   order. No order makes <, <=, >, >=, ==, BETWEEN false; != is NOT ==,
//   except that with an operand whose isComparable() is false all of these
//   and != are false.
// - MATCHES: the left string matches the right ICU regular expression as a
//   whole ([c]: case-insensitive matching; [d]: marks stripped from both).
// - LIKE: the whole left string against the right pattern, where * stands
//   for any run of characters, ? for one character and \ makes the next
//   character literal.
// - BEGINSWITH, ENDSWITH: on the folded strings; an empty right string is
//   a prefix and suffix of every string.
// - IN: left is an element of the right array (equality as ==, options
//   included), a value of the right dictionary, or a substring of the right
//   string. CONTAINS is IN with the sides swapped.
// - BETWEEN: the right side is an array of exactly two bounds [low, high];
//   true when low <= left <= high (bounds included).
// - Custom selector: the registered operator function for the selector,
//   called with (left, right). An unknown selector throws.
// - Modifier ANY/ALL: the left value is a collection (an array, a
//   Comparable whose plainValue() is an array, a dictionary's values; null
//   counts as empty); the operator is applied to each element. ANY of none
//   is false, ALL of none is true.
// A null left or right value makes the string operators false. Operands of
// the wrong kind (a number to BEGINSWITH, a non-collection to ANY, a
// BETWEEN without two bounds) throw "NSInvalidArgumentException".
//
// Text (predicateFormat): "[ANY |ALL ]<left> <op>[<options>] <right>",
// with the operators <, <=, >, >=, ==, !=, MATCHES, LIKE, BEGINSWITH,
// ENDSWITH, IN, CONTAINS, BETWEEN, options as "[cdn]" letters (case,
// diacritic, normalized, in that order), and a custom selector written in
// the operator's place: `dateModified ferloIsInTheLast: 3600`. The sides
// are written by Expression::format().
//
// Archived as "NSComparisonPredicate" with the keys "leftExpression",
// "rightExpression", "operatorType", "modifier", "options" and
// "customSelector" (only for type 11). Decoding refuses an operator type
// outside the numbering, a modifier above 2, unknown option bits, a custom
// selector with type 11 that is missing, malformed or refused by the
// PredicateSelectorCheck in force, and a selector with another type.
class ComparisonPredicate final : public Predicate {
public:
    // The platform's numbering of operator types.
    enum OperatorType : qint64 {
        LessThan = 0,
        LessThanOrEqualTo = 1,
        GreaterThan = 2,
        GreaterThanOrEqualTo = 3,
        EqualTo = 4,
        NotEqualTo = 5,
        Matches = 6,
        Like = 7,
        BeginsWith = 8,
        EndsWith = 9,
        In = 10,
        CustomSelector = 11,
        Contains = 99,
        Between = 100,
    };
    // The platform's comparison modifiers.
    enum Modifier : qint64 {
        Direct = 0,
        All = 1,
        Any = 2,
    };
    // Option bits.
    enum Option : unsigned {
        CaseInsensitive = 1,
        DiacriticInsensitive = 2,
        Normalized = 4, // the strings are already folded: compared as they stand
    };
    static constexpr unsigned knownOptions = CaseInsensitive | DiacriticInsensitive | Normalized;
    static constexpr qsizetype maxSelectorLength = 256;

    static QString archivedClassName() { return QStringLiteral("NSComparisonPredicate"); }

    // `node` as a comparison; null when it is none (or null).
    static const ComparisonPredicate* cast(const Predicate* node)
    {
        return node && node->predicateKind() == Kind::comparison ? static_cast<const ComparisonPredicate*>(node)
                                                                 : nullptr;
    }
    Kind predicateKind() const override { return Kind::comparison; }

    // A comparison of any type but CustomSelector (which needs a selector:
    // use the other maker). Null when `type` is not one of the OperatorType
    // values or is CustomSelector, `modifier` is not a Modifier, or
    // `options` has unknown bits.
    static ComparisonPredicatePtr make(ExpressionPtr left, ExpressionPtr right, Modifier modifier,
                                       OperatorType type, unsigned options);
    // A custom-selector comparison (type 11, no options); null for a
    // selector that is not well formed or a modifier that is not a Modifier.
    static ComparisonPredicatePtr makeWithCustomSelector(ExpressionPtr left, ExpressionPtr right,
                                                         const QString& selector, Modifier modifier = Direct);

    static bool isValidOperatorType(qint64 type);
    // A selector name: letters, digits, '_' and ':', not starting with a digit or ':'.
    static bool isWellFormedSelector(const QString& selector);

    // Empty; for decoding.
    ComparisonPredicate();
    ~ComparisonPredicate() override;

    // May be null (a comparison without that side evaluates it as null).
    const ExpressionPtr& leftExpression() const { return left_; }
    const ExpressionPtr& rightExpression() const { return right_; }
    OperatorType predicateOperatorType() const { return type_; }
    Modifier comparisonPredicateModifier() const { return modifier_; }
    unsigned options() const { return options_; }
    // The custom selector ("ferloIsInTheLast:"); empty unless the type is CustomSelector.
    const QString& customSelector() const { return selector_; }

    QString predicateFormat() const override;

    // evaluateWithObject(object), handing back in *leftValue what the left
    // side read of the object, for a caller that works with that value next
    // and need not read it again. Throws as evaluateWithObject.
    bool evaluateReadingLeftValue(const Value& object, Value* leftValue) const;
    // The same for an object that answers key paths itself, as `source`:
    // boxed as a Value only when a side of the comparison needs the object
    // (a left side that is no key path, a right side that is the object
    // itself), since rules read the items' attributes once per item and
    // condition. Key paths on both sides are read from `source`, left first.
    bool evaluateReadingLeftValue(const ObjectPtr& object, KeyValueSource& source, Value* leftValue) const;

    // The comparison of two values read already, by the modifier and
    // operator, for a caller that read the sides itself; the evaluation flag
    // is the caller's to check. Throws as evaluateWithObject.
    bool evaluateWithValues(const Value& left, const Value& right) const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // Immutable: a copy is a new object with the same expressions and flag.
    ObjectPtr copy() const override;
    // A copy over deep copies of the expressions.
    ObjectPtr deepCopy() const override;
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

protected:
    bool evaluate(const Value& object) const override;

private:
    struct MatchCache;

    ComparisonPredicate(const ComparisonPredicate& other);
    bool evaluateWithLeftValue(const Value& left, const Value& object) const;
    bool evaluateElement(const Value& left, const Value& right) const;
    bool stringOperands(const Value& left, const Value& right, QString* leftText, QString* rightText) const;
    bool isIn(const Value& element, const Value& collection) const;
    bool isBetween(const Value& value, const Value& bounds) const;
    bool matches(const QString& text, const QString& pattern) const;
    bool sendCustomSelector(const Value& left, const Value& right) const;
    QString operatorFormat() const;

    ExpressionPtr left_;
    ExpressionPtr right_;
    OperatorType type_ = EqualTo;
    Modifier modifier_ = Direct;
    unsigned options_ = 0;
    QString selector_;
    // The compiled pattern of the latest MATCHES (not copied, not compared).
    std::unique_ptr<MatchCache> matchCache_;
};

} // namespace platform
