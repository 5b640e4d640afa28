#include "model/files/ScriptConditionEnvironment.h"

#include "model/files/RankToken.h"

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
