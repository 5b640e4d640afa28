#pragma once

#include "model/files/RankToken.h"

#include <QString>

#include <memory>

class ComVantorel_FerloFileData;

// What the sibling ranking needs of a condition: the condition being
// evaluated (the execution context's "Current Predicate", which ranks a file
// among its siblings) and the rank filter it carries (the other conditions of
// its AND group, which choose the siblings that take part). The condition
// classes implement it; they derive from platform::Object as well, so that
// the current condition travels in the context as a platform::Value.
class ComVantorel_FerloRankPredicate {
public:
    virtual ~ComVantorel_FerloRankPredicate() = default;

    // Builds the side data the condition needs before it is evaluated (its
    // rank filter among them).
    virtual void ferloPrecache() = 0;
    // The siblings filter of a ranking condition; none when every sibling counts.
    virtual std::shared_ptr<ComVantorel_FerloRankPredicate> ferloRankFilterPredicate() const = 0;
    // The custom match tokens of the condition, with the values they captured
    // for the file being evaluated.
    virtual ComVantorel_FerloRankTokenList ferloCustomMatchTokens() const = 0;

    // The canonical text of the condition (it enters cache keys).
    virtual QString predicateFormat() const = 0;
    // A copy that shares no state with this condition.
    virtual std::shared_ptr<ComVantorel_FerloRankPredicate> pemmetDeepCopy() const = 0;
    // One new source token per distinct custom-token name among this
    // condition's match tokens, which from now on take their values from
    // them (the match token class's newSourceTokensFromPattern).
    virtual ComVantorel_FerloRankTokenList ferloNewSourceTokens() = 0;

    // Forget what the last evaluation left behind.
    virtual void ferloReset() = 0;
    virtual void ferloResetMatchState() = 0;
    // Whether `file` satisfies the condition. Attribute reads may raise
    // platform::FerloException.
    virtual bool ferloEvaluateWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file) = 0;
};
