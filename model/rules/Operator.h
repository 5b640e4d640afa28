#pragma once

#include "platform/core/Object.h"

#include <QString>

#include <cstdint>

// The operator of one condition as the rule vocabulary and the rule editor
// see it: a comparison type of the platform predicates with its modifier, or
// (type 11) a custom selector sent to the attribute's value, plus whether the
// condition is the negation of the comparison and the vocabulary's wildcard
// flag, which only tells operators apart.
//
// Operators are values: they are compared and hashed, never archived (a
// condition keeps its operator inside the platform predicate). A new
// operator has every field zero or empty.
class ComVantorel_FerloOperator final : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloOperator"); }

    // The platform's operator types.
    enum Type : std::uint64_t {
        lessThan = 0,
        lessThanOrEqualTo = 1,
        greaterThan = 2,
        greaterThanOrEqualTo = 3,
        equalTo = 4,
        notEqualTo = 5,
        matches = 6,
        like = 7,
        beginsWith = 8,
        endsWith = 9,
        in = 10,
        customSelector = 11,
        contains = 99,
        between = 100,
    };
    // The platform's comparison modifiers.
    enum Modifier : std::uint64_t { direct = 0, all = 1, any = 2 };

    ComVantorel_FerloOperator() = default;
    ComVantorel_FerloOperator(std::uint64_t operatorType, std::uint64_t modifier, const QString& selector = QString(),
                              bool negated = false, bool wildcarded = false);

    std::uint64_t modifier() const { return modifier_; }
    void setModifier(std::uint64_t modifier) { modifier_ = modifier; }
    std::uint64_t operatorType() const { return operatorType_; }
    void setOperatorType(std::uint64_t type) { operatorType_ = type; }
    // The selector's name ("ferloIsInTheLast:"); used only with type 11.
    const QString& operatorSelector() const { return operatorSelector_; }
    void setOperatorSelector(const QString& selector) { operatorSelector_ = selector; }
    bool isNegated() const { return negated_; }
    void setNegated(bool negated) { negated_ = negated; }
    bool isWildcarded() const { return wildcarded_; }
    void setWildcarded(bool wildcarded) { wildcarded_ = wildcarded; }

    QString className() const override { return archivedClassName(); }
    // Equal when the other object is an operator with the same type,
    // selector, negation, modifier and wildcard flag.
    bool isEqual(const platform::Object& other) const override;
    bool operator==(const ComVantorel_FerloOperator& other) const;
    // type * 34567 + rotl(modifier * 147, 7) + rotl(hash(selector), 15),
    // rotated once more by 7 when negated and once more when wildcarded.
    std::size_t hash() const override;
    // "Operator - Operator Type: 11  Operator Selector: ferloIsInTheLast: Negated: 0 Wildcarded: 0"
    QString description() const override;
    platform::ObjectPtr copy() const override;

private:
    std::uint64_t modifier_ = 0;
    std::uint64_t operatorType_ = 0;
    QString operatorSelector_;
    bool negated_ = false;
    bool wildcarded_ = false;
};
