/*
 * Holds the state of a pattern token: its names and options, the signature text made from them,
 * and equality, copying and archiving. A token with a live source token takes its name, label and
 * display value from that source, recursively, so source chains must end. Sub-tokens are held
 * strongly, while parents and sources are weak links that may vanish at any time. Decoding checks
 * the archived values first, then sets the fields, links the source, tests the chain for loops and
 * finally fills the unarchived fields from the class's prototype. The base class object and the
 * number formatter are single instances shared by all callers.
 */
#include "model/tokens/FormatToken.h"

#include "model/tokens/NumberFormatter.h"
#include "model/tokens/TextReplacement.h"

#include "pemmet/Logging.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/DateComponentsValue.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/InterfaceCast.h"

#include <QStringList>

#include <algorithm>

using platform::Value;
using Token = ComVantorel_FerloFormatToken;

namespace {

const QString nameKey = QStringLiteral("name");
const QString subTokensKey = QStringLiteral("subTokens");
const QString alternateFormatIndexKey = QStringLiteral("alternateFormatIndex");
const QString caseKey = QStringLiteral("case");
const QString listSelectionKey = QStringLiteral("listSelection");
const QString integerDigitsKey = QStringLiteral("integerDigits");
const QString textReplacementsKey = QStringLiteral("textReplacements");
const QString valueAdjustmentKey = QStringLiteral("valueAdjustment");
const QString defaultValueKey = QStringLiteral("defaultValue");
const QString sourceTokenKey = QStringLiteral("sourceToken");
const QString matchTokenClassName = QStringLiteral("ComVantorel_FerloMatchToken");
// Same spelling as nameKey, but this one is a key inside an entry of the alternates, not a key of
// the archive.
const QString alternateNameKey = QStringLiteral("name");
const QString alternateKeyKey = QStringLiteral("key");

// Source chains are short; a longer one is a cycle.
constexpr int maximumSourceChain = 64;

// QString's own == treats null and empty text as equal. Here they differ, so renaming a token from
// no name to "" counts as a change.
bool sameText(const QString& a, const QString& b)
{
    return a.isNull() == b.isNull() && a == b;
}

// Compares position by position, because replacements apply in order: the same two different
// replacements swapped make unequal lists. Entries are dereferenced unchecked, which relies on the
// lists never holding null.
bool sameReplacements(const Token::TextReplacementList& a, const Token::TextReplacementList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!a[i]->isEqual(*b[i]))
            return false;
    return true;
}

// Only records the error on the coder; the caller must still return false itself.
void failDecode(platform::KeyedUnarchiver& coder, const QString& why)
{
    coder.failWithError(
        {QString::fromLatin1(platform::keyedarchive::errorDomain), platform::keyedarchive::errorCodeCorrupt, why});
}

} // namespace

// ---- class level

const ComVantorel_FerloFormatTokenClass& Token::formatClass()
{
    static const ComVantorel_FerloFormatTokenClass baseClass;
    return baseClass;
}

ComVantorel_FerloNumberFormatter& Token::numberFormatter()
{
    // Callers get a mutable reference to the one formatter, so a setting changed through it stays
    // changed for every later user.
    static ComVantorel_FerloNumberFormatter formatter;
    return formatter;
}

Token::TokenPtr Token::tokenIn(const platform::Value& element)
{
    if (!element.isObject())
        return nullptr;
    // The result shares ownership with `held` but points at its Token part. The raw pointer stays
    // valid after the move, since only the ownership moves and not the object.
    platform::ObjectPtr held = element.toObject();
    Token* token = platform::interfaceOf<Token>(held.get());
    return token ? TokenPtr(std::move(held), token) : nullptr;
}

Token::TokenList Token::referencingTokensFromTokens(const platform::Array& pattern)
{
    TokenList tokens;
    for (const Value& element : pattern)
        if (auto token = element.as<Token>(); token && token->isReferencingToken())
            tokens.append(std::move(token));
    return tokens;
}

Token::TokenList Token::referencedTokensFromTokens(const platform::Array& pattern)
{
    TokenList tokens;
    // Literals, and tokens without a root, add nothing, so positions in the result do not match
    // positions in the pattern.
    for (const Value& element : pattern)
        if (const auto token = element.as<Token>())
            if (TokenPtr root = token->rootFormatToken())
                tokens.append(std::move(root));
    return tokens;
}

Token::TokenPtr Token::initWithName(const QString& name, const QString& displayValue)
{
    return newToken<Token>(name, displayValue);
}

void Token::initName(const QString& name, const QString& displayValue)
{
    setName(name);
    displayValue_ = displayValue;
    // A blank token has selection 0, which is not the whole list, so the whole-list value must be
    // set explicitly.
    listSelection_ = wholeList;
}

// ---- fields

QString Token::name() const
{
    // Refreshes the stored name although the method is const. When the weakly held source later
    // disappears, the token goes on answering with the last name it saw there.
    if (const TokenPtr source = sourceToken_.lock()) {
        const QString sourceName = source->name();
        if (sourceName != name_)
            name_ = sourceName;
    }
    return name_;
}

void Token::setName(const QString& name)
{
    if (sameText(name, name_))
        return;
    // Must come before the assignment below, because the table is searched under the former name.
    // The token is not entered under its new name here.
    if (!name_.isEmpty())
        if (ComVantorel_FerloTokenTable* table = tokenClass().tokenTable(); table && table->prototype(name_).get() == this)
            table->remove(name_);
    name_ = name;
}

QString Token::labelText() const
{
    if (const TokenPtr source = sourceToken_.lock())
        return source->labelText();
    // Only a null label falls back to the name; an empty label is returned as it is.
    return labelText_.isNull() ? name() : labelText_;
}

QString Token::displayValue() const
{
    QString text;
    // The source's text already carries the source's own markers, and this token's markers follow
    // it. A source shown as "Nr ±" gives "Nr ± ⇔" for a token that has replacements but no
    // adjustment.
    if (const TokenPtr source = sourceToken_.lock())
        text = source->displayValue();
    else
        text = displayValue_.isNull() ? name() : displayValue_;
    if (!valueAdjustment_.isNull())
        text += QStringLiteral(" \u00B1");
    if (!textReplacements_.isEmpty())
        text += QStringLiteral(" \u21D4");
    if (defaultValue_.isString() && !defaultValue_.toString().isEmpty())
        text += QStringLiteral(" \u29BF");
    return text;
}

void Token::setSubTokens(const platform::Array& subTokens)
{
    subTokens_ = subTokens.copy();
    // Yields null while the token is not yet owned by a shared_ptr, as in a constructor; the
    // sub-tokens would then get no parent. Call this only on a token that is already shared.
    const TokenPtr self = std::dynamic_pointer_cast<Token>(weak_from_this().lock());
    for (const Value& element : subTokens_)
        if (const auto token = element.as<Token>())
            token->setParentToken(self);
}

void Token::setSourceToken(const platform::ObjectPtr& source)
{
    // Null, or an object that is not a format token, clears the link but leaves the referencing
    // mark set. That mark lets encodeWithCoder notice a reference that has been lost.
    const TokenPtr token = std::dynamic_pointer_cast<Token>(source);
    sourceToken_ = token;
    if (token)
        isReferencingToken_ = true;
}

QString Token::alternateFormatDisplayStringAtIndex(qint64 index) const
{
    return alternateFormats_.at(index).toDictionary().value(alternateNameKey).toString();
}

QString Token::alternateFormatKeyAtIndex(qint64 index) const
{
    return alternateFormats_.at(index).toDictionary().value(alternateKeyKey).toString();
}

void Token::setAlternateFormat(const QString& displayText, const QString& valueKey, qint64 index)
{
    const platform::Dictionary entry{{alternateNameKey, displayText}, {alternateKeyKey, valueKey}};
    // Inserts and never replaces: entries from the index on move up by one, so an
    // alternateFormatIndex chosen earlier may then mean another entry. With two entries, index 5
    // appends at 2 and index -1 inserts at 0.
    alternateFormats_.insert(std::clamp<qint64>(index, 0, alternateFormats_.count()), entry);
}

void Token::setTextReplacements(const TextReplacementList& replacements)
{
    // Null entries are dropped here, because the signature, comparison, copying and encoding
    // dereference each entry without a check.
    textReplacements_.clear();
    for (const TextReplacementPtr& replacement : replacements)
        if (replacement)
            textReplacements_.append(replacement);
}

// ---- signature, identity

QString Token::ruleSignatureBody() const
{
    // The parts are added in a fixed order, so equal settings give equal text. A token named
    // "Title" that is only text-valued, with case 2 and nothing else set, has the body ":sc2" and
    // the description "{Title:sc2}". The default value is not part of the text, although isEqual
    // compares it.
    QString body;
    if (!subTokens_.isEmpty()) {
        QStringList parts;
        for (const Value& element : subTokens_)
            parts << element.description();
        body += QStringLiteral(":(") + parts.join(QLatin1Char(':')) + QLatin1Char(')');
    }
    if (hasAlternateFormats())
        body += QStringLiteral(":ai%1").arg(alternateFormatIndex_);
    if (isTextValued())
        body += QStringLiteral(":sc%1").arg(stringCase_);
    // A whole-list selection is left out, while selecting element 0 is written as ":ls0".
    if (isListValued() && listSelection_ != wholeList)
        body += QStringLiteral(":ls%1").arg(listSelection_);
    if (isNumberValued())
        body += QStringLiteral(":id%1").arg(integerDigits_);
    if (!valueAdjustment_.isNull())
        body += QStringLiteral(":va") + valueAdjustment_.description();
    if (!textReplacements_.isEmpty()) {
        QStringList parts;
        for (const TextReplacementPtr& replacement : textReplacements_)
            parts << replacement->description();
        body += QStringLiteral(":[") + parts.join(QLatin1Char(':')) + QLatin1Char(']');
    }
    return body;
}

QString Token::description() const
{
    return QLatin1Char('{') + name() + ruleSignatureBody() + QLatin1Char('}');
}

bool Token::isSameKind(const platform::Object& other) const
{
    const auto* token = dynamic_cast<const Token*>(&other);
    // The test runs one way: a base-class token accepts a subclass token as the same kind, but the
    // subclass token does not accept the base one. Equality built on it is therefore not symmetric
    // across classes.
    return token && token->tokenClass().isKindOfClass(tokenClass());
}

bool Token::isEqual(const platform::Object& other) const
{
    if (!isSameKind(other))
        return false;
    // This cast is valid only because isSameKind has already confirmed the type with a
    // dynamic_cast.
    const auto& token = static_cast<const Token&>(other);
    return sameText(name_, token.name()) && subTokens_.isEqual(token.subTokens_)
        && alternateFormatIndex_ == token.alternateFormatIndex_ && stringCase_ == token.stringCase_
        && listSelection_ == token.listSelection_ && integerDigits_ == token.integerDigits_
        && valueAdjustment_.isEqual(token.valueAdjustment_) && defaultValue_.isEqual(token.defaultValue_)
        && sameReplacements(textReplacements_, token.textReplacements_);
}

std::size_t Token::hash() const
{
    // Uses the name alone, so tokens of one name with different options share a hash value and
    // isEqual must tell them apart.
    return qHash(name_);
}

platform::ObjectPtr Token::copy() const
{
    return copyOfClass<Token>();
}

void Token::copyFieldsInto(Token& copy) const
{
    // Read through name(), so the copy starts with the source's current name and not with an older
    // stored one.
    copy.name_ = name();
    copy.displayValue_ = displayValue_;
    copy.labelText_ = labelText_;
    copy.valueKey_ = valueKey_;
    copy.subformat_ = subformat_;
    copy.formattedValue_ = formattedValue_;
    copy.alternateFormats_ = alternateFormats_;
    copy.helpText_ = helpText_;
    // The source is shared, not copied. Going through the setter also marks the copy as
    // referencing, as that mark is not copied separately.
    copy.setSourceToken(sourceToken_.lock());
    // The sub-tokens must be copied deeply: setSubTokens makes its receiver their parent, so
    // sharing them would turn the original's sub-tokens into children of the copy.
    copy.setSubTokens(subTokens_.deepCopy());
    copy.alternateFormatIndex_ = alternateFormatIndex_;
    copy.stringCase_ = stringCase_;
    copy.listSelection_ = listSelection_;
    copy.integerDigits_ = integerDigits_;
    copy.valueAdjustment_ = valueAdjustment_.copy();
    copy.defaultValue_ = defaultValue_.copy();
    copy.textReplacements_.clear();
    for (const TextReplacementPtr& replacement : textReplacements_)
        copy.textReplacements_.append(std::static_pointer_cast<ComVantorel_FerloTextReplacement>(replacement->copy()));
}

Token::TokenPtr Token::rootFormatToken() const
{
    // The walk starts at the token itself, so a match token without a source is its own root. A
    // token not owned by a shared_ptr has no root.
    TokenPtr token = std::const_pointer_cast<Token>(std::dynamic_pointer_cast<const Token>(weak_from_this().lock()));
    if (!token)
        return nullptr;
    // For a chain A to B to C, step 0 moves to B, step 1 moves to C, and step 2 finds no further
    // source and returns C if it is a match token. The bound ends the walk with no result when the
    // chain is a loop.
    for (int step = 0; step < maximumSourceChain; ++step) {
        TokenPtr source = token->sourceToken_.lock();
        if (!source)
            return token->isMatchToken() ? token : nullptr;
        token = std::move(source);
    }
    return nullptr;
}

std::shared_ptr<ComVantorel_FerloConditionToken> Token::rootToken() const
{
    return rootFormatToken();
}

// ---- coding

void Token::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Locked once, so the checks and the final write all see the same source even if its last
    // owner lets go meanwhile.
    const TokenPtr source = sourceToken_.lock();
    // Both problems are only logged; the token is still written, under its own stored name.
    if (isReferencingToken_ && !source)
        PemmetLog(QStringLiteral("ERROR: Token missing reference to custom token: %1").arg(name_));
    if (source && source->name() != name_)
        PemmetLog(QStringLiteral("ERROR: Token name mistmatch: %1 != %2").arg(name_, source->name()));
    // Null or empty fields are left out of the archive, and initWithCoder accepts their absence.
    // The integers are written unconditionally.
    if (!name_.isNull())
        coder.encodeObject(nameKey, name_);
    if (!subTokens_.isEmpty())
        coder.encodeObject(subTokensKey, subTokens_);
    coder.encodeInteger(alternateFormatIndexKey, alternateFormatIndex_);
    coder.encodeInteger(caseKey, static_cast<qint64>(stringCase_));
    coder.encodeInteger(listSelectionKey, listSelection_);
    coder.encodeInteger(integerDigitsKey, static_cast<qint64>(integerDigits_));
    if (!textReplacements_.isEmpty()) {
        platform::Array replacements;
        for (const TextReplacementPtr& replacement : textReplacements_)
            replacements.append(replacement);
        coder.encodeObject(textReplacementsKey, replacements);
    }
    if (!valueAdjustment_.isNull())
        coder.encodeObject(valueAdjustmentKey, valueAdjustment_);
    if (!defaultValue_.isNull())
        coder.encodeObject(defaultValueKey, defaultValue_);
    if (source)
        coder.encodeConditionalObject(sourceTokenKey, source);
}

bool Token::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Everything up to the assignment of name_ works on local values, so a wrong type found there
    // returns false with this token's fields untouched.
    const Value name = coder.decodeObject(nameKey);
    const Value subTokens = coder.decodeObjectOfClasses(subTokensKey, {archivedClassName()});
    const Value replacements
        = coder.decodeObjectOfClasses(textReplacementsKey, {ComVantorel_FerloTextReplacement::archivedClassName()});
    const Value adjustment
        = coder.decodeObjectOfClasses(valueAdjustmentKey, {platform::DateComponentsValue::archivedClassName()});
    const Value defaultValue = coder.decodeObject(defaultValueKey);
    // The source token is held weakly, so it may be one that holds this token.
    const Value source = coder.decodeWeakObjectOfClasses(sourceTokenKey, {matchTokenClassName});
    if (coder.hasFailed())
        return false;
    // A missing name is accepted and becomes a null name; only a value of another type fails.
    if (!name.isNull() && !name.isString()) {
        failDecode(coder, QStringLiteral("A token's name must be a string."));
        return false;
    }
    if ((!subTokens.isNull() && !subTokens.isArray()) || (!replacements.isNull() && !replacements.isArray())) {
        failDecode(coder, QStringLiteral("The sub-tokens and text replacements of token %1 must be lists.")
                              .arg(name.toString()));
        return false;
    }
    for (const Value& element : subTokens.toArray())
        if (!element.isString() && !element.as<Token>()) {
            failDecode(coder, QStringLiteral("Token %1 holds a sub-token that is neither text nor a token.")
                                  .arg(name.toString()));
            return false;
        }
    // Collected apart from the field, so that a bad entry late in the list does not leave a
    // half-filled one behind.
    TextReplacementList decodedReplacements;
    for (const Value& element : replacements.toArray()) {
        auto replacement = element.as<ComVantorel_FerloTextReplacement>();
        if (!replacement) {
            failDecode(coder, QStringLiteral("Token %1 holds a text replacement of another class.").arg(name.toString()));
            return false;
        }
        decodedReplacements.append(std::move(replacement));
    }
    name_ = name.toString(QString());
    // Also sets this token as the parent of each decoded sub-token.
    setSubTokens(subTokens.toArray());
    alternateFormatIndex_ = coder.decodeInteger(alternateFormatIndexKey);
    // Keeps only the low 32 bits: an archived -1 becomes 4294967295, not the largest 64-bit
    // number. The range of cases is not checked here.
    stringCase_ = static_cast<quint32>(coder.decodeInteger(caseKey));
    // An archive without this key means the whole list. Falling back to 0 instead would select a
    // single element.
    listSelection_ = coder.containsValue(listSelectionKey) ? coder.decodeInteger(listSelectionKey) : wholeList;
    integerDigits_ = static_cast<quint64>(coder.decodeInteger(integerDigitsKey));
    textReplacements_ = decodedReplacements;
    valueAdjustment_ = adjustment;
    defaultValue_ = defaultValue;
    // Must precede the loop check below, which walks the stored links.
    setSourceToken(source.toObject());
    // Every question a token answers follows its source tokens: a chain that
    // comes back to it (only a crafted archive holds one) would never end.
    // The token that closes such a chain is always the last one decoded, so
    // checking each token's own chain finds every loop.
    TokenPtr step = sourceToken_.lock();
    // Follows the raw links and not name(), which would recurse forever in a loop. A token that is
    // its own source fails at length 0; a chain of 64 sources passes and a 65th fails. The second
    // limit also stops the walk in a loop that does not contain this token.
    for (int length = 0; step; ++length, step = step->sourceToken_.lock())
        if (step.get() == this || length >= maximumSourceChain) {
            failDecode(coder, QStringLiteral("The source tokens of token %1 lead back to it.").arg(name_));
            return false;
        }
    // Comes last because it needs the decoded name to find the prototype and the decoded index to
    // check it.
    takePrototypeFields();
    return !coder.hasFailed();
}

void Token::takePrototypeFields()
{
    const ComVantorel_FerloTokenTable* table = tokenClass().tokenTable();
    // Looks up the stored name. Without a table or a prototype of that name, the descriptive
    // fields stay as they were, which is blank for a newly decoded token.
    if (const TokenPtr prototype = table ? table->prototype(name_) : nullptr) {
        labelText_ = prototype->labelText_;
        displayValue_ = prototype->displayValue_;
        valueKey_ = prototype->valueKey_;
        subformat_ = prototype->subformat_;
        formattedValue_ = prototype->formattedValue_;
        // Must be set before the range check below, which counts these alternates.
        alternateFormats_ = prototype->alternateFormats_;
        helpText_ = prototype->helpText_;
    }
    // An index outside the alternates (a damaged or newer rules file) would
    // read a key that does not exist: the first alternate stands in for it.
    if (hasAlternateFormats() && (alternateFormatIndex_ < 0 || alternateFormatIndex_ >= alternateFormatCount())) {
        PemmetLog(QStringLiteral("Token %1: alternate format %2 is out of range; using the first.")
                      .arg(name_)
                      .arg(alternateFormatIndex_));
        // With three alternates, 0 to 2 are kept, while -1 and 3 become 0. The signature then
        // reads ":ai0", and the next encoding writes 0. A token without alternates keeps whatever
        // index was decoded.
        alternateFormatIndex_ = 0;
    }
}
