#pragma once

#include "platform/predicates/Predicate.h"

#include <QString>

#include <memory>

namespace platform {

// The always-true and always-false predicates (the "Any File" condition of
// the rule editor is the always-true one). Text: TRUEPREDICATE and
// FALSEPREDICATE. Archived as "NSTruePredicate" or "NSFalsePredicate",
// without keys; like every decoded predicate they start disabled.
class ValuePredicate final : public Predicate {
public:
    static QString trueClassName() { return QStringLiteral("NSTruePredicate"); }
    static QString falseClassName() { return QStringLiteral("NSFalsePredicate"); }

    static std::shared_ptr<ValuePredicate> predicateWithValue(bool value);

    explicit ValuePredicate(bool value = true) : value_(value) {}

    bool value() const { return value_; }

    QString predicateFormat() const override;
    QString className() const override { return value_ ? trueClassName() : falseClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    ObjectPtr copy() const override;

protected:
    bool evaluate(const Value&) const override { return value_; }

private:
    ValuePredicate(const ValuePredicate& other) = default;

    bool value_;
};

} // namespace platform
