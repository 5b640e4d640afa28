#include "model/rules/CurrentPredicateScope.h"

#include "model/files/FileData.h"
#include "model/rules/RankCondition.h"

namespace {
const QString& currentPredicateKey() { return ComVantorel_FerloFileData::ContextKeys::currentPredicate; }
} // namespace

ComVantorel_FerloCurrentPredicateScope::ComVantorel_FerloCurrentPredicateScope(
    const std::shared_ptr<ComVantorel_FerloFileData>& file, const platform::PredicatePtr& node)
    : context_(file ? file->executionContext() : std::nullopt)
{
    if (!context_)
        return;
    previous_ = context_->value(currentPredicateKey());
    // The sibling ranking reads the condition through its ranking interface.
    context_->setValue(currentPredicateKey(), platform::Value(ComVantorel_FerloRankCondition::make(node)));
}

ComVantorel_FerloCurrentPredicateScope::~ComVantorel_FerloCurrentPredicateScope()
{
    if (!context_)
        return;
    if (previous_.isNull())
        context_->remove(currentPredicateKey());
    else
        context_->setValue(currentPredicateKey(), previous_);
}
