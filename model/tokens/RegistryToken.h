#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// What a rule's custom-token table and an action's token lists need of a
// format or match token: its name, the canonical token it takes its value
// from (its source token), the custom token's identifier, and its
// sub-tokens. The token classes implement it (they derive from
// platform::Object as well); copies are made with platform::Object::copy().
class ComVantorel_FerloRegistryToken {
public:
    virtual ~ComVantorel_FerloRegistryToken() = default;

    virtual QString registryName() const = 0;
    // A match token (archived as, or derived from, "ComVantorel_FerloMatchToken").
    virtual bool isMatchToken() const = 0;

    // The token this one takes its value from; held weakly. None clears it.
    virtual platform::ObjectPtr sourceToken() const = 0;
    virtual void setSourceToken(const platform::ObjectPtr& source) = 0;

    // The custom token's identifier (none for a token never given one).
    virtual std::optional<quint64> customTokenIdentifier() const = 0;
    virtual void setCustomTokenIdentifier(std::optional<quint64> identifier) = 0;

    // The tokens inside this one (a tag token's parts); an empty list for none.
    virtual platform::Array subTokens() const = 0;
    virtual void setSubTokens(const platform::Array& subTokens) = 0;
};
