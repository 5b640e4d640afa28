#pragma once

#include "platform/core/Value.h"
#include "platform/predicates/Predicate.h"

#include <memory>

class ComVantorel_FerloFileData;

// Makes a condition the file's "Current Predicate" (in its execution
// context) while it is evaluated, for the operators that need to know which
// condition asks (the sibling ranking reads its rank filter from it). The
// value that was there before is put back afterwards, also when the
// evaluation throws, so that a condition evaluated in the middle of another
// one (a rank filter on a sibling that shares the context) does not remove
// the outer one. A file without a context is left alone.
class ComVantorel_FerloCurrentPredicateScope {
public:
    ComVantorel_FerloCurrentPredicateScope(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                           const platform::PredicatePtr& node);
    ~ComVantorel_FerloCurrentPredicateScope();
    ComVantorel_FerloCurrentPredicateScope(const ComVantorel_FerloCurrentPredicateScope&) = delete;
    ComVantorel_FerloCurrentPredicateScope& operator=(const ComVantorel_FerloCurrentPredicateScope&) = delete;

private:
    std::optional<platform::Dictionary> context_;
    platform::Value previous_;
};
