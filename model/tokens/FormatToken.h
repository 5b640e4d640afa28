#pragma once

#include "model/files/FileAttributeReader.h"
#include "model/tokens/ConditionToken.h"
#include "model/tokens/DatePatternCache.h"
#include "model/tokens/FormatContext.h"
#include "model/tokens/FormatTokenClass.h"
#include "model/tokens/RegistryToken.h"
#include "model/tokens/Subformat.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <limits>
#include <memory>
#include <optional>

class ComVantorel_FerloFileData;
class ComVantorel_FerloNumberFormatter;
class ComVantorel_FerloTextReplacement;

// One placeholder of a pattern. A pattern is an ordered array of literal
// strings and tokens; rendering it against a value object (the file data of
// the file being processed, a date, a dictionary of log-message values)
// copies each literal and replaces each token by the text of one value read
// from that object. Actions build names, folder paths, comments, tag names
// and notification texts this way; the editors render examples alike.
//
// Every token class keeps a table of named prototypes (its class object,
// ComVantorel_FerloFormatTokenClass); a token used in a pattern is a copy
// made by tokenWithName and then configured: case, minimum digits, list
// selection, a value adjustment, a default value, text replacements.
//
// Rendering one token (formattedStringWithContext):
//   fixed text (formattedValue) wins outright; otherwise the value is read
//   (valueWithContext), a date adjustment is applied, and the value renders
//   by the token's subformat: a sub-pattern (date parts), a list (whole, or
//   one element by listSelection, joined by ", "), a date, mixed text
//   (digit runs are numbers: padded to integerDigits and shifted by a
//   number adjustment), text (case), a number (padding, adjustment). An
//   empty result takes the default value; the text replacements apply last.
//
// Signature text (description, "{name:...}") enters rule signatures, so it
// is canonical and never changes unless the token does.
//
// Archived as "ComVantorel_FerloFormatToken" with the keys "name",
// "subTokens", "alternateFormatIndex", "case", "listSelection",
// "integerDigits", "textReplacements", "valueAdjustment", "defaultValue" and
// the conditional "sourceToken". The label, display value, value key,
// subformat, fixed text, alternates and help text are not archived: a decoded
// token takes them from its class's prototype of the same name.
//
// A token also answers what rules and conditions need of tokens in general
// (ComVantorel_FerloConditionToken, ComVantorel_FerloRegistryToken); a plain
// format token captures nothing and defines no custom token.
class ComVantorel_FerloFormatToken : public platform::Object,
                                     public ComVantorel_FerloConditionToken,
                                     public ComVantorel_FerloRegistryToken {
public:
    using TokenPtr = std::shared_ptr<ComVantorel_FerloFormatToken>;
    using TextReplacementPtr = std::shared_ptr<ComVantorel_FerloTextReplacement>;
    using TextReplacementList = QList<TextReplacementPtr>;
    using TokenList = QList<TokenPtr>;

    // The list selection that renders the whole list (the platform's not-found value).
    static constexpr qint64 wholeList = std::numeric_limits<qint64>::max();

    // Text case of text values.
    enum StringCase : quint64 { NoCaseChange = 0, TitleCase = 1, LowerCase = 2, UpperCase = 3 };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloFormatToken"); }
    // The class object of this class, and of the token's own class.
    static const ComVantorel_FerloFormatTokenClass& formatClass();
    virtual const ComVantorel_FerloFormatTokenClass& tokenClass() const { return formatClass(); }

    // Class operations of the base class (the class object has them for every class).
    static TokenPtr tokenWithName(const QString& name) { return formatClass().tokenWithName(name); }
    static QString formattedStringFromTokens(const platform::Array& pattern, const platform::Value& valueObject,
                                             quint64 options)
    {
        return formatClass().formattedStringFromTokens(pattern, valueObject, options);
    }
    // The format token `element` holds, or none. Found by the remembered cast
    // (platform::interfaceOf): the loops over a pattern ask it of every
    // element for every item they render.
    static TokenPtr tokenIn(const platform::Value& element);
    // The pattern elements that refer to a custom token, in order.
    static TokenList referencingTokensFromTokens(const platform::Array& pattern);
    // The root token of every pattern token that has one, in order (duplicates kept).
    static TokenList referencedTokensFromTokens(const platform::Array& pattern);
    // The one number formatter of the process (no grouping, half-up rounding).
    static ComVantorel_FerloNumberFormatter& numberFormatter();

    // initWithName:andDisplayValue: (a null display value for none): the whole-list selection.
    static TokenPtr initWithName(const QString& name, const QString& displayValue = QString());
    // A blank token, as copies and decoded tokens begin: every number 0.
    ComVantorel_FerloFormatToken() = default;

    // ---- fields

    // The source token's name when it has one (the own name follows it).
    QString name() const override;
    // Renames the token. The class's table entry under the former name goes
    // only when it is this token itself, so renaming a copy never deletes a prototype.
    void setName(const QString& name);
    // The source token's label, else the own one, else the name.
    QString labelText() const;
    void setLabelText(const QString& text) { labelText_ = text; }
    // The source token's display value, else the own one, else the name; then
    // the markers " ±" (value adjustment), " ⇔" (text replacements) and " ⦿"
    // (a non-empty default value).
    QString displayValue() const override;
    void setDisplayValue(const QString& text) { displayValue_ = text; }
    // The own display value without markers or fallbacks (null when none).
    const QString& ownDisplayValue() const { return displayValue_; }
    platform::Array subTokens() const override { return subTokens_; }
    // Stores a copy of the array and makes the receiver the parent of each token in it.
    void setSubTokens(const platform::Array& subTokens) override;
    const QString& formattedValue() const { return formattedValue_; }
    void setFormattedValue(const QString& text) { formattedValue_ = text; }
    const QString& helpText() const { return helpText_; }
    void setHelpText(const QString& text) { helpText_ = text; }
    TokenPtr parentToken() const { return parentToken_.lock(); }
    void setParentToken(const TokenPtr& parent) { parentToken_ = parent; }
    // The custom match token whose captured value this token stands for; held weakly.
    platform::ObjectPtr sourceToken() const override { return sourceToken_.lock(); }
    TokenPtr sourceFormatToken() const { return sourceToken_.lock(); }
    // Setting a source token (a format token) marks the token as referencing for good.
    void setSourceToken(const platform::ObjectPtr& source) override;
    bool isReferencingToken() const override { return isReferencingToken_; }
    const ComVantorel_FerloSubformat& subformat() const { return subformat_; }
    void setSubformat(const ComVantorel_FerloSubformat& subformat) { subformat_ = subformat; }
    // The key read from the value object; when null the name is the key.
    const QString& valueKey() const { return valueKey_; }
    void setValueKey(const QString& key) { valueKey_ = key; }

    // Alternate value keys: dictionaries {"name": display text, "key": value key},
    // shared between a prototype and its copies.
    bool hasAlternateFormats() const { return !alternateFormats_.isEmpty(); }
    qint64 alternateFormatCount() const { return alternateFormats_.count(); }
    QString alternateFormatDisplayStringAtIndex(qint64 index) const;
    QString alternateFormatKeyAtIndex(qint64 index) const;
    void setAlternateFormat(const QString& displayText, const QString& valueKey, qint64 index);
    qint64 alternateFormatIndex() const { return alternateFormatIndex_; }
    void setAlternateFormatIndex(qint64 index) { alternateFormatIndex_ = index; }

    quint64 stringCase() const { return stringCase_; }
    void setStringCase(quint64 stringCase) { stringCase_ = stringCase; }
    qint64 listSelection() const { return listSelection_; }
    void setListSelection(qint64 selection) { listSelection_ = selection; }
    quint64 integerDigits() const { return integerDigits_; }
    void setIntegerDigits(quint64 digits) { integerDigits_ = digits; }
    const TextReplacementList& textReplacements() const { return textReplacements_; }
    void setTextReplacements(const TextReplacementList& replacements);
    // A number (added to numbers) or a platform::DateComponentsValue (added to dates); null for none.
    const platform::Value& valueAdjustment() const { return valueAdjustment_; }
    void setValueAdjustment(const platform::Value& adjustment) { valueAdjustment_ = adjustment.copy(); }
    // Text rendered when the value renders as the empty string; null for none.
    const platform::Value& defaultValue() const { return defaultValue_; }
    void setDefaultValue(const platform::Value& value) { defaultValue_ = value.copy(); }

    // ---- kinds of value (the source token's answer when it has one)

    virtual bool isTextValued() const;
    virtual bool isNumberValued() const;
    virtual bool isDateValued() const;
    virtual bool isListValued() const;

    // ---- rendering

    // The raw value: the source token's value, else the value object's value
    // for the chosen alternate key, the value key or the name. Value wrappers
    // of the file data are unwrapped. An alternate index outside the list reads nothing.
    virtual platform::Value valueWithContext(ComVantorel_FerloFormatContext& context) const;
    // The rendered text of this token (never null).
    virtual QString formattedStringWithContext(ComVantorel_FerloFormatContext& context) const;

    // ---- signature, identity

    // The signature body; description() is "{" + name + body + "}".
    virtual QString ruleSignatureBody() const;
    QString description() const override;
    virtual bool ferloIsValid() const { return true; }
    virtual QString ferloDisplayValue() const { return name(); }
    virtual QString ferloSearchText() const { return name(); }

    QString className() const override { return archivedClassName(); }
    // Same class or a subclass of the receiver's, equal name, sub-tokens,
    // alternate index, case, selection, digits, adjustment, default value and replacements.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // A blank token of the same class with the fields copied (the sub-tokens
    // and replacements deeply, the shared descriptive fields by reference);
    // the parent is not carried over.
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

    // ---- what conditions and rules need of tokens (a plain format token captures nothing)

    platform::Value objectValue() const override { return {}; }
    void setObjectValue(const platform::Value& value) override { (void)value; }
    void resetMatchState() override {}
    bool isCustomMatchToken() const override { return false; }
    bool isCaptureToken() const override { return false; }
    quint64 customTokenType() const override { return 0; }
    // The end of the source-token chain when it is a match token, else none.
    std::shared_ptr<ComVantorel_FerloConditionToken> rootToken() const override;
    TokenPtr rootFormatToken() const;
    std::optional<std::pair<qint64, qint64>> capturedRange() const override { return std::nullopt; }
    platform::ObjectPtr tokenForPredicates() override { return nullptr; }
    QString registryName() const override { return name(); }
    bool isMatchToken() const override { return false; }
    std::optional<quint64> customTokenIdentifier() const override { return identifier(); }
    void setCustomTokenIdentifier(std::optional<quint64> identifier) override { (void)identifier; }

protected:
    // The designated initialisation: name, display value, whole-list selection.
    void initName(const QString& name, const QString& displayValue);
    // A new token of class T made by the designated initialisation.
    template <typename T>
    static std::shared_ptr<T> newToken(const QString& name, const QString& displayValue)
    {
        auto token = std::make_shared<T>();
        token->initName(name, displayValue);
        return token;
    }
    // A blank token of class T with this token's fields (copyFieldsInto).
    template <typename T>
    std::shared_ptr<T> copyOfClass() const
    {
        auto token = std::make_shared<T>();
        copyFieldsInto(*token);
        return token;
    }
    // After decoding: the fields that are not archived, from the class's
    // prototype of the same name; an alternate index outside the alternates
    // becomes 0 (logged).
    void takePrototypeFields();
    // Copies this token's fields into `copy` (a blank token of the same class).
    void copyFieldsInto(ComVantorel_FerloFormatToken& copy) const;
    // Whether `other` is a token of this token's class or a subclass of it.
    bool isSameKind(const platform::Object& other) const;

    // The value object's value for `key` (a dictionary's entry, or what a
    // key-value source such as the file data answers), without its value
    // wrapper; a null date reads as none.
    static platform::Value valueOfObjectForKey(const platform::Value& object, const QString& key);

    // Steps of the rendering, for subclasses.
    // `tokenClass`'s rendering of the sub-tokens with `value` as value object.
    QString formattedStringForSubtokenClass(const ComVantorel_FerloFormatTokenClass& tokenClass,
                                            const platform::Value& value,
                                            const ComVantorel_FerloFormatContext& context) const;
    // Text in the token's case.
    QString formattedString(const QString& text) const;
    // A number (or a decimal text) padded to integerDigits and shifted by a number adjustment.
    QString formattedNumber(const platform::Value& value) const;
    // Text whose digit runs render as numbers, then the case.
    QString formattedMixed(const QString& text) const;
    // The text replacements applied in order, sharing one set of protected ranges.
    QString performTextReplacements(const QString& text) const;
    // The text of the value by the token's subformat, before default value and replacements.
    QString renderedValue(platform::Value value, ComVantorel_FerloFormatContext& context) const;
    // Appends to `out` the text formattedStringWithContext gives for the file
    // data `file` as value object, when that text follows from a plain read
    // of one of the file's names or dates (ComVantorel_FerloFileData::
    // plainText, plainDate): a name pattern renders these of every item it
    // renames, with no value made, no context and no text but `out`. False,
    // with `out` unchanged, for any token that needs the general steps: a
    // fixed text, a source token, alternates, an adjustment, replacements, a
    // list, another key, digits that pad or that the locale writes otherwise,
    // a date pattern not kept yet.
    bool appendPlainValueText(ComVantorel_FerloFileData& file, QString& out) const;

private:
    // valueOfObjectForKey, with the file data read through the token's reader.
    platform::Value valueOfObject(const platform::Value& object, const QString& key) const;
    QString listText(const platform::Array& list, ComVantorel_FerloFormatContext& context) const;
    platform::Value adjustedDate(const platform::Value& value) const;
    // The steps of appendPlainValueText for a text and for a date.
    bool appendPlainMixedText(ComVantorel_FerloFileData& file, QString& out) const;
    bool appendPlainDate(ComVantorel_FerloFileData& file, QString& out) const;

    mutable QString name_;
    QString labelText_;
    QString displayValue_;
    platform::Array subTokens_;
    QString formattedValue_;
    QString helpText_;
    std::weak_ptr<ComVantorel_FerloFormatToken> parentToken_;
    std::weak_ptr<ComVantorel_FerloFormatToken> sourceToken_;
    bool isReferencingToken_ = false;
    ComVantorel_FerloSubformat subformat_;
    QString valueKey_;
    platform::Array alternateFormats_;
    qint64 alternateFormatIndex_ = 0;
    quint64 stringCase_ = 0;
    qint64 listSelection_ = 0;
    quint64 integerDigits_ = 0;
    TextReplacementList textReplacements_;
    platform::Value valueAdjustment_;
    platform::Value defaultValue_;
    // The file data's reader of the key last read, made again when the key differs.
    mutable ComVantorel_FerloFileAttributeReader fileReader_;
    // The date pattern of the sub-tokens, kept between renderings.
    mutable ComVantorel_FerloDatePatternCacheSlot datePatternCache_;
};
