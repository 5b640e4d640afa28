#pragma once

#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QList>

#include <memory>
#include <optional>
#include <utility>

// Everything conditions ask of tokens and patterns (format tokens, match
// tokens, match patterns, the script holders' token lists), in one place.
// Tokens travel as objects; one that is not a token of the kind asked for
// answers nothing.
class ComVantorel_FerloConditionTokens {
public:
    using TokenList = QList<platform::ObjectPtr>;
    using Range = std::pair<qint64, qint64>;

    ComVantorel_FerloConditionTokens() = delete;

    // The tokens that can appear in a comparison: the elements of a pattern
    // value (or of a list value) when the operator takes a pattern;
    // otherwise an OSA script value's output attributes, then its input
    // attributes; in either case followed by a predicate proxy token on the
    // left side.
    static TokenList potentialTokens(const platform::Value& attribute, const platform::Value& value,
                                     bool hasPatternValue);

    // The distinct custom match tokens, the capture tokens, the custom match
    // tokens referred to (their root tokens, distinct) and the tokens that
    // refer to a custom token, among `tokens`.
    static TokenList customTokensFromPattern(const TokenList& tokens);
    static TokenList captureTokensFromPattern(const TokenList& tokens);
    static TokenList referencedTokensFromTokens(const TokenList& tokens);
    static TokenList referencingTokensFromTokens(const TokenList& tokens);
    // The root token of every match token among `tokens` that defines a
    // custom token (custom token type other than 0), once per definition.
    static TokenList customTokenDefinitions(const TokenList& tokens);

    // The end of a token's source chain when it is a match token, else null.
    static platform::ObjectPtr rootToken(const platform::ObjectPtr& token);
    // The custom token a referencing token or a predicate proxy token reads;
    // null when its source is gone.
    static platform::ObjectPtr referencedRoot(const platform::ObjectPtr& object);
    // The value the token captured in the last match; null when none.
    static platform::Value objectValue(const platform::ObjectPtr& token);
    // The range of text it captured; none when it captured nothing.
    static std::optional<Range> capturedRange(const platform::ObjectPtr& token);
    static void resetMatchState(const platform::ObjectPtr& token);
    // A token as it stands on the left side of a condition: a custom match
    // token's predicate proxy token; null for a plain format token.
    static platform::ObjectPtr tokenForPredicates(const platform::ObjectPtr& token);
    // Whether `object` is a token of the format-token family.
    static bool isFormatToken(const platform::ObjectPtr& object);

    // The range a pattern value matched in the last evaluation; none when
    // the value is no pattern or did not match.
    static std::optional<Range> matchedRange(const platform::Value& pattern);
};
