#include "platform/predicates/PredicateSelectorCheck.h"

#include "platform/predicates/PredicateOperatorRegistry.h"

namespace platform {

namespace {

// The check in force on this thread; empty when no scope is.
thread_local PredicateSelectorCheck::Check current;
thread_local bool inScope = false;

} // namespace

PredicateSelectorCheck::Scope::Scope(Check check) : previous_(std::move(current)), hadPrevious_(inScope)
{
    current = std::move(check);
    inScope = true;
}

PredicateSelectorCheck::Scope::~Scope()
{
    current = std::move(previous_);
    inScope = hadPrevious_;
}

bool PredicateSelectorCheck::accepts(const QString& selector)
{
    if (!inScope)
        return PredicateOperatorRegistry::isRegistered(selector);
    return current && current(selector);
}

} // namespace platform
