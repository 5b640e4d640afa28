#include "platform/predicates/CompoundPredicate.h"

#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/PredicateArchiveError.h"

#include <QStringList>

#include <algorithm>

namespace platform {

namespace {

const QString typeKey = QStringLiteral("compoundType");
const QString subpredicatesKey = QStringLiteral("subpredicates");

QString partFormat(const PredicatePtr& part)
{
    const QString text = part->predicateFormat();
    return dynamic_cast<const CompoundPredicate*>(part.get()) ? QLatin1Char('(') + text + QLatin1Char(')') : text;
}

} // namespace

CompoundPredicate::CompoundPredicate(Type type, std::vector<PredicatePtr> subpredicates)
    : type_(type), subpredicates_(std::move(subpredicates))
{
    std::erase(subpredicates_, nullptr);
}

CompoundPredicatePtr CompoundPredicate::make(Type type, std::vector<PredicatePtr> subpredicates)
{
    return std::make_shared<CompoundPredicate>(type, std::move(subpredicates));
}

CompoundPredicatePtr CompoundPredicate::andPredicateWithSubpredicates(std::vector<PredicatePtr> subpredicates)
{
    return make(And, std::move(subpredicates));
}

CompoundPredicatePtr CompoundPredicate::orPredicateWithSubpredicates(std::vector<PredicatePtr> subpredicates)
{
    return make(Or, std::move(subpredicates));
}

CompoundPredicatePtr CompoundPredicate::notPredicateWithSubpredicate(PredicatePtr subpredicate)
{
    return make(Not, {std::move(subpredicate)});
}

bool CompoundPredicate::evaluate(const Value& object) const
{
    const auto holds = [&](const PredicatePtr& part) { return part->evaluateWithObject(object); };
    switch (type_) {
    case Not:
        if (subpredicates_.empty())
            throw FerloException(invalidArgumentException,
                                 QStringLiteral("Cannot evaluate a NOT predicate that has no subpredicate."));
        return !holds(subpredicates_.front());
    case And: return std::all_of(subpredicates_.begin(), subpredicates_.end(), holds);
    case Or: return std::any_of(subpredicates_.begin(), subpredicates_.end(), holds);
    }
    return false;
}

QString CompoundPredicate::predicateFormat() const
{
    if (type_ == Not)
        return subpredicates_.empty() ? QStringLiteral("NOT ()") : QStringLiteral("NOT ") + partFormat(subpredicates_.front());
    if (subpredicates_.empty())
        return type_ == And ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
    QStringList parts;
    for (const PredicatePtr& part : subpredicates_)
        parts << partFormat(part);
    return parts.join(type_ == And ? QLatin1String(" AND ") : QLatin1String(" OR "));
}

void CompoundPredicate::allowEvaluation()
{
    Predicate::allowEvaluation();
    for (const PredicatePtr& part : subpredicates_)
        part->allowEvaluation();
}

bool CompoundPredicate::isEqual(const Object& other) const
{
    const auto* c = dynamic_cast<const CompoundPredicate*>(&other);
    if (!c || c->className() != className() || c->type_ != type_ || c->subpredicates_.size() != subpredicates_.size())
        return false;
    for (std::size_t i = 0; i < subpredicates_.size(); ++i)
        if (!subpredicates_[i]->isEqual(*c->subpredicates_[i]))
            return false;
    return true;
}

std::size_t CompoundPredicate::hash() const
{
    std::size_t h = std::size_t(type_) + 17;
    for (const PredicatePtr& part : subpredicates_)
        h = h * 31 + part->hash();
    return h;
}

ObjectPtr CompoundPredicate::copy() const
{
    return std::shared_ptr<CompoundPredicate>(new CompoundPredicate(*this));
}

std::vector<PredicatePtr> CompoundPredicate::deepCopiedSubpredicates() const
{
    std::vector<PredicatePtr> parts;
    parts.reserve(subpredicates_.size());
    for (const PredicatePtr& part : subpredicates_)
        parts.push_back(std::static_pointer_cast<Predicate>(part->deepCopy()));
    return parts;
}

ObjectPtr CompoundPredicate::deepCopy() const
{
    std::shared_ptr<CompoundPredicate> c(new CompoundPredicate(*this));
    c->subpredicates_ = deepCopiedSubpredicates();
    return c;
}

void CompoundPredicate::encodeWithCoder(KeyedArchiver& coder) const
{
    coder.encodeInteger(typeKey, type_);
    Array parts;
    for (const PredicatePtr& part : subpredicates_)
        parts.append(Value(part));
    coder.encodeObject(subpredicatesKey, parts);
}

bool CompoundPredicate::initWithCoder(KeyedUnarchiver& coder)
{
    Predicate::initWithCoder(coder);
    const qint64 type = coder.decodeInteger(typeKey);
    if (type < Not || type > Or)
        return refuseUnknownValue(coder, QStringLiteral("unknown compound predicate type %1").arg(type));
    type_ = Type(type);
    const Value parts = coder.decodeObjectOfClasses(subpredicatesKey, {Predicate::archivedClassName()});
    if (coder.hasFailed())
        return false;
    if (!parts.isNull() && !parts.isArray())
        return refuseArchive(coder, QStringLiteral("the subpredicates are not a list"));
    subpredicates_.clear();
    for (const Value& part : parts.toArray()) {
        PredicatePtr predicate = part.as<Predicate>();
        if (!predicate)
            return refuseArchive(coder, QStringLiteral("a subpredicate that is not a predicate"));
        subpredicates_.push_back(std::move(predicate));
    }
    if (type_ == Not && subpredicates_.empty())
        return refuseArchive(coder, QStringLiteral("a NOT predicate without a subpredicate"));
    return true;
}

} // namespace platform
