#include "platform/predicates/ComparisonPredicate.h"

#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/PredicateArchiveError.h"
#include "platform/predicates/PredicateOperatorRegistry.h"
#include "platform/predicates/PredicateSelectorCheck.h"
#include "platform/predicates/RegularExpression.h"
#include "platform/predicates/ValueComparison.h"

#include <algorithm>
#include <mutex>

namespace platform {

// What evaluation works out once and reuses: the compiled pattern, and the
// custom operator's function as of a registry generation.
struct ComparisonPredicate::MatchCache {
    std::mutex mutex;
    QString pattern;
    std::shared_ptr<const RegularExpression> expression;
    std::uint64_t operatorGeneration = 0;
    std::shared_ptr<const PredicateOperatorRegistry::Function> function;
};

namespace {

const QString leftKey = QStringLiteral("leftExpression");
const QString rightKey = QStringLiteral("rightExpression");
const QString typeKey = QStringLiteral("operatorType");
const QString modifierKey = QStringLiteral("modifier");
const QString optionsKey = QStringLiteral("options");
const QString selectorKey = QStringLiteral("customSelector");

bool isModifier(qint64 modifier)
{
    return modifier >= ComparisonPredicate::Direct && modifier <= ComparisonPredicate::Any;
}

QString operatorSymbol(ComparisonPredicate::OperatorType type)
{
    switch (type) {
    case ComparisonPredicate::LessThan: return QStringLiteral("<");
    case ComparisonPredicate::LessThanOrEqualTo: return QStringLiteral("<=");
    case ComparisonPredicate::GreaterThan: return QStringLiteral(">");
    case ComparisonPredicate::GreaterThanOrEqualTo: return QStringLiteral(">=");
    case ComparisonPredicate::EqualTo: return QStringLiteral("==");
    case ComparisonPredicate::NotEqualTo: return QStringLiteral("!=");
    case ComparisonPredicate::Matches: return QStringLiteral("MATCHES");
    case ComparisonPredicate::Like: return QStringLiteral("LIKE");
    case ComparisonPredicate::BeginsWith: return QStringLiteral("BEGINSWITH");
    case ComparisonPredicate::EndsWith: return QStringLiteral("ENDSWITH");
    case ComparisonPredicate::In: return QStringLiteral("IN");
    case ComparisonPredicate::Contains: return QStringLiteral("CONTAINS");
    case ComparisonPredicate::Between: return QStringLiteral("BETWEEN");
    case ComparisonPredicate::CustomSelector: break;
    }
    return QString();
}

QString kindName(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return QStringLiteral("nil");
    case Value::Type::Bool:
    case Value::Type::Integer:
    case Value::Type::Real: return QStringLiteral("number");
    case Value::Type::String: return QStringLiteral("string");
    case Value::Type::Date: return QStringLiteral("date");
    case Value::Type::Data: return QStringLiteral("data");
    case Value::Type::Uid: return QStringLiteral("archive reference");
    case Value::Type::Array: return QStringLiteral("list");
    case Value::Type::Dictionary: return QStringLiteral("dictionary");
    case Value::Type::Object: return value.toObject()->className();
    }
    return QString();
}

[[noreturn]] void invalidOperands(const ComparisonPredicate& predicate, const QString& why)
{
    throw FerloException(Predicate::invalidArgumentException,
                         QStringLiteral("Cannot evaluate %1: %2.").arg(predicate.predicateFormat(), why));
}

bool sameExpression(const ExpressionPtr& a, const ExpressionPtr& b)
{
    return a == b || (a && b && a->isEqual(*b));
}

// An ordering test that no order fails (an empty optional would compare below every number).
bool holds(std::optional<int> order, bool (*test)(int))
{
    return order && test(*order);
}

Value valueOf(const ExpressionPtr& expression, const Value& object)
{
    return expression ? expression->expressionValueWithObject(object) : Value();
}

} // namespace

ComparisonPredicate::ComparisonPredicate() : matchCache_(std::make_unique<MatchCache>()) {}

ComparisonPredicate::~ComparisonPredicate() = default;

ComparisonPredicate::ComparisonPredicate(const ComparisonPredicate& other)
    : Predicate(other), left_(other.left_), right_(other.right_), type_(other.type_), modifier_(other.modifier_),
      options_(other.options_), selector_(other.selector_), matchCache_(std::make_unique<MatchCache>())
{
}

bool ComparisonPredicate::isValidOperatorType(qint64 type)
{
    return (type >= LessThan && type <= CustomSelector) || type == Contains || type == Between;
}

bool ComparisonPredicate::isWellFormedSelector(const QString& selector)
{
    if (selector.isEmpty() || selector.size() > maxSelectorLength)
        return false;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const char16_t c = selector.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digitOrColon = (c >= '0' && c <= '9') || c == ':';
        if (!letter && (i == 0 || !digitOrColon))
            return false;
    }
    return true;
}

ComparisonPredicatePtr ComparisonPredicate::make(ExpressionPtr left, ExpressionPtr right, Modifier modifier,
                                                 OperatorType type, unsigned options)
{
    if (!isValidOperatorType(type) || type == CustomSelector || !isModifier(modifier) || (options & ~knownOptions))
        return nullptr;
    auto p = std::make_shared<ComparisonPredicate>();
    p->left_ = std::move(left);
    p->right_ = std::move(right);
    p->type_ = type;
    p->modifier_ = modifier;
    p->options_ = options;
    return p;
}

ComparisonPredicatePtr ComparisonPredicate::makeWithCustomSelector(ExpressionPtr left, ExpressionPtr right,
                                                                   const QString& selector, Modifier modifier)
{
    if (!isWellFormedSelector(selector) || !isModifier(modifier))
        return nullptr;
    auto p = std::make_shared<ComparisonPredicate>();
    p->left_ = std::move(left);
    p->right_ = std::move(right);
    p->type_ = CustomSelector;
    p->modifier_ = modifier;
    p->selector_ = selector;
    return p;
}

// ---------------------------------------------------------------- evaluation

bool ComparisonPredicate::evaluate(const Value& object) const
{
    return evaluateWithLeftValue(valueOf(left_, object), object);
}

bool ComparisonPredicate::evaluateReadingLeftValue(const Value& object, Value* leftValue) const
{
    if (!isEvaluationAllowed())
        return evaluateWithObject(object); // throws
    *leftValue = valueOf(left_, object);
    return evaluateWithLeftValue(*leftValue, object);
}

bool ComparisonPredicate::evaluateReadingLeftValue(const ObjectPtr& object, KeyValueSource& source,
                                                   Value* leftValue) const
{
    const Expression::Type rightType = right_ ? right_->expressionType() : Expression::ConstantValue;
    const bool readsKeyPathsOnly = isEvaluationAllowed() && left_ && left_->expressionType() == Expression::KeyPath
        && rightType != Expression::EvaluatedObject;
    if (!readsKeyPathsOnly)
        return evaluateReadingLeftValue(Value(object), leftValue);
    // What valueAtKeyPath asks of a source; a constant right side reads
    // nothing of the object.
    *leftValue = source.valueForKeyPath(left_->keyPath());
    if (rightType == Expression::KeyPath)
        return evaluateWithValues(*leftValue, source.valueForKeyPath(right_->keyPath()));
    return evaluateWithLeftValue(*leftValue, Value());
}

bool ComparisonPredicate::evaluateWithLeftValue(const Value& left, const Value& object) const
{
    return evaluateWithValues(left, valueOf(right_, object));
}

bool ComparisonPredicate::evaluateWithValues(const Value& left, const Value& right) const
{
    if (modifier_ == Direct)
        return evaluateElement(left, right);

    const Value collection = ValueComparison::operand(left);
    std::vector<Value> elements;
    if (collection.isArray())
        elements = collection.toArray().values();
    else if (collection.isDictionary())
        for (const auto& entry : collection.toDictionary())
            elements.push_back(entry.second);
    else if (!collection.isNull())
        invalidOperands(*this, QStringLiteral("ANY and ALL need a list on the left, not a %1").arg(kindName(left)));

    const auto holds = [&](const Value& element) { return evaluateElement(element, right); };
    if (modifier_ == Any)
        return std::any_of(elements.begin(), elements.end(), holds);
    return std::all_of(elements.begin(), elements.end(), holds);
}

bool ComparisonPredicate::evaluateElement(const Value& left, const Value& right) const
{
    const bool comparison = type_ <= NotEqualTo || type_ == Between;
    if (comparison && (ValueComparison::isIncomparable(left) || ValueComparison::isIncomparable(right)))
        return false;
    QString leftText, rightText;
    switch (type_) {
    case LessThan: return holds(ValueComparison::compare(left, right, options_), [](int o) { return o < 0; });
    case LessThanOrEqualTo: return holds(ValueComparison::compare(left, right, options_), [](int o) { return o <= 0; });
    case GreaterThan: return holds(ValueComparison::compare(left, right, options_), [](int o) { return o > 0; });
    case GreaterThanOrEqualTo:
        return holds(ValueComparison::compare(left, right, options_), [](int o) { return o >= 0; });
    case EqualTo: return ValueComparison::isEqual(left, right, options_);
    case NotEqualTo: return !ValueComparison::isEqual(left, right, options_);
    case Matches: return stringOperands(left, right, &leftText, &rightText) && matches(leftText, rightText);
    case Like:
        return stringOperands(left, right, &leftText, &rightText)
            && ValueComparison::isLike(leftText, rightText, options_);
    case BeginsWith:
        return stringOperands(left, right, &leftText, &rightText)
            && ValueComparison::beginsWith(leftText, rightText, options_);
    case EndsWith:
        return stringOperands(left, right, &leftText, &rightText)
            && ValueComparison::endsWith(leftText, rightText, options_);
    case In: return isIn(left, right);
    case Contains: return isIn(right, left);
    case Between: return isBetween(left, right);
    case CustomSelector: return sendCustomSelector(left, right);
    }
    return false;
}

// Both operands as strings; false (the operator is false) when one is null.
bool ComparisonPredicate::stringOperands(const Value& left, const Value& right, QString* leftText,
                                         QString* rightText) const
{
    const Value l = ValueComparison::operand(left);
    const Value r = ValueComparison::operand(right);
    if (l.isNull() || r.isNull())
        return false;
    if (!l.isString() || !r.isString())
        invalidOperands(*this, QStringLiteral("%1 works on strings, not on a %2 and a %3")
                                   .arg(operatorSymbol(type_), kindName(left), kindName(right)));
    *leftText = l.toString();
    *rightText = r.toString();
    return true;
}

// `element` IN `collection`: a list's element, a dictionary's value, or a substring.
bool ComparisonPredicate::isIn(const Value& element, const Value& collection) const
{
    const Value c = ValueComparison::operand(collection);
    const auto equal = [&](const Value& candidate) { return ValueComparison::isEqual(element, candidate, options_); };
    if (c.isNull())
        return false;
    if (c.isArray())
        return std::any_of(c.toArray().begin(), c.toArray().end(), equal);
    if (c.isDictionary()) {
        const Dictionary d = c.toDictionary();
        return std::any_of(d.begin(), d.end(), [&](const Dictionary::Entry& e) { return equal(e.second); });
    }
    if (c.isString()) {
        const Value e = ValueComparison::operand(element);
        if (e.isNull())
            return false;
        if (e.isString())
            return ValueComparison::contains(c.toString(), e.toString(), options_);
    }
    invalidOperands(*this, QStringLiteral("a %1 cannot be looked for in a %2").arg(kindName(element), kindName(collection)));
}

bool ComparisonPredicate::isBetween(const Value& value, const Value& bounds) const
{
    const Value b = ValueComparison::operand(bounds);
    if (!b.isArray() || b.toArray().count() != 2)
        invalidOperands(*this, QStringLiteral("BETWEEN needs a list of two bounds, not a %1").arg(kindName(bounds)));
    const std::optional<int> low = ValueComparison::compare(value, b.toArray().at(0), options_);
    const std::optional<int> high = ValueComparison::compare(value, b.toArray().at(1), options_);
    return low && high && *low >= 0 && *high <= 0;
}

bool ComparisonPredicate::matches(const QString& text, const QString& pattern) const
{
    std::shared_ptr<const RegularExpression> expression;
    {
        std::lock_guard lock(matchCache_->mutex);
        if (!matchCache_->expression || matchCache_->pattern != pattern) {
            matchCache_->expression = ValueComparison::regularExpression(pattern, options_);
            matchCache_->pattern = pattern;
        }
        expression = matchCache_->expression;
    }
    return ValueComparison::matches(text, *expression, options_);
}

bool ComparisonPredicate::sendCustomSelector(const Value& left, const Value& right) const
{
    std::shared_ptr<const PredicateOperatorRegistry::Function> function;
    {
        std::lock_guard lock(matchCache_->mutex);
        const std::uint64_t generation = PredicateOperatorRegistry::generation();
        if (matchCache_->operatorGeneration != generation) {
            PredicateOperatorRegistry::Function found = PredicateOperatorRegistry::find(selector_);
            matchCache_->function =
                found ? std::make_shared<const PredicateOperatorRegistry::Function>(std::move(found)) : nullptr;
            matchCache_->operatorGeneration = generation;
        }
        function = matchCache_->function;
    }
    if (!function)
        invalidOperands(*this, QStringLiteral("no operator is registered for the selector \"%1\"").arg(selector_));
    return (*function)(left, right);
}

// ---------------------------------------------------------------- text, equality, copies

QString ComparisonPredicate::operatorFormat() const
{
    if (type_ == CustomSelector)
        return selector_;
    QString flags;
    if (options_ & CaseInsensitive)
        flags += QLatin1Char('c');
    if (options_ & DiacriticInsensitive)
        flags += QLatin1Char('d');
    if (options_ & Normalized)
        flags += QLatin1Char('n');
    return operatorSymbol(type_) + (flags.isEmpty() ? QString() : QLatin1Char('[') + flags + QLatin1Char(']'));
}

QString ComparisonPredicate::predicateFormat() const
{
    const QString prefix = modifier_ == Any ? QStringLiteral("ANY ") : modifier_ == All ? QStringLiteral("ALL ") : QString();
    const QString left = left_ ? left_->format() : QStringLiteral("nil");
    const QString right = right_ ? right_->format() : QStringLiteral("nil");
    return prefix + left + QLatin1Char(' ') + operatorFormat() + QLatin1Char(' ') + right;
}

bool ComparisonPredicate::isEqual(const Object& other) const
{
    const auto* p = dynamic_cast<const ComparisonPredicate*>(&other);
    return p && p->type_ == type_ && p->modifier_ == modifier_ && p->options_ == options_
        && p->selector_ == selector_ && sameExpression(p->left_, left_) && sameExpression(p->right_, right_);
}

std::size_t ComparisonPredicate::hash() const
{
    std::size_t h = std::size_t(type_) * 1000003u + std::size_t(modifier_) * 101u + options_;
    h = h * 31 + qHash(selector_);
    h = h * 31 + (left_ ? left_->hash() : 0);
    return h * 31 + (right_ ? right_->hash() : 0);
}

ObjectPtr ComparisonPredicate::copy() const
{
    return std::shared_ptr<ComparisonPredicate>(new ComparisonPredicate(*this));
}

ObjectPtr ComparisonPredicate::deepCopy() const
{
    std::shared_ptr<ComparisonPredicate> p(new ComparisonPredicate(*this));
    if (left_)
        p->left_ = std::static_pointer_cast<Expression>(left_->deepCopy());
    if (right_)
        p->right_ = std::static_pointer_cast<Expression>(right_->deepCopy());
    return p;
}

// ---------------------------------------------------------------- coding

void ComparisonPredicate::encodeWithCoder(KeyedArchiver& coder) const
{
    if (left_)
        coder.encodeObject(leftKey, Value(left_));
    if (right_)
        coder.encodeObject(rightKey, Value(right_));
    coder.encodeInteger(typeKey, type_);
    coder.encodeInteger(modifierKey, modifier_);
    coder.encodeInteger(optionsKey, options_);
    if (type_ == CustomSelector)
        coder.encodeObject(selectorKey, selector_);
}

namespace {

// A missing side stays null; anything but an expression is refused.
bool decodeExpression(KeyedUnarchiver& coder, const QString& key, ExpressionPtr* out)
{
    const Value value = coder.decodeObjectOfClasses(key, {Expression::archivedClassName()});
    if (coder.hasFailed())
        return false;
    if (value.isNull())
        return true;
    *out = value.as<Expression>();
    return *out || refuseArchive(coder, QStringLiteral("\"%1\" is not an expression").arg(key));
}

} // namespace

bool ComparisonPredicate::initWithCoder(KeyedUnarchiver& coder)
{
    Predicate::initWithCoder(coder);
    const qint64 type = coder.decodeInteger(typeKey);
    const qint64 modifier = coder.decodeInteger(modifierKey);
    const qint64 options = coder.decodeInteger(optionsKey);
    if (!isValidOperatorType(type))
        return refuseUnknownValue(coder, QStringLiteral("unknown comparison operator type %1").arg(type));
    if (!isModifier(modifier))
        return refuseUnknownValue(coder, QStringLiteral("unknown comparison modifier %1").arg(modifier));
    if (options < 0 || (quint64(options) & ~quint64(knownOptions)))
        return refuseUnknownValue(coder, QStringLiteral("unknown comparison options %1").arg(options));
    type_ = OperatorType(type);
    modifier_ = Modifier(modifier);
    options_ = unsigned(options);
    if (!decodeExpression(coder, leftKey, &left_) || !decodeExpression(coder, rightKey, &right_))
        return false;

    const bool hasSelector = coder.containsValue(selectorKey);
    if (type_ != CustomSelector)
        return !hasSelector
            || refuseArchive(coder, QStringLiteral("a custom selector on a comparison of type %1").arg(type));
    const Value selector = coder.decodeObject(selectorKey);
    if (!selector.isString() || !isWellFormedSelector(selector.toString()))
        return refuseArchive(coder, QStringLiteral("a custom-selector comparison without a well-formed selector"));
    if (!PredicateSelectorCheck::accepts(selector.toString()))
        return refuseArchive(coder, QStringLiteral("the selector \"%1\" is not allowed").arg(selector.toString()));
    selector_ = selector.toString();
    return true;
}

} // namespace platform
