#include "model/rules/FireTimePrediction.h"

#include "model/engine/RuleEngine.h"
#include "model/files/Date.h"
#include "model/files/FileData.h"
#include "model/files/UserCalendar.h"
#include "model/rules/ConditionAttribute.h"
#include "model/rules/DateOperators.h"
#include "model/rules/ComparisonBehaviour.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/ConditionSideData.h"
#include "model/rules/Selectors.h"
#include "model/tokens/TimeRecurrence.h"
#include "pemmet/Logging.h"
#include "pemmet/Measurement.h"
#include "pemmet/Time.h"
#include "pemmet/Unit.h"

namespace {

using platform::ComparisonPredicate;
using platform::Date;
using Calendar = ComVantorel_FerloUserCalendar;

const QString predictionTag = QStringLiteral("PREDICTION");
constexpr double never = pemmetMaxTimeInterval;
// A recurrence "matches" for five minutes after its time of day.
constexpr double recurrenceWindow = 300.0;

void debugLog(const QString& line)
{
    if (pemmetDebugOn())
        PemmetLog(predictionTag, line);
}

QString describe(const std::optional<Date>& date)
{
    return date ? date->description() : QStringLiteral("(null)");
}

// What every case of the prediction reads.
struct Facts {
    const ComVantorel_FerloFireTimePrediction::ConditionFacts* c = nullptr;
    const ComparisonPredicate* comparison = nullptr;
    ComVantorel_FerloFileData* file = nullptr;
    bool result = false;
    qint64 op = 0;
    Date processTime;              // P
    double processSeconds = 0.0;   // R
    const platform::Value* attributeValue = nullptr; // what the evaluation read, when known
    std::optional<Date> date;      // D
    std::optional<Calendar::Range> period; // of D, in the value's unit
    bool* shouldPoll = nullptr;

    void poll() const
    {
        if (shouldPoll)
            *shouldPoll = true;
    }
    void pollIf(bool condition) const
    {
        if (condition)
            poll();
    }
};

std::optional<Date> attributeDate(const Facts& f)
{
    const platform::Value& attribute = f.c->attribute;
    if (attribute.isString()) {
        if (f.c->attributeIsCurrentDate)
            return std::nullopt;
        if (f.attributeValue)
            return ComVantorel_FerloConditionAttribute::dateOf(*f.attributeValue);
        return ComVantorel_FerloConditionAttribute::dateOf(f.file->valueForKey(attribute.toString()));
    }
    return ComVantorel_FerloConditionAttribute::dateOf(attribute);
}

std::optional<Date> recurrenceDateAfter(const platform::Value& value, Date date)
{
    const auto recurrence = value.as<ComVantorel_FerloTimeRecurrence>();
    return recurrence ? recurrence->nextRecurrenceDateForDate(date) : std::nullopt;
}

double seconds(const std::optional<Date>& date) { return date ? date->timeIntervalSinceReferenceDate() : never; }

// Case 2: (true and ==) or (false and !=): the answer holds until the period ends.
double equalHolds(const Facts& f)
{
    debugLog(QStringLiteral("DEBUG: Handling EQUAL/TRUE or NOTEQUAL/FALSE"));
    if (!f.c->valueIsDateLike)
        return f.period ? f.period->end().timeIntervalSinceReferenceDate() : never;
    f.pollIf(f.c->attributeIsAccessDate || f.c->valueIsAccessDate);
    return never;
}

// Case 3: (false and ==) or (true and !=): the date may enter the period.
double equalFails(const Facts& f)
{
    debugLog(QStringLiteral("DEBUG: Handling EQUAL/FALSE or NOTEQUAL/TRUE"));
    if (!f.c->value.isString())
        return never;
    double time = never;
    if (!f.c->valueIsDateLike && f.period && f.processTime <= f.period->start)
        time = f.period->start.timeIntervalSinceReferenceDate();
    if (f.c->attributeIsAccessDate || f.c->valueIsAccessDate) {
        const std::optional<Date> other =
            ComVantorel_FerloConditionAttribute::dateOf(f.file->valueForKey(f.c->value.toString()));
        if (f.date && other)
            f.pollIf((f.c->attributeIsAccessDate && *f.date < *other) || (f.c->valueIsAccessDate && *f.date > *other));
    }
    return time;
}

// Case 5: a "before" test that fails: the date lies in the named period or
// after it, and lies before it once the period that holds the date is over.
double lessThanFails(const Facts& f)
{
    debugLog(QStringLiteral("DEBUG: Handling LESS THAN/FALSE"));
    if (f.c->valueIsDateLike) {
        f.pollIf(f.c->valueIsAccessDate);
        return never;
    }
    if (!f.period)
        return never;
    const double end = f.period->end().timeIntervalSinceReferenceDate();
    return f.processSeconds < end ? end : never;
}

// Case 7: "after" that holds: it stops holding when the period of the date begins.
double greaterThanHolds(const Facts& f)
{
    debugLog(QStringLiteral("DEBUG: Handling GREATER THAN/TRUE"));
    if (f.c->valueIsAccessDate) {
        f.poll();
        return never;
    }
    if (f.c->valueIsDateLike || !f.period)
        return never;
    return f.period->start.timeIntervalSinceReferenceDate();
}

// The date an in-the-last test stops holding (sign 1: `date` plus the
// amount) or an in-the-next test starts holding (sign -1: minus it); none
// when the value is no amount. A calendar amount that has already run out
// by now is stepped on day by day (the rule engine's prediction).
std::optional<Date> movedByAmount(const platform::Value& amount, Date date, int sign)
{
    const auto measurement = amount.as<ComVantorel_PemmetMeasurement>();
    if (sign > 0 && measurement && measurement->unit()
        && measurement->unit()->dimension() == ComVantorel_PemmetUnit::calendarDimension)
        return Date(ComVantorel_FerloRuleEngine::predictedTimeForDateComponents(measurement->dateComponents(), date));
    if (!measurement && !amount.isNumber())
        return std::nullopt;
    return ComVantorel_FerloDateOperators::dateMovedByAmount(date, amount, sign < 0);
}

// A date that has passed the process time stays outside a last/next window.
double pastOrDate(const Facts& f)
{
    if (*f.date < f.processTime) {
        f.pollIf(f.c->attributeIsAccessDate);
        return never;
    }
    return f.date->timeIntervalSinceReferenceDate();
}

double isInTheLast(const Facts& f)
{
    if (!f.date)
        return never;
    if (f.result)
        return seconds(movedByAmount(f.c->value, *f.date, 1));
    return pastOrDate(f);
}

double isInTheNext(const Facts& f)
{
    if (!f.date)
        return never;
    if (f.result)
        return f.date->timeIntervalSinceReferenceDate();
    if (*f.date < f.processTime) {
        f.pollIf(f.c->attributeIsAccessDate);
        return never;
    }
    return seconds(movedByAmount(f.c->value, *f.date, -1));
}

double recurrence(const Facts& f, const QString& selector)
{
    if (selector == ComVantorel_FerloSelectors::matchesRecurrence) {
        if (f.result)
            return f.processSeconds + recurrenceWindow;
        return seconds(recurrenceDateAfter(f.c->value, f.processTime));
    }
    if (selector == ComVantorel_FerloSelectors::isBeforeRecurrence) {
        const std::optional<Date> next = recurrenceDateAfter(f.c->value, f.processTime);
        if (f.result || !next)
            return seconds(next);
        const auto day = Calendar::rangeOfUnit(Calendar::Unit::day, *next);
        return day ? day->start.timeIntervalSinceReferenceDate() : never;
    }
    if (!f.result) {
        const std::optional<Date> next = recurrenceDateAfter(f.c->value, f.processTime);
        return next ? next->timeIntervalSinceReferenceDate() + recurrenceWindow : never;
    }
    const auto day = Calendar::rangeOfUnit(Calendar::Unit::day, f.processTime);
    return day ? day->end().timeIntervalSinceReferenceDate() : never;
}

// Case 6.
double customSelector(const Facts& f)
{
    debugLog(QStringLiteral("DEBUG: Handling CUSTOM SELECTOR"));
    const QString& selector = f.comparison->customSelector();
    if (selector == ComVantorel_FerloSelectors::isInTheLast)
        return isInTheLast(f);
    if (selector == ComVantorel_FerloSelectors::isInTheNext)
        return isInTheNext(f);
    if (selector == ComVantorel_FerloSelectors::isEmpty) {
        f.pollIf(f.result && f.c->attributeIsAccessDate);
        return never;
    }
    const bool recurrenceSelector = selector == ComVantorel_FerloSelectors::matchesRecurrence
        || selector == ComVantorel_FerloSelectors::isBeforeRecurrence
        || selector == ComVantorel_FerloSelectors::isAfterRecurrence;
    if (recurrenceSelector && f.c->attributeIsCurrentDate)
        return recurrence(f, selector);
    return never;
}

double byCase(const Facts& f)
{
    using CP = ComparisonPredicate;
    const bool res = f.result;
    if ((res && f.op == CP::EqualTo) || (!res && f.op == CP::NotEqualTo))
        return equalHolds(f);
    if ((!res && f.op == CP::EqualTo) || (res && f.op == CP::NotEqualTo))
        return equalFails(f);
    if ((res && f.op == CP::LessThan) || (!res && f.op == CP::GreaterThan)) {
        debugLog(QStringLiteral("DEBUG: Handling LESS THAN/TRUE or GREATER THAN/FALSE"));
        f.pollIf(f.c->attributeIsAccessDate);
        return never;
    }
    if (f.op == CP::LessThan)
        return lessThanFails(f);
    if (f.op == CP::CustomSelector)
        return customSelector(f);
    if (f.op == CP::GreaterThan)
        return greaterThanHolds(f);
    return never;
}

} // namespace

ComVantorel_FerloFireTimePrediction::ConditionFacts
ComVantorel_FerloFireTimePrediction::conditionFacts(const ComparisonPredicate& comparison)
{
    using Attribute = ComVantorel_FerloConditionAttribute;
    const auto& behaviour = ComVantorel_FerloComparisonBehaviour::shared();
    ConditionFacts c;
    const platform::ExpressionPtr& left = comparison.leftExpression();
    c.keyPathNamesNoDate =
        left && left->expressionType() == platform::Expression::KeyPath && !Attribute::isDateKey(left->keyPath());
    c.attribute = behaviour.ferloAttribute(comparison);
    c.value = behaviour.ferloValue(comparison);
    const bool attributeIsKey = c.attribute.isString();
    const QString key = attributeIsKey ? c.attribute.toString() : QString();
    c.attributeIsDate = Attribute::isDateAttribute(c.attribute);
    c.attributeIsOpenMetaTags = attributeIsKey && key == QLatin1String("openMetaTags");
    c.attributeIsCurrentDate = attributeIsKey && key == QLatin1String("currentDateProxy");
    c.attributeIsAccessDate = attributeIsKey && key == QLatin1String("dateAccessed");
    c.valueIsAccessDate =
        !c.attributeIsAccessDate && c.value.isString() && c.value.toString() == QLatin1String("dateAccessed");
    c.valueIsDateLike = Attribute::isDateLikeValue(c.value);
    c.periodUnit = Attribute::periodUnit(c.value);
    return c;
}

bool ComVantorel_FerloFireTimePrediction::hasFixedFacts(const ComparisonPredicate& comparison)
{
    const platform::ExpressionPtr& left = comparison.leftExpression();
    const platform::ExpressionPtr& right = comparison.rightExpression();
    const auto isProxy = [](const platform::ExpressionPtr& side) {
        return side && side->expressionType() == platform::Expression::ConstantValue
            && ComVantorel_FerloConditionAttribute::proxyToken(side->constantValue());
    };
    return !isProxy(left) && !isProxy(right);
}

double ComVantorel_FerloFireTimePrediction::predictedFireTime(const ComparisonPredicate& comparison,
                                                              const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                                              bool result, bool* shouldPoll,
                                                              const platform::Value* attributeValue,
                                                              const ConditionFacts* facts)
{
    std::optional<ConditionFacts> own;
    if (!facts)
        facts = &own.emplace(conditionFacts(comparison));
    // Most conditions test no date: their answer never changes by itself,
    // which the key path alone tells.
    if (facts->keyPathNamesNoDate && !pemmetDebugOn()) {
        if (shouldPoll && facts->attributeIsOpenMetaTags)
            *shouldPoll = true;
        return never;
    }

    Facts f;
    f.c = facts;
    f.comparison = &comparison;
    f.file = file.get();
    f.result = result;
    f.op = comparison.predicateOperatorType();
    f.shouldPoll = shouldPoll;
    f.attributeValue = attributeValue;

    if (pemmetDebugOn())
        debugLog(QStringLiteral("DEBUG: Calculating fire time - predicate: %1 result: %2")
                     .arg(comparison.predicateFormat())
                     .arg(result ? 1 : 0));

    if (!facts->attributeIsDate) {
        f.pollIf(facts->attributeIsOpenMetaTags);
        return never;
    }

    f.processTime = file->processDate();
    f.processSeconds = f.processTime.timeIntervalSinceReferenceDate();
    f.date = attributeDate(f);
    if (facts->periodUnit && f.date)
        f.period = Calendar::rangeOfUnit(*facts->periodUnit, *f.date);
    if (pemmetDebugOn())
        debugLog(QStringLiteral("DEBUG: Date value: %1 Ref date: %2").arg(describe(f.date), f.processTime.description()));

    double time = byCase(f);
    if (pemmetDebugOn())
        debugLog(QStringLiteral("DEBUG: Next fire time: %1").arg(PemmetFormatDate(Date(time))));
    if (time < f.processSeconds) {
        debugLog(QStringLiteral("DEBUG: Warning: fire time is in the past"));
        time = never;
    }
    return time;
}

namespace {

// An item's own stored date compared with a date written into the condition
// ("modified before 1 March 2020"): every case of byCase() but the custom
// selectors answers never for it without polling, whatever the item's date
// and the process time, since the value names no period and no other date
// of the item. Access dates are left out: they ask for polling.
bool comparesStoredDateWithFixedDate(const platform::Predicate& node,
                                     const ComVantorel_FerloFireTimePrediction::ConditionFacts& facts)
{
    const auto* comparison = ComparisonPredicate::cast(&node);
    const platform::ExpressionPtr& left = comparison ? comparison->leftExpression() : nullptr;
    const platform::ExpressionPtr& right = comparison ? comparison->rightExpression() : nullptr;
    if (!left || left->expressionType() != platform::Expression::KeyPath || !right
        || right->expressionType() != platform::Expression::ConstantValue
        || comparison->predicateOperatorType() == ComparisonPredicate::CustomSelector)
        return false;
    // A written date names no period (periodUnit() reads names only), and
    // a key naming a date is never the OpenMeta tags.
    const platform::Value& value = facts.value;
    const bool fixedDate = value.isDate() || value.as<ComVantorel_FerloDate>();
    return fixedDate && facts.attributeIsDate && !facts.attributeIsCurrentDate && !facts.attributeIsAccessDate;
}

// One node of a tree, not what lies below it: see mayChangeByItself.
bool nodeStaysAsItIs(const platform::Predicate& node)
{
    switch (node.predicateKind()) {
    case platform::Predicate::Kind::comparison: {
        const auto* sideData = ComVantorel_FerloConditionSideData::find(node);
        const auto& facts = sideData ? sideData->predictionFacts() : std::nullopt;
        if (!facts)
            return false;
        return (facts->keyPathNamesNoDate && !facts->attributeIsOpenMetaTags)
            || comparesStoredDateWithFixedDate(node, *facts);
    }
    case platform::Predicate::Kind::compound: {
        // A group over the item's subfiles, siblings or parent predicts
        // (and logs) its own way.
        const auto* targeted = dynamic_cast<const ComVantorel_FerloCompoundPredicate*>(&node);
        return !targeted || targeted->predicateTarget() == ComVantorel_FerloCompoundPredicate::Target::file;
    }
    case platform::Predicate::Kind::other: break;
    }
    return false;
}

} // namespace

bool ComVantorel_FerloFireTimePrediction::mayChangeByItself(const platform::Predicate& condition)
{
    bool changes = false;
    condition.pemmetEnumerateSubpredicatesUsingBlock(
        platform::Predicate::ConstSubpredicateBlock([&](const platform::Predicate& node, bool* stop) {
            if (!nodeStaysAsItIs(node)) {
                changes = true;
                *stop = true;
            }
        }));
    return changes;
}
