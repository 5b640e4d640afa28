#include "model/rules/RankCondition.h"

#include "model/rules/PredicateExtensions.h"

#include <QSet>

ComVantorel_FerloRankCondition::ComVantorel_FerloRankCondition(Passkey, platform::PredicatePtr node)
    : node_(std::move(node))
{
}

std::shared_ptr<ComVantorel_FerloRankCondition> ComVantorel_FerloRankCondition::make(platform::PredicatePtr node)
{
    if (!node)
        return nullptr;
    return std::make_shared<ComVantorel_FerloRankCondition>(Passkey{}, std::move(node));
}

platform::PredicatePtr ComVantorel_FerloRankCondition::nodeInValue(const platform::Value& value)
{
    if (const auto condition = value.as<ComVantorel_FerloRankCondition>())
        return condition->node();
    return value.as<platform::Predicate>();
}

void ComVantorel_FerloRankCondition::ferloPrecache()
{
    ::ferloPrecache(node_);
}

std::shared_ptr<ComVantorel_FerloRankPredicate> ComVantorel_FerloRankCondition::ferloRankFilterPredicate() const
{
    return make(::ferloRankFilterPredicate(*node_));
}

ComVantorel_FerloRankTokenList ComVantorel_FerloRankCondition::ferloCustomMatchTokens() const
{
    ComVantorel_FerloRankTokenList tokens;
    for (const platform::ObjectPtr& token : ::ferloCustomMatchTokens(*node_)) {
        if (auto rankToken = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(token))
            tokens.append(std::move(rankToken));
    }
    return tokens;
}

QString ComVantorel_FerloRankCondition::predicateFormat() const
{
    return node_->predicateFormat();
}

std::shared_ptr<ComVantorel_FerloRankPredicate> ComVantorel_FerloRankCondition::pemmetDeepCopy() const
{
    return make(::pemmetDeepCopy(node_));
}

ComVantorel_FerloRankTokenList ComVantorel_FerloRankCondition::ferloNewSourceTokens()
{
    ComVantorel_FerloRankTokenList sources;
    QSet<QString> names;
    for (std::shared_ptr<ComVantorel_FerloRankToken>& token : ferloCustomMatchTokens()) {
        if (!names.contains(token->name())) {
            names.insert(token->name());
            sources.append(std::move(token));
        }
    }
    return sources;
}

void ComVantorel_FerloRankCondition::ferloReset()
{
    ::ferloReset(*node_);
}

void ComVantorel_FerloRankCondition::ferloResetMatchState()
{
    ::ferloResetMatchState(*node_);
}

bool ComVantorel_FerloRankCondition::ferloEvaluateWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file)
{
    return ::ferloEvaluateWithObject(node_, file);
}

bool ComVantorel_FerloRankCondition::isEqual(const platform::Object& other) const
{
    const auto* condition = dynamic_cast<const ComVantorel_FerloRankCondition*>(&other);
    return condition && node_->isEqual(*condition->node_);
}

std::size_t ComVantorel_FerloRankCondition::hash() const
{
    return node_->hash();
}

QString ComVantorel_FerloRankCondition::description() const
{
    return node_->predicateFormat();
}
