/*
 * Renders a file counter as a plain number or as a run of letters. The value object in the context
 * supplies the number under one of two keys, picked by the behaviour, and the sequence type
 * decides whether it goes out unchanged or through the letter conversion. Both settings also take
 * part in copying, comparing, archiving and the rule signature, so a further setting has to be
 * carried through those methods too. Questions about the value's type go to the source token
 * first, if there is one.
 */
#include "model/tokens/CounterFormatToken.h"

#include "model/tokens/FilenameFormatTokenClass.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

using Counter = ComVantorel_FerloCounterFormatToken;
using platform::Value;

namespace {

// The first two strings are archive keys, so renaming them would cut off settings already saved.
// The last two are looked up on the value object while rendering.
const QString behaviorKey = QStringLiteral("behavior");
const QString sequenceTypeKey = QStringLiteral("sequenceType");
const QString persistentKey = QStringLiteral("persistentCounterValue");
const QString nonpersistentKey = QStringLiteral("nonpersistentCounterValue");

} // namespace

const ComVantorel_FerloFormatTokenClass& Counter::formatClass()
{
    static const ComVantorel_FerloFormatTokenSubclass<ComVantorel_FerloFilenameFormatTokenClass> counterClass(
        archivedClassName(), ComVantorel_FerloFilenameFormatToken::formatClass());
    return counterClass;
}

std::shared_ptr<Counter> Counter::initWithName(const QString& name, const QString& displayValue)
{
    return newToken<Counter>(name, displayValue);
}

QString Counter::lettersForNumber(quint64 number)
{
    QString letters;
    while (number > 0) {
        // Letters have no zero digit, so one is taken off before each division to map 1..26 onto
        // a..z. For 28: 27 % 26 = 1 gives b, 27 / 26 = 1 stays, then 0 gives a, making "ab".
        // Without this step 26 would come out as "ba".
        --number;
        letters.prepend(QChar(u'a' + static_cast<char16_t>(number % 26)));
        number /= 26;
    }
    return letters;
}

Value Counter::valueWithContext(ComVantorel_FerloFormatContext& context) const
{
    const Value number = valueOfObjectForKey(context.value, behavior_ == AlwaysIncrement ? persistentKey : nonpersistentKey);
    // A value that is not a number is passed on as it came, even when letters are asked for.
    if (sequenceType_ != Letters || !number.isNumber())
        return number;
    // Negative numbers are raised to 0 before the unsigned cast, which would otherwise wrap them
    // to huge values and yield long letter runs. Zero gives no letters.
    return lettersForNumber(static_cast<quint64>(std::max<qint64>(number.toInteger(), 0)));
}

bool Counter::isTextValued() const
{
    const TokenPtr source = sourceFormatToken();
    // The sequence type counts only without a source token; with one, the answer is entirely the
    // source's.
    return source ? source->isTextValued() : sequenceType_ == Letters;
}

bool Counter::isNumberValued() const
{
    const TokenPtr source = sourceFormatToken();
    return source ? source->isNumberValued() : sequenceType_ == Digits;
}

bool Counter::isDateValued() const
{
    const TokenPtr source = sourceFormatToken();
    return source && source->isDateValued();
}

bool Counter::isListValued() const
{
    const TokenPtr source = sourceFormatToken();
    return source && source->isListValued();
}

QString Counter::ruleSignatureBody() const
{
    return QStringLiteral(":bh%1:sq%2").arg(behavior_).arg(sequenceType_)
        + ComVantorel_FerloFilenameFormatToken::ruleSignatureBody();
}

bool Counter::isEqual(const platform::Object& other) const
{
    if (!ComVantorel_FerloFilenameFormatToken::isEqual(other))
        return false;
    const auto* counter = dynamic_cast<const Counter*>(&other);
    return counter && counter->behavior_ == behavior_ && counter->sequenceType_ == sequenceType_;
}

platform::ObjectPtr Counter::copy() const
{
    auto token = std::make_shared<Counter>();
    copyFilenameFieldsInto(*token);
    token->behavior_ = behavior_;
    token->sequenceType_ = sequenceType_;
    return token;
}

void Counter::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    ComVantorel_FerloFilenameFormatToken::encodeWithCoder(coder);
    coder.encodeInteger(behaviorKey, behavior_);
    coder.encodeInteger(sequenceTypeKey, sequenceType_);
}

bool Counter::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloFilenameFormatToken::initWithCoder(coder))
        return false;
    behavior_ = coder.decodeInteger(behaviorKey);
    sequenceType_ = coder.decodeInteger(sequenceTypeKey);
    // Checked once after both reads, so a failure in either makes the whole decoding fail.
    return !coder.hasFailed();
}
