#include "model/rules/ConditionSideData.h"

#include <typeinfo>

ComVantorel_FerloConditionSideData& ComVantorel_FerloConditionSideData::of(const platform::Predicate& node)
{
    if (auto* existing = find(node))
        return *existing;
    auto made = std::make_shared<ComVantorel_FerloConditionSideData>();
    node.setAttachment(made);
    return *made;
}

ComVantorel_FerloConditionSideData* ComVantorel_FerloConditionSideData::find(const platform::Predicate& node)
{
    // Asked for every condition on every file: the class is final, so its
    // exact type tells what a cast would.
    platform::Predicate::Attachment* attachment = node.attachment();
    return attachment && typeid(*attachment) == typeid(ComVantorel_FerloConditionSideData)
        ? static_cast<ComVantorel_FerloConditionSideData*>(attachment)
        : nullptr;
}

void ComVantorel_FerloConditionSideData::setCachedCustomAttributes(std::optional<QList<platform::ObjectPtr>> tokens)
{
    if (tokens) {
        // A set by identity: each token once.
        QList<platform::ObjectPtr> unique;
        for (const platform::ObjectPtr& token : *tokens)
            if (token && !unique.contains(token))
                unique.append(token);
        tokens = std::move(unique);
    }
    cachedCustomAttributes_ = std::move(tokens);
}

std::optional<QList<platform::PredicatePtr>> ComVantorel_FerloConditionSideData::alwaysEvaluateParts() const
{
    if (!alwaysEvaluateParts_)
        return std::nullopt;
    QList<platform::PredicatePtr> parts;
    for (const auto& weak : *alwaysEvaluateParts_)
        if (platform::PredicatePtr part = weak.lock())
            parts.append(std::move(part));
    return parts;
}

void ComVantorel_FerloConditionSideData::setAlwaysEvaluateParts(std::optional<QList<platform::PredicatePtr>> parts)
{
    if (!parts) {
        alwaysEvaluateParts_.reset();
        return;
    }
    QList<std::weak_ptr<platform::Predicate>> weak;
    QList<const platform::Predicate*> seen;
    for (const platform::PredicatePtr& part : *parts) {
        if (!part || seen.contains(part.get()))
            continue;
        seen.append(part.get());
        weak.append(part);
    }
    alwaysEvaluateParts_ = std::move(weak);
}
