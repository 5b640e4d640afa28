#pragma once

#include "platform/predicates/CompoundPredicate.h"

#include <QString>

#include <memory>
#include <vector>

class ComVantorel_FerloCompoundPredicate;
using ComVantorel_FerloCompoundPredicatePtr = std::shared_ptr<ComVantorel_FerloCompoundPredicate>;

// A compound condition (NOT, AND, OR) that also names which files its parts
// are tested on. A rule's combined condition is one of these, and so are the
// groups the rule editor nests.
//
// Targets:
//   0 file          the file itself (plain compound behaviour)
//   1 anySubfile    every file and folder below the file, at any level: one must match
//   2 allSubfiles   every file and folder below the file, at any level: all must match
//   3 parent        the folder that holds the file
//   4 anySibling    every item directly in the file's folder, the file among them: one must match
//   5 allSiblings   the same, all must match
// How a target is evaluated is the condition protocol's business
// (ComVantorel_FerloTargetCompoundBehaviour); this class is the node itself.
//
// Text: the platform compound's text; the target does not show in it.
//
// Archived as "ComVantorel_FerloCompoundPredicate": the platform compound's
// keys plus the target under "predicateTarget" (an unsigned integer; a
// missing key reads as 0). Archives that name the class
// "FerloCompoundPredicate" decode as this class once the rule registers that
// name as an alias.
class ComVantorel_FerloCompoundPredicate final : public platform::CompoundPredicate {
public:
    enum Target : quint64 {
        file = 0,
        anySubfile = 1,
        allSubfiles = 2,
        parent = 3,
        anySibling = 4,
        allSiblings = 5,
    };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloCompoundPredicate"); }
    static inline const QString predicateTargetKey = QStringLiteral("predicateTarget");
    static constexpr bool supportsSecureCoding() { return true; }

    // Registers the class with platform::ClassRegistry (and the platform
    // predicates first). Calling it again changes nothing.
    static void registerClasses();

    // initWithType:target:subpredicates:
    static ComVantorel_FerloCompoundPredicatePtr make(Type type, quint64 target,
                                                     std::vector<platform::PredicatePtr> subpredicates);
    // The three makers of the platform compound, with target 0.
    static ComVantorel_FerloCompoundPredicatePtr andPredicateWithSubpredicates(
        std::vector<platform::PredicatePtr> subpredicates);
    static ComVantorel_FerloCompoundPredicatePtr orPredicateWithSubpredicates(
        std::vector<platform::PredicatePtr> subpredicates);
    static ComVantorel_FerloCompoundPredicatePtr notPredicateWithSubpredicate(platform::PredicatePtr subpredicate);

    // An empty AND with target 0; for decoding.
    ComVantorel_FerloCompoundPredicate() = default;
    ComVantorel_FerloCompoundPredicate(Type type, quint64 target, std::vector<platform::PredicatePtr> subpredicates);

    quint64 predicateTarget() const { return target_; }
    // Only while the node is being built (the conversion of old condition
    // trees gives a converted node its target).
    void setPredicateTarget(quint64 target) { target_ = target; }

    QString className() const override { return archivedClassName(); }
    // An equal compound (class, type, parts) with an equal target.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // The platform copies, the target carried over.
    platform::ObjectPtr copy() const override;
    platform::ObjectPtr deepCopy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    // The platform evaluation honours the target as well: a file data object
    // with a target other than 0 is tested through its sub-files, parent or
    // siblings (as the condition protocol does, without a fire time), so a
    // targeted group met inside a plain predicate (a rank filter) never
    // silently tests the file itself. Other objects get the plain compound
    // evaluation.
    bool evaluate(const platform::Value& object) const override;

private:
    ComVantorel_FerloCompoundPredicate(const ComVantorel_FerloCompoundPredicate& other) = default;

    quint64 target_ = file;
};
