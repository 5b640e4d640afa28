#include "platform/predicates/ValuePredicate.h"

namespace platform {

std::shared_ptr<ValuePredicate> ValuePredicate::predicateWithValue(bool value)
{
    return std::make_shared<ValuePredicate>(value);
}

QString ValuePredicate::predicateFormat() const
{
    return value_ ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
}

bool ValuePredicate::isEqual(const Object& other) const
{
    const auto* p = dynamic_cast<const ValuePredicate*>(&other);
    return p && p->value_ == value_;
}

std::size_t ValuePredicate::hash() const
{
    return value_ ? 1 : 2;
}

ObjectPtr ValuePredicate::copy() const
{
    return std::shared_ptr<ValuePredicate>(new ValuePredicate(*this));
}

} // namespace platform
