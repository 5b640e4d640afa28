#pragma once

#include "platform/predicates/Predicate.h"

#include <QString>

#include <memory>
#include <vector>

namespace platform {

class CompoundPredicate;
using CompoundPredicatePtr = std::shared_ptr<CompoundPredicate>;

// NOT, AND or OR over an ordered list of subpredicates. The list is fixed
// once made (subclasses add fields of their own, as a compound with a file
// target does).
//
// Evaluation: AND is true when every subpredicate is (AND of none is true)
// and stops at the first false one; OR is true when one is (OR of none is
// false) and stops at the first true one; NOT is the inverse of its first
// subpredicate (others are ignored) and throws "NSInvalidArgumentException"
// when it has none.
//
// Text (predicateFormat): subpredicates joined by " AND " or " OR ", NOT as
// "NOT " before its first subpredicate; a subpredicate that is itself a
// compound is put in parentheses. AND of none is written TRUEPREDICATE, OR
// of none FALSEPREDICATE, NOT of none "NOT ()".
//
// Archived as "NSCompoundPredicate" with the keys "compoundType" (integer)
// and "subpredicates" (a list of predicates). Decoding refuses a type above
// 2, subpredicates that are not a list of predicates, and a NOT without a
// subpredicate. Subclasses archive under their own class name and call the
// base coding first; they override copy() and deepCopy() (with the
// protected copy constructor and deepCopiedSubpredicates()) to keep their
// class, and isEqual() to compare their own fields after the base's.
class CompoundPredicate : public Predicate {
public:
    // The platform's numbering of compound types.
    enum Type : qint64 {
        Not = 0,
        And = 1,
        Or = 2,
    };

    static QString archivedClassName() { return QStringLiteral("NSCompoundPredicate"); }

    // `node` as a compound (of any subclass); null when it is none (or null).
    static const CompoundPredicate* cast(const Predicate* node)
    {
        return node && node->predicateKind() == Kind::compound ? static_cast<const CompoundPredicate*>(node) : nullptr;
    }
    Kind predicateKind() const final { return Kind::compound; }

    static CompoundPredicatePtr make(Type type, std::vector<PredicatePtr> subpredicates);
    static CompoundPredicatePtr andPredicateWithSubpredicates(std::vector<PredicatePtr> subpredicates);
    static CompoundPredicatePtr orPredicateWithSubpredicates(std::vector<PredicatePtr> subpredicates);
    static CompoundPredicatePtr notPredicateWithSubpredicate(PredicatePtr subpredicate);

    // An empty AND; for decoding and for subclasses.
    CompoundPredicate() = default;
    CompoundPredicate(Type type, std::vector<PredicatePtr> subpredicates);

    Type compoundPredicateType() const { return type_; }
    const std::vector<PredicatePtr>& subpredicates() const { return subpredicates_; }
    std::vector<PredicatePtr> subpredicateList() const override { return subpredicates_; }

    QString predicateFormat() const override;
    // Enables this node and every subpredicate below it.
    void allowEvaluation() override;

    QString className() const override { return archivedClassName(); }
    // Same class, type and equal subpredicates in order.
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // A new node of the same type over the same subpredicates.
    ObjectPtr copy() const override;
    // A new node over deep copies of the subpredicates.
    ObjectPtr deepCopy() const override;
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

protected:
    CompoundPredicate(const CompoundPredicate& other) = default;
    bool evaluate(const Value& object) const override;
    // For subclasses' deepCopy(): deep copies of the subpredicates.
    std::vector<PredicatePtr> deepCopiedSubpredicates() const;

private:
    Type type_ = And;
    std::vector<PredicatePtr> subpredicates_;
};

} // namespace platform
