#include "model/rules/Operator.h"

#include <QHash>

#include <bit>
#include <memory>

ComVantorel_FerloOperator::ComVantorel_FerloOperator(std::uint64_t operatorType, std::uint64_t modifier,
                                                     const QString& selector, bool negated, bool wildcarded)
    : modifier_(modifier), operatorType_(operatorType), operatorSelector_(selector), negated_(negated),
      wildcarded_(wildcarded)
{
}

bool ComVantorel_FerloOperator::operator==(const ComVantorel_FerloOperator& other) const
{
    return operatorType_ == other.operatorType_ && operatorSelector_ == other.operatorSelector_
        && negated_ == other.negated_ && modifier_ == other.modifier_ && wildcarded_ == other.wildcarded_;
}

bool ComVantorel_FerloOperator::isEqual(const platform::Object& other) const
{
    const auto* op = dynamic_cast<const ComVantorel_FerloOperator*>(&other);
    return op && *this == *op;
}

std::size_t ComVantorel_FerloOperator::hash() const
{
    // The selector's hash must not change between runs (operators key
    // editor tables that outlive one process), so no per-process seed.
    const std::uint64_t selectorHash = qHash(operatorSelector_, 0);
    std::uint64_t h = operatorType_ * 34567u + std::rotl(modifier_ * 147u, 7) + std::rotl(selectorHash, 15);
    if (negated_)
        h = std::rotl(h, 7);
    if (wildcarded_)
        h = std::rotl(h, 7);
    return static_cast<std::size_t>(h);
}

QString ComVantorel_FerloOperator::description() const
{
    return QStringLiteral("Operator - Operator Type: %1  Operator Selector: %2 Negated: %3 Wildcarded: %4")
        .arg(operatorType_)
        .arg(operatorSelector_.isEmpty() ? QStringLiteral("(null)") : operatorSelector_)
        .arg(negated_ ? 1 : 0)
        .arg(wildcarded_ ? 1 : 0);
}

platform::ObjectPtr ComVantorel_FerloOperator::copy() const
{
    return std::make_shared<ComVantorel_FerloOperator>(*this);
}
