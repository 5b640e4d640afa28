#include "model/rules/CompoundPredicate.h"

#include "model/files/FileData.h"
#include "model/rules/TargetCompoundBehaviour.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/PredicateArchiveError.h"
#include "platform/predicates/Registration.h"

#include <mutex>

using platform::PredicatePtr;

void ComVantorel_FerloCompoundPredicate::registerClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        platformRegisterPredicateClasses();
        platform::ClassRegistry::add<ComVantorel_FerloCompoundPredicate>(
            {platform::CompoundPredicate::archivedClassName(), platform::Predicate::archivedClassName()});
    });
}

ComVantorel_FerloCompoundPredicate::ComVantorel_FerloCompoundPredicate(Type type, quint64 target,
                                                                       std::vector<PredicatePtr> subpredicates)
    : platform::CompoundPredicate(type, std::move(subpredicates)), target_(target)
{
}

ComVantorel_FerloCompoundPredicatePtr ComVantorel_FerloCompoundPredicate::make(Type type, quint64 target,
                                                                             std::vector<PredicatePtr> subpredicates)
{
    return std::make_shared<ComVantorel_FerloCompoundPredicate>(type, target, std::move(subpredicates));
}

ComVantorel_FerloCompoundPredicatePtr
ComVantorel_FerloCompoundPredicate::andPredicateWithSubpredicates(std::vector<PredicatePtr> subpredicates)
{
    return make(And, file, std::move(subpredicates));
}

ComVantorel_FerloCompoundPredicatePtr
ComVantorel_FerloCompoundPredicate::orPredicateWithSubpredicates(std::vector<PredicatePtr> subpredicates)
{
    return make(Or, file, std::move(subpredicates));
}

ComVantorel_FerloCompoundPredicatePtr
ComVantorel_FerloCompoundPredicate::notPredicateWithSubpredicate(PredicatePtr subpredicate)
{
    return make(Not, file, {std::move(subpredicate)});
}

bool ComVantorel_FerloCompoundPredicate::isEqual(const platform::Object& other) const
{
    const auto* compound = dynamic_cast<const ComVantorel_FerloCompoundPredicate*>(&other);
    return compound && compound->target_ == target_ && platform::CompoundPredicate::isEqual(other);
}

std::size_t ComVantorel_FerloCompoundPredicate::hash() const
{
    return platform::CompoundPredicate::hash() * 31 + std::size_t(target_);
}

platform::ObjectPtr ComVantorel_FerloCompoundPredicate::copy() const
{
    return std::shared_ptr<ComVantorel_FerloCompoundPredicate>(new ComVantorel_FerloCompoundPredicate(*this));
}

platform::ObjectPtr ComVantorel_FerloCompoundPredicate::deepCopy() const
{
    // The parts keep their own evaluation flags; a disabled part (a decoded
    // comparison whose selector was refused) stays disabled in the copy.
    return make(compoundPredicateType(), target_, deepCopiedSubpredicates());
}

void ComVantorel_FerloCompoundPredicate::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::CompoundPredicate::encodeWithCoder(coder);
    coder.encodeInteger(predicateTargetKey, qint64(target_));
}

bool ComVantorel_FerloCompoundPredicate::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!platform::CompoundPredicate::initWithCoder(coder))
        return false;
    const qint64 target = coder.decodeInteger(predicateTargetKey);
    if (target < 0 || quint64(target) > allSiblings)
        return platform::refuseUnknownValue(coder, QStringLiteral("unknown compound target %1").arg(target));
    target_ = quint64(target);
    return !coder.hasFailed();
}

bool ComVantorel_FerloCompoundPredicate::evaluate(const platform::Value& object) const
{
    const auto fileData = object.as<ComVantorel_FerloFileData>();
    if (target_ == file || !fileData)
        return platform::CompoundPredicate::evaluate(object);
    const auto self = std::static_pointer_cast<const ComVantorel_FerloCompoundPredicate>(shared_from_this());
    return ComVantorel_FerloTargetCompoundBehaviour::shared().ferloEvaluateWithObject(
        std::const_pointer_cast<ComVantorel_FerloCompoundPredicate>(self), fileData, nullptr, nullptr, nullptr);
}
