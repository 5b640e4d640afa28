#pragma once

#include "model/tokens/FormatToken.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

// One element of a match pattern: a format token that also knows a regular
// expression. Conditions that test whether a name matches, or whether a
// text contains a match, hold patterns of literal strings, format tokens and
// match tokens; patternStringFromTokens turns such a pattern into the text
// of an ICU regular expression, which ComVantorel_FerloPattern matches.
//
// Built-in tokens stand for kinds of characters: "letter", "word", "digit",
// "number", "letter or digit", "letters and digits", "symbol", "symbols",
// "character", "characters", "anything" (their expressions use
// non-capturing groups only). The palette's prototypes "custom" and "date
// custom" start the user's custom tokens: capture tokens named
// "ferlocustomtoken:<name>", whose sub-tokens form a sub-pattern; the text a
// custom token matches is captured, and its value (objectValue: the text,
// or for a date custom token the date assembled from its date parts or
// found by the date detector) is then available to later conditions and to
// the rule's actions. A custom token placed in a pattern refers to the
// rule's definition token (its source token); the captured value, object
// value, identifier, type and name live on the definition, so every
// occurrence in a rule shares them. Once a custom token holds a value, a
// later pattern matches exactly that value.
//
// Option bits of patternStringFromTokens and regexWithOptions:
// - 0x80 (subPattern): no anchoring (a sub-pattern or a raw segment);
// - 0x100 (contentSearch): a search inside text content: no anchoring, a
//   leading "anything" is dropped, white space in literal text matches any
//   run of blanks;
// - 0x200 (ignoreValues): the expression of the token's pattern even when
//   it holds a value;
// - neither 0x80 nor 0x100: a whole-name match, "^...$".
//
// Signature text (description): the format token's "{name...}" followed by
// ":cap" for a capture token and ":auto" for a date token that detects its
// date. Archived as "ComVantorel_FerloMatchToken" with the format token's
// keys and "isCaptureToken", "customTokenType", "identifier", "autodetect".
//
// Used on the thread that evaluates the rule; nothing is locked.
class ComVantorel_FerloMatchToken : public ComVantorel_FerloFormatToken {
public:
    using MatchTokenPtr = std::shared_ptr<ComVantorel_FerloMatchToken>;
    using MatchTokenList = QList<MatchTokenPtr>;
    using Range = std::pair<qint64, qint64>;

    enum Option : quint64 { subPattern = 0x80, contentSearch = 0x100, ignoreValues = 0x200 };
    enum CustomType : quint64 { notCustom = 0, customText = 1, customDate = 2 };
    enum TypeMask : quint32 { textMask = 1, numberMask = 2 };

    static inline const QString customTokenPrefix = QStringLiteral("ferlocustomtoken:");
    // `name` without customTokenPrefix, as the user named the token.
    static QString withoutCustomPrefix(const QString& name)
    {
        return name.startsWith(customTokenPrefix) ? name.sliced(customTokenPrefix.size()) : name;
    }
    static inline const QString anythingName = QStringLiteral("anything");
    // What fills a run of white space of literal text in content searches.
    static inline const QString whiteSpaceClass =
        QStringLiteral("[\\p{Space_Separator}\\p{Control}\\p{Line_Separator}\\p{Paragraph_Separator}]+");

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloMatchToken"); }
    static const ComVantorel_FerloFormatTokenClass& matchClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return matchClass(); }

    // ---- class operations

    // A copy of the built-in token of that name; none for an unknown name.
    static MatchTokenPtr tokenWithName(const QString& name);
    // The regular-expression text of a pattern (see the class comment).
    static QString patternStringFromTokens(const platform::Array& tokens, ComVantorel_FerloFormatContext& context);
    static QString patternStringFromTokens(const platform::Array& tokens, quint64 options);
    // The distinct match tokens whose custom type is not 0.
    static MatchTokenList customTokensFromPattern(const platform::Array& tokens);
    // The capture tokens of every match token of the pattern, in order.
    static MatchTokenList captureTokensFromPattern(const platform::Array& tokens);
    // The first match token of the pattern with that name, or none.
    static MatchTokenPtr tokenWithNameInPattern(const QString& name, const platform::Array& tokens);
    // One new definition token per distinct match-token name of the
    // pattern, linked as source token of the first token of that name.
    static MatchTokenList newSourceTokensFromPattern(const platform::Array& tokens);
    // `text` with every regular-expression metacharacter escaped.
    static QString escapedPattern(const QString& text);

    // ---- making tokens

    // A built-in token (initWithName:displayValue:pattern:typeMask:).
    static MatchTokenPtr initWithName(const QString& name, const QString& displayValue, const QString& pattern,
                                      quint32 typeMask);
    // A custom token "ferlocustomtoken:<name>" of type 1 (text) or 2 (date),
    // displayed as its indicator, a blank and the name.
    static MatchTokenPtr initCustomTokenWithName(const QString& name, quint64 type);
    // For decoding and copies.
    ComVantorel_FerloMatchToken() = default;

    // ---- fields

    // Renames the token (and its source token); a custom token's display
    // value follows the name.
    void setName(const QString& name);
    // A custom token's label is the name without its "ferlocustomtoken:" prefix.
    QString labelText() const;
    // The expression of a built-in token; null for custom tokens.
    virtual QString patternString() const;
    void setPatternString(const QString& pattern) { patternString_ = pattern; }
    bool isCaptureToken() const override { return isCaptureToken_; }
    void setCaptureToken(bool capture) { isCaptureToken_ = capture; }
    quint32 typeMask() const { return typeMask_; }
    void setTypeMask(quint32 mask) { typeMask_ = mask; }
    quint64 customTokenType() const override;
    void setCustomTokenType(quint64 type) { customTokenType_ = type; }
    bool isCustomToken() const { return customTokenType() != notCustom; }
    bool isCustomMatchToken() const override { return isCustomToken(); }
    std::optional<quint64> identifier() const override;
    void setIdentifier(std::optional<quint64> identifier);
    bool doesAutodetect() const { return autodetect_; }
    void setAutodetect(bool autodetect) { autodetect_ = autodetect; }
    MatchTokenPtr sourceMatchToken() const;

    // ---- match state

    // What the last match captured: the own value, or, when that is the
    // empty string of a token with sub-tokens, the text rebuilt from the
    // sub-tokens' captures and literals.
    platform::Value capturedValue() const;
    // Stores on the source token when there is one; a stored value derives
    // the object value at once.
    void setCapturedValue(const platform::Value& value);
    // The own range united with the sub-tokens' ranges (ranges of tokens
    // that captured nothing are skipped); none when nothing was captured.
    std::optional<Range> capturedRange() const override;
    void setCapturedRange(std::optional<Range> range) { capturedRange_ = range; }
    platform::Value objectValue() const override;
    void setObjectValue(const platform::Value& value) override;
    // Clears the own captured value, object value and range, and the sub-tokens'.
    void resetMatchState() override;
    // Derives the object value from the capture (nothing when one is present).
    void generateObjectValue();

    // ---- patterns

    // The regular-expression text of this one token.
    QString regexWithOptions(quint64 options) const;
    // Nothing for a token that captures nothing; a date custom token that does
    // not detect its date answers its sub-tokens' capture tokens; otherwise itself.
    MatchTokenList captureTokens();

    // The token that renders this custom token's value in the patterns of
    // actions: the source token's when there is one, else a new file-name
    // token of the same name reading this token's root token. (Conditions
    // make their proxy token with ComVantorel_FerloConditionTokens.)
    std::shared_ptr<ComVantorel_FerloFormatToken> tokenForFormatting() const;

    // ---- rendering and kinds

    // Example renderings (0x02) show the display text (a date custom token:
    // the current date); otherwise the object value of a capture token, else "".
    platform::Value valueWithContext(ComVantorel_FerloFormatContext& context) const override;
    bool isTextValued() const override;
    bool isNumberValued() const override;
    bool isDateValued() const override;
    bool isListValued() const override { return false; }
    bool isReferencingToken() const override { return false; }
    bool ferloIsValid() const override;
    QString ruleSignatureBody() const override;

    // ---- what rules and conditions use

    bool isMatchToken() const override { return true; }
    std::optional<quint64> customTokenIdentifier() const override { return identifier(); }
    void setCustomTokenIdentifier(std::optional<quint64> identifier) override { setIdentifier(identifier); }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    // Copies the match fields into `copy` (a blank token of the same class).
    void copyMatchFieldsInto(ComVantorel_FerloMatchToken& copy) const;
    // The date rendered from the date parts of a date custom token (0x80
    // added), or "" when it holds no date.
    QString renderedHeldDate(const platform::Value& held, quint64 options) const;
    // The date assembled from the date-part sub-tokens' captures.
    platform::Value assembledDate() const;
    // Resets the display value from the name: indicator, blank, name without prefix.
    void resetCustomDisplayValue();

private:
    QString capturedTextFromSubTokens() const;

    platform::Value capturedValue_;
    std::optional<Range> capturedRange_;
    platform::Value objectValue_;
    QString patternString_;
    bool isCaptureToken_ = false;
    quint32 typeMask_ = 0;
    quint64 customTokenType_ = 0;
    std::optional<quint64> identifier_;
    bool autodetect_ = false;
};
