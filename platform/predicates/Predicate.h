#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class Predicate;
using PredicatePtr = std::shared_ptr<Predicate>;

// The base of the platform's predicate objects (ComparisonPredicate,
// CompoundPredicate, ValuePredicate): a test of one object that also gives a
// canonical text of itself and archives with keyed coding.
//
// Securely decoded predicates start disabled: evaluating one throws until
// allowEvaluation() is called on it (a compound enables its whole tree).
// Predicates made in code are enabled. Copies keep the flag.
//
// Evaluation errors are thrown as platform::FerloException:
// - "NSInternalInconsistencyException" for a predicate whose evaluation is
//   not allowed;
// - "NSInvalidArgumentException" for operands an operator cannot work on
//   (a number given to BEGINSWITH, a bad regular expression, an unknown
//   custom selector, ...);
// plus whatever a KeyValueSource or a custom operator throws.
// Evaluation of one tree is for one thread at a time.
class Predicate : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("NSPredicate"); }
    static inline const QString evaluationNotAllowedException = QStringLiteral("NSInternalInconsistencyException");
    static inline const QString invalidArgumentException = QStringLiteral("NSInvalidArgumentException");

    // The result for `object` (usually a KeyValueSource or a dictionary).
    // Throws when evaluation is not allowed (see above).
    bool evaluateWithObject(const Value& object) const;

    // The canonical text of the predicate (see each class). Enters
    // signatures and cache keys: frozen by golden tests.
    virtual QString predicateFormat() const = 0;
    QString description() const override { return predicateFormat(); }

    // Enables evaluation of this predicate; compounds enable their subpredicates too.
    virtual void allowEvaluation();
    bool isEvaluationAllowed() const { return evaluationAllowed_.load(std::memory_order_relaxed); }

    // The kind of node, for code that walks trees often: telling a
    // comparison from a compound by it costs no run-time type cast.
    // ComparisonPredicate answers comparison and CompoundPredicate (with
    // every subclass) compound; no other class may answer either.
    enum class Kind { comparison, compound, other };
    virtual Kind predicateKind() const { return Kind::other; }

    // The direct subpredicates (only compounds have any).
    virtual std::vector<PredicatePtr> subpredicateList() const { return {}; }

    // Visits this predicate, then every subpredicate depth first in order
    // (the inside of NOT nodes included), until the block sets *stop.
    using SubpredicateBlock = std::function<void(Predicate& predicate, bool* stop)>;
    using ConstSubpredicateBlock = std::function<void(const Predicate& predicate, bool* stop)>;
    void pemmetEnumerateSubpredicatesUsingBlock(const SubpredicateBlock& block);
    void pemmetEnumerateSubpredicatesUsingBlock(const ConstSubpredicateBlock& block) const;

    // Side data a higher layer keeps on a node (a delegate, caches, a rank
    // filter): never archived, copied or compared. One attachment per node;
    // setting it replaces the earlier one. Like evaluation, for one thread
    // at a time.
    class Attachment {
    public:
        virtual ~Attachment() = default;
    };
    Attachment* attachment() const { return attachment_.get(); }
    void setAttachment(std::shared_ptr<Attachment> attachment) const { attachment_ = std::move(attachment); }

    QString className() const override { return archivedClassName(); }
    // A predicate read from an archive is left disabled (subclasses call this).
    bool initWithCoder(KeyedUnarchiver& coder) override;

protected:
    Predicate() = default;
    Predicate(const Predicate& other);
    Predicate& operator=(const Predicate&) = delete;

    // The evaluation proper; called only when evaluation is allowed.
    virtual bool evaluate(const Value& object) const = 0;

private:
    bool enumerate(const SubpredicateBlock& block);
    bool enumerate(const ConstSubpredicateBlock& block) const;

    std::atomic<bool> evaluationAllowed_ = true;
    mutable std::shared_ptr<Attachment> attachment_;
};

} // namespace platform
