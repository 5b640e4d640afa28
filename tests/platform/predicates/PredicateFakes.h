#pragma once

#include "platform/core/FerloException.h"
#include "platform/core/Value.h"
#include "platform/predicates/Comparable.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/Expression.h"
#include "platform/predicates/KeyValueSource.h"

#include <QStringList>

#include <optional>

namespace predicatetest {

using platform::ComparisonPredicate;
using platform::Expression;
using platform::Value;

// A file-data stand-in: answers key paths from a table, records what was asked
// and throws for the key "broken", as an attribute that cannot be read does.
class FakeSource final : public platform::Object, public platform::KeyValueSource {
public:
    explicit FakeSource(platform::Dictionary values) : values_(std::move(values)) {}
    QString className() const override { return QStringLiteral("FakeSource"); }
    Value valueForKeyPath(const QString& keyPath) override
    {
        asked << keyPath;
        if (keyPath == QLatin1String("broken"))
            throw platform::FerloException(QStringLiteral("FerloRuleEvaluationException"),
                                           QStringLiteral("cannot read broken"));
        return values_.value(keyPath);
    }
    QStringList asked;

private:
    platform::Dictionary values_;
};

// A wrapper-like value: orders like the number it holds, or has no order
// (nothing held), and may refuse every comparison.
class FakeNumber final : public platform::Object, public platform::Comparable {
public:
    explicit FakeNumber(std::optional<double> number, bool comparable = true)
        : number_(number), comparable_(comparable) {}
    QString className() const override { return QStringLiteral("FakeNumber"); }
    std::optional<int> compareTo(const Value& other) const override
    {
        const auto* fake = other.isObject() ? dynamic_cast<const FakeNumber*>(other.toObject().get()) : nullptr;
        const std::optional<double> theirs = fake ? fake->number_
                                                  : (other.isNumber() ? std::optional<double>(other.toReal()) : std::nullopt);
        if (!number_ || !theirs)
            return std::nullopt;
        return *number_ < *theirs ? -1 : (*number_ > *theirs ? 1 : 0);
    }
    bool isComparable() const override { return comparable_; }
    Value plainValue() const override { return number_ ? Value(*number_) : Value(); }

private:
    std::optional<double> number_;
    bool comparable_;
};

// A wrapper of a string or a list, as the model's string and array wrappers are.
class FakeWrapper final : public platform::Object, public platform::Comparable {
public:
    explicit FakeWrapper(Value value) : value_(std::move(value)) {}
    QString className() const override { return QStringLiteral("FakeWrapper"); }
    std::optional<int> compareTo(const Value& other) const override
    {
        const Value theirs = other.isObject() && dynamic_cast<const FakeWrapper*>(other.toObject().get())
            ? static_cast<const FakeWrapper*>(other.toObject().get())->value_
            : other;
        if (!value_.isString() || !theirs.isString())
            return value_.isEqual(theirs) ? std::optional<int>(0) : std::nullopt;
        const int c = QString::compare(value_.toString(), theirs.toString());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    Value plainValue() const override { return value_; }

private:
    Value value_;
};

inline Value object(std::shared_ptr<platform::Object> o) { return Value(std::move(o)); }

inline platform::ExpressionPtr constant(const Value& v) { return Expression::expressionForConstantValue(v); }
inline platform::ExpressionPtr keyPath(const QString& k) { return Expression::expressionForKeyPath(k); }

// left <op> right on constants.
inline platform::ComparisonPredicatePtr compare(const Value& left, ComparisonPredicate::OperatorType type,
                                                const Value& right, unsigned options = 0,
                                                ComparisonPredicate::Modifier modifier = ComparisonPredicate::Direct)
{
    return ComparisonPredicate::make(constant(left), constant(right), modifier, type, options);
}

} // namespace predicatetest
