#pragma once

#include "model/files/RankToken.h"
#include "platform/core/Object.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

// What conditions need of a token inside a match pattern or a condition's
// value: which kind of custom token it is, the token it refers to, and the
// stretch of text its last match captured. The token classes of this module
// implement it (they derive from platform::Object as well).
class ComVantorel_FerloConditionToken : public ComVantorel_FerloRankToken {
public:
    // A token that captures a value for the rule's later conditions and actions.
    virtual bool isCustomMatchToken() const = 0;
    virtual bool isCaptureToken() const = 0;
    // A token that reads the value another token captured.
    virtual bool isReferencingToken() const = 0;
    virtual quint64 customTokenType() const = 0;
    // The token this one refers to, or itself.
    virtual std::shared_ptr<ComVantorel_FerloConditionToken> rootToken() const = 0;
    // Location and length, in the matched text, of what the last match captured.
    virtual std::optional<std::pair<qint64, qint64>> capturedRange() const = 0;
    // The object that stands for the token inside a predicate.
    virtual platform::ObjectPtr tokenForPredicates() = 0;
    // The custom token's identifier; none for a token never given one.
    virtual std::optional<quint64> identifier() const { return std::nullopt; }
    // The text a token field shows for the token.
    virtual QString displayValue() const { return name(); }
};
