#include "model/rules/ConditionTokens.h"

#include "model/rules/PredicateProxyToken.h"
#include "model/rules/ProxiedValue.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/ConditionPattern.h"
#include "model/tokens/ConditionToken.h"
#include "model/tokens/MatchToken.h"

using TokenList = ComVantorel_FerloConditionTokens::TokenList;

namespace {

std::shared_ptr<ComVantorel_FerloConditionToken> asToken(const platform::ObjectPtr& object)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(object);
}

void appendObjects(TokenList& list, const platform::Array& array)
{
    for (const platform::Value& element : array)
        if (platform::ObjectPtr object = element.toObject())
            list.append(std::move(object));
}

// A token as an object (the token classes derive from platform::Object).
platform::ObjectPtr asObject(const std::shared_ptr<ComVantorel_FerloConditionToken>& token)
{
    return std::dynamic_pointer_cast<platform::Object>(token);
}

std::shared_ptr<ComVantorel_FerloPredicateProxyToken> asProxy(const platform::ObjectPtr& object)
{
    return std::dynamic_pointer_cast<ComVantorel_FerloPredicateProxyToken>(object);
}

// A token that reads the value a custom token captured: a referencing
// format token, or a predicate proxy token.
bool isReferencing(const platform::ObjectPtr& object)
{
    if (asProxy(object))
        return true;
    const auto token = asToken(object);
    return token && token->isReferencingToken();
}


void appendOnce(TokenList& list, platform::ObjectPtr token)
{
    if (token && !list.contains(token))
        list.append(std::move(token));
}

} // namespace

TokenList ComVantorel_FerloConditionTokens::potentialTokens(const platform::Value& attribute,
                                                             const platform::Value& value, bool hasPatternValue)
{
    TokenList tokens;
    if (hasPatternValue) {
        if (const auto pattern = value.as<ComVantorel_FerloConditionPattern>())
            appendObjects(tokens, pattern->patternArray());
        else if (value.isArray())
            appendObjects(tokens, value.toArray());
    } else if (const auto script = value.as<ComVantorel_FerloOSAScript>()) {
        appendObjects(tokens, script->outputAttributes());
        appendObjects(tokens, script->inputAttributes());
    }
    if (attribute.as<ComVantorel_FerloProxiedValue>())
        tokens.append(attribute.toObject());
    return tokens;
}

TokenList ComVantorel_FerloConditionTokens::customTokensFromPattern(const TokenList& tokens)
{
    TokenList custom;
    for (const platform::ObjectPtr& object : tokens)
        if (const auto token = asToken(object); token && token->isCustomMatchToken())
            appendOnce(custom, object);
    return custom;
}

TokenList ComVantorel_FerloConditionTokens::captureTokensFromPattern(const TokenList& tokens)
{
    TokenList capture;
    for (const platform::ObjectPtr& object : tokens)
        if (const auto token = asToken(object); token && token->isCaptureToken())
            capture.append(object);
    return capture;
}

TokenList ComVantorel_FerloConditionTokens::referencedTokensFromTokens(const TokenList& tokens)
{
    TokenList referenced;
    for (const platform::ObjectPtr& object : tokens)
        if (isReferencing(object))
            appendOnce(referenced, referencedRoot(object));
    return referenced;
}

TokenList ComVantorel_FerloConditionTokens::referencingTokensFromTokens(const TokenList& tokens)
{
    TokenList referencing;
    for (const platform::ObjectPtr& object : tokens)
        if (isReferencing(object))
            referencing.append(object);
    return referencing;
}

TokenList ComVantorel_FerloConditionTokens::customTokenDefinitions(const TokenList& tokens)
{
    TokenList definitions;
    for (const platform::ObjectPtr& object : tokens)
        if (const auto token = asToken(object); token && token->customTokenType() != 0)
            if (platform::ObjectPtr root = asObject(token->rootToken()))
                definitions.append(std::move(root));
    return definitions;
}

platform::ObjectPtr ComVantorel_FerloConditionTokens::referencedRoot(const platform::ObjectPtr& object)
{
    if (const auto proxy = asProxy(object)) {
        const auto source = proxy->sourceToken();
        return source ? asObject(source->rootToken()) : nullptr;
    }
    return rootToken(object);
}

platform::ObjectPtr ComVantorel_FerloConditionTokens::rootToken(const platform::ObjectPtr& object)
{
    const auto token = asToken(object);
    return token ? asObject(token->rootToken()) : nullptr;
}

platform::Value ComVantorel_FerloConditionTokens::objectValue(const platform::ObjectPtr& token)
{
    const auto rankToken = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(token);
    return rankToken ? rankToken->objectValue() : platform::Value();
}

std::optional<ComVantorel_FerloConditionTokens::Range>
ComVantorel_FerloConditionTokens::capturedRange(const platform::ObjectPtr& object)
{
    const auto token = asToken(object);
    return token ? token->capturedRange() : std::nullopt;
}

void ComVantorel_FerloConditionTokens::resetMatchState(const platform::ObjectPtr& token)
{
    if (const auto rankToken = std::dynamic_pointer_cast<ComVantorel_FerloRankToken>(token))
        rankToken->resetMatchState();
}

platform::ObjectPtr ComVantorel_FerloConditionTokens::tokenForPredicates(const platform::ObjectPtr& object)
{
    if (const auto proxy = asProxy(object))
        return proxy->tokenForPredicates();
    // A match token stands in a condition as a proxy for its definition
    // (the token classes cannot make the proxy: it belongs to the conditions).
    if (const auto match = std::dynamic_pointer_cast<ComVantorel_FerloMatchToken>(object)) {
        if (const auto source = match->sourceMatchToken())
            return tokenForPredicates(source);
        auto made = ComVantorel_FerloPredicateProxyToken::initWithName(match->name());
        made->setSourceToken(match->rootToken());
        return made;
    }
    const auto token = asToken(object);
    return token ? token->tokenForPredicates() : nullptr;
}

bool ComVantorel_FerloConditionTokens::isFormatToken(const platform::ObjectPtr& object)
{
    return asToken(object) || asProxy(object);
}

std::optional<ComVantorel_FerloConditionTokens::Range>
ComVantorel_FerloConditionTokens::matchedRange(const platform::Value& value)
{
    const auto pattern = value.as<ComVantorel_FerloConditionPattern>();
    return pattern ? pattern->matchedRange() : std::nullopt;
}
