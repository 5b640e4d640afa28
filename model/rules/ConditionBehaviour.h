#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/predicates/Predicate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <memory>

class ComVantorel_FerloFileData;
class ComVantorel_FerloOperator;
class ComVantorel_FerloRuleMatchRecord;

using ComVantorel_FerloTokenList = QList<platform::ObjectPtr>;

// What every node of a condition tree answers besides the platform
// predicate's own evaluation: its attribute, operator and value for the
// rule editor, the custom tokens it captures or refers to, how deep below a
// file it looks, its evaluation against a file with a predicted fire time,
// a polling flag and a match record, and its search text.
//
// One behaviour object serves every node of one kind: this class answers
// for plain predicates (the defaults below), ComVantorel_FerloComparisonBehaviour
// for comparisons, the compound behaviour for compounds. Callers never pick
// one: the ferlo... functions of PredicateExtensions.h dispatch by the
// node's class. Behaviours hold no state; a node's side data lives in its
// ComVantorel_FerloConditionSideData.
//
// Evaluation outputs: the fire time is written only when a place is given
// (seconds since the reference date; never = pemmetMaxTimeInterval); the
// polling flag is only ever raised, and only when a place is given; the
// record may be none. Attribute reads and operators throw
// platform::FerloException; it reaches the caller unless the node has a
// delegate that turns it into the record's error text (comparisons).
class ComVantorel_FerloConditionBehaviour {
public:
    // How many folder levels below a file a condition needs: all of them.
    static constexpr quint64 allLevels = std::numeric_limits<quint64>::max();
    // Gets a node and its depth in the tree (0 at the top); answers its
    // replacement, or null to drop it.
    using ConversionBlock = std::function<platform::PredicatePtr(const platform::PredicatePtr& node, quint64 depth)>;
    using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;
    using RecordPtr = std::shared_ptr<ComVantorel_FerloRuleMatchRecord>;

    virtual ~ComVantorel_FerloConditionBehaviour() = default;

    // The behaviour of plain predicates (TRUEPREDICATE, ...).
    static const ComVantorel_FerloConditionBehaviour& plain();

    // The rule editor can show the node as rows. Default false.
    virtual bool ferloIsConfigurable(const platform::Predicate& node) const;
    // The key the node tests (a key path string of the file data, or a
    // predicate proxy token object); null when none. Default null.
    virtual platform::Value ferloAttribute(const platform::Predicate& node) const;
    // A new operator object; null when none. Default null.
    virtual std::shared_ptr<ComVantorel_FerloOperator> ferloOperator(const platform::Predicate& node) const;
    // What the node compares with; null when none. Default null.
    virtual platform::Value ferloValue(const platform::Predicate& node) const;
    virtual bool ferloHasPatternValue(const platform::Predicate& node) const;

    // Custom tokens (Default: none). Definitions form a counted set: a root
    // token appears once per definition.
    virtual ComVantorel_FerloTokenList ferloAllTokens(const platform::Predicate& node) const;
    virtual ComVantorel_FerloTokenList ferloCustomMatchTokens(const platform::Predicate& node) const;
    virtual ComVantorel_FerloTokenList ferloCaptureTokens(const platform::Predicate& node) const;
    virtual ComVantorel_FerloTokenList ferloCustomTokenDefinitions(const platform::Predicate& node) const;
    virtual ComVantorel_FerloTokenList ferloReferencedCustomMatchTokens(const platform::Predicate& node) const;
    virtual ComVantorel_FerloTokenList ferloReferencingTokens(const platform::Predicate& node) const;

    // 0 none, allLevels for all. Default 0.
    virtual quint64 ferloMaxDirectoryDepth(const platform::Predicate& node) const;
    // Evaluated even when a compound has already decided. Default false.
    virtual bool ferloAlwaysEvaluate(const platform::Predicate& node) const;
    // Default: the attribute is "dateAdded".
    virtual bool ferloUsesDateAdded(const platform::Predicate& node) const;
    // Keys whose earlier values are kept for did-change conditions. Default:
    // the attribute (a proxy token's identifier) when the operator's selector
    // is ferloDidChange:, else none.
    virtual QStringList ferloMonitoredAttributes(const platform::Predicate& node) const;

    // A copy that shares nothing with the node. Default: a plain copy.
    virtual platform::PredicatePtr pemmetDeepCopy(const platform::PredicatePtr& node) const;
    // Builds the node's side data before evaluations. Default: nothing.
    virtual void ferloPrecache(const platform::PredicatePtr& node) const;

    // Default: the fire time (when asked) is never; with a delegate the node
    // reports a record of its own (no rule, the file, result, evaluated) to
    // it. The given record and the polling flag are left untouched.
    virtual bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const FilePtr& file,
                                         double* predictedFireTime, bool* shouldPoll, const RecordPtr& record) const;
    // The platform predicate's evaluation of the file, with the node as the
    // file's "Current Predicate" for that time.
    virtual bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const FilePtr& file) const;

    // Default: nothing.
    virtual void ferloReset(const platform::Predicate& node) const;
    virtual void ferloResetMatchState(const platform::Predicate& node) const;
    // What the rule search matches. Default "".
    virtual QString ferloSearchText(const platform::Predicate& node) const;

    // Default: the block's answer for the node, or the node without a block.
    virtual platform::PredicatePtr _ferloDoConversionWithDepth(const platform::PredicatePtr& node, quint64 depth,
                                                               const ConversionBlock& block) const;
    // Default: _ferloDoConversionWithDepth at depth 0.
    virtual platform::PredicatePtr ferloConvertUsingBlock(const platform::PredicatePtr& node,
                                                          const ConversionBlock& block) const;
};
