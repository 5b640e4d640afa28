#pragma once

#include "model/rules/ConditionBehaviour.h"

#include "platform/core/Error.h"
#include "platform/predicates/Predicate.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class ComVantorel_FerloOperator;
class ComVantorel_FerloPredicateDelegate;

// The condition protocol: the operations every node of a rule's condition
// tree answers (see ComVantorel_FerloConditionBehaviour for their meaning),
// as free functions over the platform predicates. Each dispatches to the
// behaviour of the node's class: comparisons, compounds (NOT, AND, OR and
// the rule's compound with a file target), or the plain defaults.

// ------------------------------------------------------------ class operations

// The key paths that name a calendar period rather than a file attribute
// when they stand on the value side of a comparison: "today", "thisWeek",
// "thisMonth", "thisQuarter", "thisYear".
const QStringList& nonFieldKeyPaths();
bool ferloIsPeriodKeyPath(const QString& keyPath);

// The classes a rule's conditions may be decoded as, in this order: the
// platform predicate, the platform list, match patterns, match tokens, OSA
// scripts, time recurrences, shell scripts, measurements, units, file aliases
// and format tokens (subclasses of these decode as well). Made once.
const QStringList& ferloAllowedArchiveClasses();

// Keyed-archive bytes whose root is a condition or a list of conditions,
// decoded against ferloAllowedArchiveClasses with only the rule vocabulary's
// selectors accepted (PemmetIsSecureSelector): a comparison with any other
// selector fails the whole decode. Null with *error on failure. Decoded
// conditions stay disabled until ferloEnableDecodedCondition.
//
// Code that decodes conditions inside a larger archive (a rule set) puts the
// same check in force for its decode:
//     platform::PredicateSelectorCheck::Scope scope(&PemmetIsSecureSelector);
platform::Value ferloUnarchiveConditions(const QByteArray& data, platform::Error* error = nullptr);

// Enables evaluation of a decoded condition tree, node by node: every
// comparison whose custom selector PemmetIsSecureSelector refuses stays
// disabled (and raises when evaluated), with the log line "Insecure selector
// found in rule <rule> predicate: <condition>". False when any node stayed
// disabled.
bool ferloEnableDecodedCondition(const platform::PredicatePtr& condition, const QString& ruleName);

// A new leaf condition: `attribute` (a key-path string, a format token,
// which stands as its predicate token, or an expression) compared with
// `value` (an expression, or any value as a constant) by `op`. A custom
// operator (type 11) sends its selector; any other type compares case- and
// diacritic-insensitively with the operator's modifier. A negated operator
// gives a NOT over the comparison; the wildcard flag plays no part. Null
// with *error for an operator type the platform does not have or a custom
// operator without a selector.
platform::PredicatePtr ferloPredicateWithAttribute(const platform::Value& attribute,
                                                   const ComVantorel_FerloOperator& op,
                                                   const platform::Value& value, platform::Error* error = nullptr);

// The behaviour that answers for `node`.
const ComVantorel_FerloConditionBehaviour& ferloBehaviourForNode(const platform::Predicate& node);

// ------------------------------------------------------------ side data

std::shared_ptr<ComVantorel_FerloPredicateDelegate> ferloDelegate(const platform::Predicate& node);
void setFerloDelegate(const platform::Predicate& node, const std::weak_ptr<ComVantorel_FerloPredicateDelegate>& delegate);
// The custom tokens cached by ferloPrecache; empty before.
ComVantorel_FerloTokenList ferloCachedCustomAttributes(const platform::Predicate& node);
// The siblings filter of a ranking comparison; null when every sibling counts.
platform::PredicatePtr ferloRankFilterPredicate(const platform::Predicate& node);
void setFerloRankFilterPredicate(const platform::Predicate& node, platform::PredicatePtr filter);

// ------------------------------------------------------------ instance operations

bool ferloIsConfigurable(const platform::Predicate& node);
platform::Value ferloAttribute(const platform::Predicate& node);
std::shared_ptr<ComVantorel_FerloOperator> ferloOperator(const platform::Predicate& node);
platform::Value ferloValue(const platform::Predicate& node);
bool ferloHasPatternValue(const platform::Predicate& node);
ComVantorel_FerloTokenList ferloAllTokens(const platform::Predicate& node);
ComVantorel_FerloTokenList ferloCustomMatchTokens(const platform::Predicate& node);
ComVantorel_FerloTokenList ferloCaptureTokens(const platform::Predicate& node);
ComVantorel_FerloTokenList ferloCustomTokenDefinitions(const platform::Predicate& node);
ComVantorel_FerloTokenList ferloReferencedCustomMatchTokens(const platform::Predicate& node);
ComVantorel_FerloTokenList ferloReferencingTokens(const platform::Predicate& node);
quint64 ferloMaxDirectoryDepth(const platform::Predicate& node);
bool ferloAlwaysEvaluate(const platform::Predicate& node);
bool ferloUsesDateAdded(const platform::Predicate& node);
QStringList ferloMonitoredAttributes(const platform::Predicate& node);
// The node's operator sends ferloIsInTheTop: (it ranks the file among its siblings).
bool ferloDoesComputeRank(const platform::Predicate& node);
platform::PredicatePtr pemmetDeepCopy(const platform::PredicatePtr& node);
void ferloPrecache(const platform::PredicatePtr& node);

// A missing node (an empty slot) matches nothing and predicts never.
bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const ComVantorel_FerloConditionBehaviour::FilePtr& file,
                             double* predictedFireTime, bool* shouldPoll,
                             const ComVantorel_FerloConditionBehaviour::RecordPtr& record);
// The same without a match record.
bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const ComVantorel_FerloConditionBehaviour::FilePtr& file,
                             double* predictedFireTime, bool* shouldPoll);
bool ferloEvaluateWithObject(const platform::PredicatePtr& node, const ComVantorel_FerloConditionBehaviour::FilePtr& file);

void ferloReset(const platform::Predicate& node);
void ferloResetMatchState(const platform::Predicate& node);
QString ferloSearchText(const platform::Predicate& node);
platform::PredicatePtr _ferloDoConversionWithDepth(const platform::PredicatePtr& node, quint64 depth,
                                                   const ComVantorel_FerloConditionBehaviour::ConversionBlock& block);
platform::PredicatePtr ferloConvertUsingBlock(const platform::PredicatePtr& node,
                                              const ComVantorel_FerloConditionBehaviour::ConversionBlock& block);
