#include "model/rules/PredicateProxyToken.h"

#include "model/files/Date.h"
#include "model/files/String.h"
#include "model/tokens/ConditionToken.h"
#include "pemmet/Logging.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/core/KeyedArchiveLayout.h"

#include <QHash>

#include <limits>

using platform::Value;

namespace {

// The format token's coding keys.
const QString nameKey = QStringLiteral("name");
const QString alternateFormatIndexKey = QStringLiteral("alternateFormatIndex");
const QString caseKey = QStringLiteral("case");
const QString listSelectionKey = QStringLiteral("listSelection");
const QString integerDigitsKey = QStringLiteral("integerDigits");
const QString sourceTokenKey = QStringLiteral("sourceToken");
const QString matchTokenClassName = QStringLiteral("ComVantorel_FerloMatchToken");
// A format token renders the whole of a list value.
constexpr qint64 wholeList = std::numeric_limits<qint64>::max();
// The custom token type of a date custom token.
constexpr quint64 dateCustomToken = 2;

int sign(double difference) { return difference < 0 ? -1 : (difference > 0 ? 1 : 0); }

} // namespace

void ComVantorel_FerloPredicateProxyToken::registerClasses()
{
    static std::once_flag once;
    std::call_once(
        once, [] { platform::ClassRegistry::add<ComVantorel_FerloPredicateProxyToken>({formatTokenClassName()}); });
}

std::shared_ptr<ComVantorel_FerloPredicateProxyToken>
ComVantorel_FerloPredicateProxyToken::initWithName(const QString& name, const QString& displayValue)
{
    auto token = std::make_shared<ComVantorel_FerloPredicateProxyToken>();
    token->name_ = name;
    token->displayValue_ = displayValue;
    return token;
}

// ------------------------------------------------------------ the custom token

QString ComVantorel_FerloPredicateProxyToken::name() const
{
    const auto source = sourceToken();
    return source ? source->name() : name_;
}

QString ComVantorel_FerloPredicateProxyToken::displayValue() const
{
    if (const auto source = sourceToken())
        return source->displayValue();
    return displayValue_.isNull() ? name() : displayValue_;
}

std::shared_ptr<ComVantorel_FerloConditionToken> ComVantorel_FerloPredicateProxyToken::sourceToken() const
{
    return sourceToken_.lock();
}

platform::ObjectPtr ComVantorel_FerloPredicateProxyToken::sourceObject() const
{
    return std::dynamic_pointer_cast<platform::Object>(sourceToken());
}

void ComVantorel_FerloPredicateProxyToken::setSourceToken(const std::shared_ptr<ComVantorel_FerloConditionToken>& token)
{
    sourceToken_ = token;
}

int ComVantorel_FerloPredicateProxyToken::type() const
{
    const auto source = sourceToken();
    return source && source->customTokenType() == dateCustomToken ? 1 : 0;
}

QString ComVantorel_FerloPredicateProxyToken::identifier() const
{
    // A custom token never given an identifier keeps its history under the bare prefix.
    const auto source = sourceToken();
    const std::optional<quint64> id = source ? source->identifier() : std::nullopt;
    return identifierPrefix + (id ? QString::number(*id) : QString());
}

Value ComVantorel_FerloPredicateProxyToken::value() const
{
    const auto source = sourceToken();
    const Value captured = ComVantorel_FerloValueWrapper::unwrapped(source ? source->objectValue() : Value());
    if (captured.isString())
        return ComVantorel_FerloString::ferloStringWithString(captured.toString());
    if (captured.isDate())
        return ComVantorel_FerloDate::ferloDateWithDate(captured.toDate());
    if (!captured.isNull()) {
        PemmetLog(QStringLiteral("Value '%1' received for unknown attribute type: %2")
                      .arg(captured.description())
                      .arg(type()));
        return captured;
    }
    if (type() == 1)
        return ComVantorel_FerloDate::ferloNullDate();
    return ComVantorel_FerloString::ferloStringWithString(QString(QLatin1String("")));
}

std::shared_ptr<ComVantorel_FerloPredicateProxyToken> ComVantorel_FerloPredicateProxyToken::tokenForPredicates()
{
    return std::static_pointer_cast<ComVantorel_FerloPredicateProxyToken>(shared_from_this());
}

// ------------------------------------------------------------ order

int ComVantorel_FerloPredicateProxyToken::compareForDisplay(const Value& other) const
{
    const auto token = other.as<ComVantorel_FerloPredicateProxyToken>();
    if (!token)
        return -1;
    const int order = QString::compare(displayValue(), token->displayValue());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

std::optional<int> ComVantorel_FerloPredicateProxyToken::compare(const Value& other) const
{
    const Value current = value();
    if (const auto date = current.as<ComVantorel_FerloDate>())
        return date->compare(other);
    throw platform::FerloException(ruleEvaluationException,
                                   QStringLiteral("Unrecognized object sent to predicate proxy's -compare method: %1")
                                       .arg(current.description()));
}

std::optional<int> ComVantorel_FerloPredicateProxyToken::compareTo(const Value& other) const { return compare(other); }

std::optional<int> ComVantorel_FerloPredicateProxyToken::compareDate(platform::Date date) const
{
    const auto current = value().as<ComVantorel_FerloDate>();
    if (!current)
        return std::nullopt;
    return sign(date.timeIntervalSinceReferenceDate() - current->timeIntervalSinceReferenceDate());
}

Value ComVantorel_FerloPredicateProxyToken::plainValue() const
{
    return ComVantorel_FerloValueWrapper::unwrapped(value());
}

// ------------------------------------------------------------ binding

std::shared_ptr<ComVantorel_FerloFileData> ComVantorel_FerloPredicateProxyToken::fileData() const
{
    std::lock_guard lock(bindingMutex_);
    return fileData_.lock();
}

void ComVantorel_FerloPredicateProxyToken::setFileData(const std::weak_ptr<ComVantorel_FerloFileData>& fileData)
{
    std::lock_guard lock(bindingMutex_);
    fileData_ = fileData;
}

// ------------------------------------------------------------ object

bool ComVantorel_FerloPredicateProxyToken::isEqual(const platform::Object& other) const
{
    if (const auto* token = dynamic_cast<const ComVantorel_FerloPredicateProxyToken*>(&other))
        return name_ == token->name();
    const Value current = value();
    const Value otherValue(std::const_pointer_cast<platform::Object>(other.shared_from_this()));
    if (const auto wrapper = current.as<ComVantorel_FerloValueWrapper>())
        return wrapper->isEqualToValue(otherValue);
    return current.isEqual(otherValue);
}

std::size_t ComVantorel_FerloPredicateProxyToken::hash() const { return qHash(name_); }

QString ComVantorel_FerloPredicateProxyToken::description() const
{
    // A text custom token's signature carries its (unchanged) letter case.
    const auto source = sourceToken();
    const bool textValued = source && source->customTokenType() != dateCustomToken;
    return QLatin1Char('{') + name() + (textValued ? QStringLiteral(":sc0") : QString()) + QLatin1Char('}');
}

platform::ObjectPtr ComVantorel_FerloPredicateProxyToken::copy() const
{
    auto token = initWithName(name_, displayValue_);
    token->setSourceToken(sourceToken());
    return token;
}

void ComVantorel_FerloPredicateProxyToken::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(nameKey, name());
    coder.encodeInteger(alternateFormatIndexKey, 0);
    coder.encodeInteger(caseKey, 0);
    coder.encodeInteger(listSelectionKey, wholeList);
    coder.encodeInteger(integerDigitsKey, 0);
    if (const platform::ObjectPtr source = sourceObject())
        coder.encodeConditionalObject(sourceTokenKey, source);
}

bool ComVantorel_FerloPredicateProxyToken::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const Value name = coder.decodeObject(nameKey);
    // The source token is held weakly, so it may be one that holds this token.
    const Value source = coder.decodeWeakObjectOfClasses(sourceTokenKey, {matchTokenClassName});
    if (coder.hasFailed())
        return false;
    const auto sourceToken = std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(source.toObject());
    if (!(name.isString() || name.isNull()) || (!source.isNull() && !sourceToken)) {
        coder.failWithError(platform::Error {
            QString::fromLatin1(platform::keyedarchive::errorDomain), platform::keyedarchive::errorCodeCorrupt,
            QStringLiteral("A predicate proxy token whose name or custom token is of another kind.")});
        return false;
    }
    name_ = name.toString();
    sourceToken_ = sourceToken;
    return true;
}
