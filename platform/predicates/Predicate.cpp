#include "platform/predicates/Predicate.h"

#include "platform/core/FerloException.h"
#include "platform/core/KeyedUnarchiver.h"

namespace platform {

Predicate::Predicate(const Predicate& other)
    : Object(other), evaluationAllowed_(other.isEvaluationAllowed())
{
}

bool Predicate::evaluateWithObject(const Value& object) const
{
    if (!isEvaluationAllowed())
        throw FerloException(evaluationNotAllowedException,
                             QStringLiteral("Evaluation is not allowed for the predicate %1: it was read from an "
                                            "archive and has not been enabled.")
                                 .arg(predicateFormat()));
    return evaluate(object);
}

void Predicate::allowEvaluation()
{
    evaluationAllowed_.store(true, std::memory_order_relaxed);
}

bool Predicate::initWithCoder(KeyedUnarchiver& coder)
{
    (void)coder;
    evaluationAllowed_.store(false, std::memory_order_relaxed);
    return true;
}

void Predicate::pemmetEnumerateSubpredicatesUsingBlock(const SubpredicateBlock& block)
{
    enumerate(block);
}

void Predicate::pemmetEnumerateSubpredicatesUsingBlock(const ConstSubpredicateBlock& block) const
{
    enumerate(block);
}

// Answers true when the block asked to stop.
bool Predicate::enumerate(const SubpredicateBlock& block)
{
    bool stop = false;
    block(*this, &stop);
    if (stop)
        return true;
    for (const PredicatePtr& sub : subpredicateList())
        if (sub && sub->enumerate(block))
            return true;
    return false;
}

bool Predicate::enumerate(const ConstSubpredicateBlock& block) const
{
    bool stop = false;
    block(*this, &stop);
    if (stop)
        return true;
    for (const PredicatePtr& sub : subpredicateList())
        if (sub && static_cast<const Predicate&>(*sub).enumerate(block))
            return true;
    return false;
}

} // namespace platform
