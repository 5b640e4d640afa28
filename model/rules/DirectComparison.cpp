#include "model/rules/DirectComparison.h"

#include "model/files/Array.h"
#include "model/files/FileSizeProxy.h"
#include "model/files/PeriodMarker.h"
#include "model/rules/Selectors.h"
#include "platform/core/FerloException.h"
#include "platform/predicates/RegularExpression.h"
#include "platform/predicates/ValueComparison.h"

#include <algorithm>
#include <cmath>

using platform::ComparisonPredicate;
using platform::Expression;
using platform::ValueComparison;

namespace {

bool isOrdering(ComparisonPredicate::OperatorType type)
{
    return type >= ComparisonPredicate::LessThan && type <= ComparisonPredicate::NotEqualTo;
}

bool holds(ComparisonPredicate::OperatorType type, int order)
{
    switch (type) {
    case ComparisonPredicate::LessThan: return order < 0;
    case ComparisonPredicate::LessThanOrEqualTo: return order <= 0;
    case ComparisonPredicate::GreaterThan: return order > 0;
    case ComparisonPredicate::GreaterThanOrEqualTo: return order >= 0;
    case ComparisonPredicate::EqualTo: return order == 0;
    case ComparisonPredicate::NotEqualTo: return order != 0;
    default: return false;
    }
}

const platform::Value* constantOf(const platform::ExpressionPtr& side)
{
    return side && side->expressionType() == Expression::ConstantValue ? &side->constantValue() : nullptr;
}

// A list whose elements are all plain strings, as strings; none otherwise.
std::optional<QStringList> stringsOf(const platform::Value& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const platform::Value& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

} // namespace

std::optional<ComVantorel_FerloDirectComparison>
ComVantorel_FerloDirectComparison::plan(const ComparisonPredicate& comparison)
{
    const platform::ExpressionPtr& left = comparison.leftExpression();
    if (!comparison.isEvaluationAllowed() || !left || left->expressionType() != Expression::KeyPath
        || comparison.comparisonPredicateModifier() != ComparisonPredicate::Direct)
        return std::nullopt;
    const Attribute attribute = ComVantorel_FerloFileData::directAttribute(left->keyPath());
    if (left->keyPath() == QLatin1String("tags") && comparison.predicateOperatorType() == ComparisonPredicate::Contains
        && constantOf(comparison.rightExpression())) {
        ComVantorel_FerloDirectComparison direct(attribute, ComparisonPredicate::Contains, comparison.options());
        direct.list_ = true;
        return direct;
    }
    if (left->keyPath() == QLatin1String("size") || left->keyPath() == QLatin1String("sizeObject"))
        return planSize(comparison);
    if (ComVantorel_FerloFileData::isDirectText(attribute))
        return planText(comparison, attribute);
    if (ComVantorel_FerloFileData::isDirectDate(attribute))
        return planDate(comparison, attribute);
    return std::nullopt;
}

std::optional<ComVantorel_FerloDirectComparison>
ComVantorel_FerloDirectComparison::planText(const ComparisonPredicate& comparison, Attribute attribute)
{
    const platform::Value* right = constantOf(comparison.rightExpression());
    if (!right)
        return std::nullopt;
    ComVantorel_FerloDirectComparison direct(attribute, comparison.predicateOperatorType(), comparison.options());
    switch (direct.type_) {
    case ComparisonPredicate::In:
        if (!right->isString() && !(direct.rightList_ = stringsOf(*right)))
            return std::nullopt;
        break;
    case ComparisonPredicate::Matches:
        if (!right->isString())
            return std::nullopt;
        // A pattern that does not compile is left to the Value-based
        // evaluation, which reports it for every item as it always has.
        try {
            direct.expression_ = ValueComparison::regularExpression(right->toString(), direct.options_);
        } catch (const platform::FerloException&) {
            return std::nullopt;
        }
        break;
    case ComparisonPredicate::BeginsWith:
    case ComparisonPredicate::EndsWith:
    case ComparisonPredicate::Contains:
    case ComparisonPredicate::Like:
        if (!right->isString())
            return std::nullopt;
        break;
    default:
        if (!isOrdering(direct.type_) || !right->isString())
            return std::nullopt;
        break;
    }
    if (right->isString())
        direct.right_ = right->toString();
    return direct;
}

std::optional<ComVantorel_FerloDirectComparison>
ComVantorel_FerloDirectComparison::planDate(const ComparisonPredicate& comparison, Attribute attribute)
{
    using Marker = ComVantorel_FerloPeriodMarker;
    ComVantorel_FerloDirectComparison direct(attribute, comparison.predicateOperatorType(), comparison.options());
    const platform::ExpressionPtr& right = comparison.rightExpression();
    const platform::Value* constant = constantOf(right);
    if (direct.type_ == ComparisonPredicate::CustomSelector) {
        const QString& selector = comparison.customSelector();
        if (!constant
            || (selector != ComVantorel_FerloSelectors::isInTheLast && selector != ComVantorel_FerloSelectors::isInTheNext))
            return std::nullopt;
        return direct;
    }
    if (!isOrdering(direct.type_))
        return std::nullopt;
    if (constant && constant->isDate())
        direct.rightDate_ = constant->toDate();
    else if (constant)
        direct.marker_ = Marker::markerInValue(*constant);
    else if (right && right->expressionType() == Expression::KeyPath)
        direct.marker_ = Marker::markerForKeyPath(right->keyPath());
    if (!direct.comparesDate())
        return std::nullopt;
    return direct;
}

std::optional<ComVantorel_FerloDirectComparison>
ComVantorel_FerloDirectComparison::planSize(const ComparisonPredicate& comparison)
{
    const platform::Value* right = constantOf(comparison.rightExpression());
    // A plain number on the right is never incomparable and never a text,
    // so the Value-based evaluation comes down to the one comparison below.
    if (!isOrdering(comparison.predicateOperatorType()) || !right || !(right->isInteger() || right->isReal()))
        return std::nullopt;
    ComVantorel_FerloDirectComparison direct(Attribute::none, comparison.predicateOperatorType(), comparison.options());
    direct.size_ = comparison.leftExpression()->keyPath() == QLatin1String("size") ? Size::number : Size::proxy;
    direct.rightNumber_ = *right;
    return direct;
}

inline bool ComVantorel_FerloDirectComparison::sizeHolds(std::optional<int> order) const
{
    if (!order)
        return type_ == ComparisonPredicate::NotEqualTo;
    return holds(type_, *order);
}

bool ComVantorel_FerloDirectComparison::evaluateSize(ComVantorel_FerloFileData& file, platform::Value* leftValue) const
{
    if (size_ == Size::number) {
        *leftValue = platform::Value(file.size());
        return sizeHolds(ValueComparison::compare(*leftValue, rightNumber_, options_));
    }
    const std::shared_ptr<ComVantorel_FerloFileSizeProxy> proxy = file.sizeObject();
    *leftValue = platform::Value(platform::ObjectPtr(proxy));
    return sizeHolds(proxy->compare(rightNumber_));
}

bool ComVantorel_FerloDirectComparison::evaluateSize(ComVantorel_FerloFileData& file, Reads& reads,
                                                     platform::Value* leftValue) const
{
    if (size_ != Size::number)
        return evaluateSize(file, leftValue);
    *leftValue = platform::Value(reads.size(file));
    return sizeHolds(ValueComparison::compare(*leftValue, rightNumber_, options_));
}

bool ComVantorel_FerloDirectComparison::evaluateDate(ComVantorel_FerloFileData& file, platform::Value* leftValue) const
{
    const platform::Date date = file.directDate(attribute_);
    *leftValue = date;
    std::optional<int> order;
    if (marker_) {
        order = marker_->compareDate(date);
    } else {
        const double mine = date.timeIntervalSinceReferenceDate();
        const double theirs = rightDate_->timeIntervalSinceReferenceDate();
        if (!std::isnan(mine) && !std::isnan(theirs))
            order = mine < theirs ? -1 : (mine > theirs ? 1 : 0);
    }
    // No order is no equality, so != holds; no other ordering does.
    if (!order)
        return type_ == ComparisonPredicate::NotEqualTo;
    return holds(type_, *order);
}

bool ComVantorel_FerloDirectComparison::evaluateList(const ComparisonPredicate& comparison,
                                                     const platform::Value& left) const
{
    const auto list = left.as<ComVantorel_FerloArray>();
    if (!list)
        return comparison.evaluateWithValues(left, comparison.rightExpression()->constantValue());
    // As IN with the sides swapped: the constant equals an element.
    const platform::Value& right = comparison.rightExpression()->constantValue();
    for (qsizetype i = 0; i < list->count(); ++i)
        if (ValueComparison::isEqual(right, list->objectAtIndex(i), options_))
            return true;
    return false;
}

bool ComVantorel_FerloDirectComparison::evaluateTags(const ComparisonPredicate& comparison, const QStringList& tags) const
{
    const platform::Value& right = comparison.rightExpression()->constantValue();
    return std::any_of(tags.cbegin(), tags.cend(), [&](const QString& tag) {
        return ValueComparison::isEqual(right, platform::Value(tag), options_);
    });
}

bool ComVantorel_FerloDirectComparison::inList(QStringView text) const
{
    return std::any_of(rightList_->cbegin(), rightList_->cend(), [&](const QString& element) {
        return ValueComparison::compareTexts(text, element, options_) == 0;
    });
}

bool ComVantorel_FerloDirectComparison::evaluateText(ComVantorel_FerloFileData& file) const
{
    QString holder;
    return evaluateText(file.directText(attribute_, holder));
}

bool ComVantorel_FerloDirectComparison::evaluateText(QStringView text) const
{
    switch (type_) {
    case ComparisonPredicate::BeginsWith: return ValueComparison::beginsWith(text, right_, options_);
    case ComparisonPredicate::EndsWith: return ValueComparison::endsWith(text, right_, options_);
    case ComparisonPredicate::Contains: return ValueComparison::contains(text, right_, options_);
    case ComparisonPredicate::In: return rightList_ ? inList(text) : ValueComparison::contains(right_, text, options_);
    case ComparisonPredicate::Like: return ValueComparison::isLike(text.toString(), right_, options_);
    case ComparisonPredicate::Matches: return ValueComparison::matches(text, *expression_, options_);
    default: return holds(type_, ValueComparison::compareTexts(text, right_, options_));
    }
}

// ------------------------------------------------------------ reads

QStringView ComVantorel_FerloDirectComparison::Reads::text(ComVantorel_FerloFileData& file, Attribute attribute)
{
    Text& text = texts_[attribute == Attribute::name ? 0 : attribute == Attribute::displayName ? 1 : 2];
    if (!text.read) {
        text.view = file.directText(attribute, text.holder);
        text.read = true;
    }
    return text.view;
}

quint64 ComVantorel_FerloDirectComparison::Reads::size(ComVantorel_FerloFileData& file)
{
    // A size of 0 is measured again on every read, as the item's own
    // reads do: the item may be growing.
    if (!size_ || *size_ == 0)
        size_ = file.size();
    return *size_;
}

const QStringList& ComVantorel_FerloDirectComparison::Reads::tags(ComVantorel_FerloFileData& file)
{
    if (!tags_)
        tags_ = file.plainTags();
    return *tags_;
}
