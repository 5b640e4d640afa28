#include "model/files/ScriptConditionEnvironment.h"

#include "model/files/FileData.h"
#include "model/files/RankToken.h"
#include "model/files/ValueWrapper.h"

#include "pemmet/Logging.h"

#include <atomic>

namespace {

std::atomic<const ComVantorel_FerloScriptConditionEnvironment*> installed{nullptr};

std::shared_ptr<ComVantorel_FerloRankToken> rankToken(const platform::Value& attribute)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(attribute.toObject());
}

} // namespace

ComVantorel_FerloScriptConditionEnvironment::ComVantorel_FerloScriptConditionEnvironment(Settings settings)
    : settings_(std::move(settings)), previous_(installed.exchange(this))
{
}

ComVantorel_FerloScriptConditionEnvironment::~ComVantorel_FerloScriptConditionEnvironment()
{
    installed.store(previous_);
}

ComVantorel_FerloScriptConditionEnvironment::Settings ComVantorel_FerloScriptConditionEnvironment::current()
{
    const ComVantorel_FerloScriptConditionEnvironment* environment = installed.load();
    Settings settings = environment ? environment->settings_ : Settings();
    const auto fallback = matchTokenAccess();
    if (!settings.outputAttributes.name)
        settings.outputAttributes.name = fallback.name;
    if (!settings.outputAttributes.setCapturedValue)
        settings.outputAttributes.setCapturedValue = fallback.setCapturedValue;
    return settings;
}

ComVantorel_FerloOSAScript::OutputAttributeAccess ComVantorel_FerloScriptConditionEnvironment::matchTokenAccess()
{
    ComVantorel_FerloOSAScript::OutputAttributeAccess access;
    access.name = [](const platform::Value& attribute) {
        const auto token = rankToken(attribute);
        return token ? token->name() : QString();
    };
    access.setCapturedValue = [](const platform::Value& attribute, const platform::Value& value) {
        if (const auto token = rankToken(attribute))
            token->setObjectValue(value);
    };
    return access;
}

namespace {

// What a log line calls the kind of a value.
QString kindOf(const platform::Value& value)
{
    using Type = platform::Value::Type;
    switch (value.type()) {
    case Type::Null: return QStringLiteral("NSNull");
    case Type::Bool:
    case Type::Integer:
    case Type::Real: return QStringLiteral("NSNumber");
    case Type::String: return QStringLiteral("NSString");
    case Type::Date: return QStringLiteral("NSDate");
    case Type::Data: return QStringLiteral("NSData");
    case Type::Uid: return QStringLiteral("UID");
    case Type::Array: return QStringLiteral("NSArray");
    case Type::Dictionary: return QStringLiteral("NSDictionary");
    case Type::Object: return value.toObject()->className();
    }
    return QString();
}

bool isEmptyTokenValue(const platform::Value& value)
{
    return value.isNull() || (value.isString() && value.toString().isEmpty());
}

} // namespace

platform::Array ComVantorel_FerloScriptConditionEnvironment::inputValues(ComVantorel_FerloFileData& file,
                                                                         const ComVantorel_FerloOSAScript& script)
{
    const FormatTokenValue formatTokenValue = current().formatTokenValue;
    platform::Array values;
    for (const platform::Value& entry : script.inputAttributes()) {
        if (const auto tokenValue = formatTokenValue ? formatTokenValue(entry) : std::nullopt) {
            values.append(isEmptyTokenValue(*tokenValue) ? platform::Value() : *tokenValue);
        } else if (entry.isString()) {
            values.append(ComVantorel_FerloValueWrapper::unwrapped(file.valueForKey(entry.toString())));
        } else {
            PemmetLog(QStringLiteral("Unknown input attribute declaration type for %1: %2")
                          .arg(entry.description(), kindOf(entry)));
        }
    }
    return values;
}
