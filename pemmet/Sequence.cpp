#include "pemmet/Sequence.h"

#include "pemmet/Errors.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/Value.h"

#include <QStringList>

#include <cmath>

namespace {

const QString valuesKey = QStringLiteral("values");
const QString behaviorKey = QStringLiteral("behavior");
const QString indexKey = QStringLiteral("index");

} // namespace

ComVantorel_PemmetSequence::ComVantorel_PemmetSequence(std::vector<double> values, Behavior behavior)
    : values_(std::move(values)), behavior_(behavior)
{
}

std::optional<double> ComVantorel_PemmetSequence::nextObject()
{
    if (values_.empty())
        return std::nullopt;
    if (index_ >= values_.size()) {
        if (behavior_ == RepeatLast)
            return values_.back();
        index_ = 0;
    }
    return values_[index_++];
}

bool ComVantorel_PemmetSequence::isEqual(const platform::Object& other) const
{
    const auto* s = dynamic_cast<const ComVantorel_PemmetSequence*>(&other);
    return s && s->behavior_ == behavior_ && s->values_ == values_;
}

std::size_t ComVantorel_PemmetSequence::hash() const
{
    std::size_t h = static_cast<std::size_t>(behavior_);
    for (double v : values_)
        h = h * 31 + platform::Value(v).hash();
    return h;
}

QString ComVantorel_PemmetSequence::description() const
{
    QStringList texts;
    for (double v : values_)
        texts << platform::formatReal(v);
    return QLatin1Char('(') + texts.join(QStringLiteral(", ")) + QLatin1Char(')')
        + (behavior_ == RepeatLast ? QStringLiteral(" repeating the last") : QStringLiteral(" restarting"));
}

platform::ObjectPtr ComVantorel_PemmetSequence::copy() const
{
    return std::make_shared<ComVantorel_PemmetSequence>(*this);
}

void ComVantorel_PemmetSequence::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::Array values;
    for (double v : values_)
        values.append(v);
    coder.encodeObject(valuesKey, values);
    coder.encodeInteger(behaviorKey, behavior_);
    coder.encodeInteger(indexKey, static_cast<qint64>(index_));
}

bool ComVantorel_PemmetSequence::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value values = coder.decodeObject(valuesKey);
    const qint64 behavior = coder.decodeInteger(behaviorKey);
    const qint64 index = coder.decodeInteger(indexKey);
    auto invalid = [&coder](const char* why) {
        coder.failWithError({pemmetErrorDomain, PemmetErrorInvalidArchiveData, QString::fromLatin1(why)});
        return false;
    };
    if (!values.isNull() && !values.isArray())
        return invalid("A sequence's values must be a list of numbers.");
    values_.clear();
    for (const platform::Value& v : values.toArray()) {
        if (!v.isNumber() || !std::isfinite(v.toReal()))
            return invalid("A sequence's values must be a list of numbers.");
        values_.push_back(v.toReal());
    }
    if (behavior != RepeatLast && behavior != Restart)
        return invalid("A sequence's behaviour must be 0 or 1.");
    if (index < 0 || static_cast<std::size_t>(index) > values_.size())
        return invalid("A sequence's position lies outside its values.");
    behavior_ = static_cast<Behavior>(behavior);
    index_ = static_cast<std::size_t>(index);
    return true;
}
