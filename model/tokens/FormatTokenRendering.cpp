// The rendering steps of ComVantorel_FerloFormatToken.
#include "model/tokens/FormatToken.h"

#include "model/files/FileData.h"
#include "model/files/UserCalendar.h"
#include "model/files/ValueWrapper.h"
#include "model/tokens/DateFormatToken.h"
#include "model/tokens/NumberFormatter.h"
#include "model/tokens/TextReplacement.h"

#include "pemmet/Logging.h"
#include "pemmet/StringHelpers.h"
#include "platform/core/DateComponentsValue.h"
#include "platform/predicates/InterfaceCast.h"
#include "platform/predicates/KeyValueSource.h"

using platform::Value;
using Token = ComVantorel_FerloFormatToken;
using Subformat = ComVantorel_FerloSubformat;

namespace {

bool isDateClass(const Subformat& subformat);
Value readableValue(const Value& value);
Value readablePlainValue(Value plain);

} // namespace

Value Token::valueOfObjectForKey(const Value& object, const QString& key)
{
    // Stays null for an object that is neither a dictionary nor a key-value source, so such an
    // object reads like a missing entry.
    Value value;
    if (object.isDictionary())
        value = object.toDictionary().value(key);
    else if (const platform::ObjectPtr held = object.toObject()) {
        if (auto* source = platform::interfaceOf<platform::KeyValueSource>(held.get()))
            value = source->valueForKeyPath(key);
    }
    return readableValue(value);
}

Value Token::valueOfObject(const Value& object, const QString& key) const
{
    // The file data answers through a reader of the key looked up once, as
    // it answers valueForKeyPath(key), and without the wrapper a condition
    // gets, which the rendering would only take off again.
    if (object.isObject()) {
        const platform::ObjectPtr held = object.toObject();
        if (auto* file = platform::interfaceOf<ComVantorel_FerloFileData>(held.get())) {
            // The kept reader carries its own key, so a renamed token or a changed valueKey_ needs
            // no explicit reset: the next read sees the different key and looks up a new reader.
            if (fileReader_.key() != key)
                fileReader_ = ComVantorel_FerloFileData::attributeReader(key);
            return readablePlainValue(file->plainValueForKey(fileReader_));
        }
    }
    return valueOfObjectForKey(object, key);
}

namespace {

// `value` without its wrapper (the wrapper's class found by the remembered
// cast, as every read of every file meets the same few classes); a null
// date reads as none.
Value readableValue(const Value& value)
{
    Value plain = value;
    if (value.isObject()) {
        const platform::ObjectPtr held = value.toObject();
        if (const auto* wrapper = platform::interfaceOf<ComVantorel_FerloValueWrapper>(held.get()))
            plain = wrapper->plainValue();
    }
    return readablePlainValue(std::move(plain));
}

Value readablePlainValue(Value plain)
{
    // Exactly distantPast is the marker for "no date"; other dates pass through, however old they
    // are.
    if (plain.isDate() && plain.toDate() == platform::Date::distantPast())
        return {};
    return plain;
}

bool isDateClass(const Subformat& subformat)
{
    // Class objects are compared by address, so a sub-pattern counts as a date for the date format
    // class itself and not for a class derived from it.
    return subformat.kind == Subformat::Kind::Date
        || (subformat.kind == Subformat::Kind::Tokens
            && subformat.tokenClass == &ComVantorel_FerloDateFormatToken::formatClass());
}

// A run of decimal digits as ASCII digits.
QString asciiDigits(QStringView run)
{
    QString digits;
    digits.reserve(run.size());
    // digitValue() gives 0 to 9 for a decimal digit of any script, so an Arabic-Indic three
    // becomes '3'. The run must hold digits alone: for another character digitValue() is -1, which
    // would write '/'.
    for (const QChar c : run)
        digits += QChar(u'0' + c.digitValue());
    return digits;
}

} // namespace

// ---- kinds of value

bool Token::isTextValued() const
{
    // A living source token decides the kind, so the tokens that share a definition agree. The
    // source is held weakly; once it is gone, lock() gives null and the token falls back on its
    // own subformat. The three tests below work the same way.
    if (const TokenPtr source = sourceToken_.lock())
        return source->isTextValued();
    return subformat_.kind == Subformat::Kind::String;
}

bool Token::isNumberValued() const
{
    if (const TokenPtr source = sourceToken_.lock())
        return source->isNumberValued();
    return subformat_.kind == Subformat::Kind::Number;
}

bool Token::isDateValued() const
{
    if (const TokenPtr source = sourceToken_.lock())
        return source->isDateValued();
    return isDateClass(subformat_);
}

bool Token::isListValued() const
{
    if (const TokenPtr source = sourceToken_.lock())
        return source->isListValued();
    return subformat_.isList;
}

// ---- value and rendering

Value Token::valueWithContext(ComVantorel_FerloFormatContext& context) const
{
    if (const TokenPtr source = sourceToken_.lock())
        return source->valueWithContext(context);
    if (hasAlternateFormats()) {
        // An index outside 0 to count - 1 gives no value; it does not fall back on the token's
        // name.
        if (alternateFormatIndex_ < 0 || alternateFormatIndex_ >= alternateFormatCount())
            return {};
        return valueOfObject(context.value, alternateFormatKeyAtIndex(alternateFormatIndex_));
    }
    // A null valueKey_ means "not set", and the token reads the entry of its own name. A key that
    // is empty but not null is kept, and so reads nothing.
    const QString key = valueKey_.isNull() ? name() : valueKey_;
    if (key.isEmpty())
        return {};
    return valueOfObject(context.value, key);
}

QString Token::formattedStringWithContext(ComVantorel_FerloFormatContext& context) const
{
    // A preset text wins over everything below, even when it is empty but not null, and gets
    // neither the default value nor the text replacements.
    if (!formattedValue_.isNull())
        return formattedValue_;
    // The order matters: the date is shifted while it is still a date, the default steps in when
    // the rendered text is empty, and the replacements come last, so they work on a default text
    // too.
    QString text = renderedValue(adjustedDate(valueWithContext(context)), context);
    if (text.isEmpty() && !defaultValue_.isNull())
        text = defaultValue_.isString() ? defaultValue_.toString() : defaultValue_.description();
    return performTextReplacements(text);
}

Value Token::adjustedDate(const Value& value) const
{
    // The same field also holds numeric adjustments. Those concern values that are not dates and
    // are added in formattedNumber.
    if (valueAdjustment_.isNull() || !value.isDate())
        return value;
    const auto components = valueAdjustment_.as<platform::DateComponentsValue>();
    if (!components) {
        PemmetLog(QStringLiteral("Unexpected object used for date adjustments: %1").arg(valueAdjustment_.description()));
        return value;
    }
    // When the calendar gives no shifted date, the unshifted one is rendered.
    const auto adjusted = ComVantorel_FerloUserCalendar::dateByAddingComponents(components->components(), value.toDate());
    return adjusted ? Value(*adjusted) : value;
}

QString Token::renderedValue(Value value, ComVantorel_FerloFormatContext& context) const
{
    // The order of these tests decides the result. A sub-pattern is applied whatever the value is,
    // null and strings included, and so is the date pattern further down. What is left then goes
    // by the value itself: a string as mixed text, null as empty text, and the rest by the kind of
    // the token.
    if (subformat_.kind == Subformat::Kind::Tokens && !subformat_.isList)
        return formattedStringForSubtokenClass(*subformat_.tokenClass, value, context);
    // isListValued() may be answered by the source, while subformat_.isList is this token's own
    // setting. Both must hold and the value must really be an array; otherwise it is rendered as a
    // single value.
    if (isListValued() && subformat_.isList && value.isArray())
        return listText(value.toArray(), context);
    if (isDateValued())
        return formattedStringForSubtokenClass(ComVantorel_FerloDateFormatToken::formatClass(), value, context);
    if (value.isString())
        return formattedMixed(value.toString());
    if (value.isNull())
        return QString(QLatin1String(""));
    if (isTextValued())
        return formattedString(value.description());
    if (isNumberValued())
        return formattedNumber(value);
    return value.description();
}

QString Token::listText(const platform::Array& list, ComVantorel_FerloFormatContext& context) const
{
    const qint64 count = list.count();
    qint64 start = 0;
    qint64 end = count;
    // Unless it is wholeList, a negative selection counts from the end: in a list of 4, -2 gives
    // start 2 and end 3, the third item. A selection of 4 gives start 4 and end 4, and -5 gives
    // start -1; both render as empty text, as does a selection from an empty list.
    if (listSelection_ != wholeList) {
        start = listSelection_ < 0 ? listSelection_ + count : listSelection_;
        end = std::min(count, start + 1);
        if (start < 0 || start >= end)
            return QString(QLatin1String(""));
    }
    const Subformat element = subformat_.elementSubformat();
    QString text(QLatin1String(""));
    for (qint64 i = start; i < end; ++i) {
        if (i > start)
            text += QStringLiteral(", ");
        // Taking the wrapper off the list itself leaves its items wrapped, so they are unwrapped
        // one by one.
        const Value item = ComVantorel_FerloValueWrapper::unwrapped(list.at(i));
        // A sub-pattern for the elements goes before the kind of the token. In a text list an item
        // that is no string adds nothing, but its separator is already written: "a", 3, "b" gives
        // "a, , b".
        if (element.kind == Subformat::Kind::Tokens)
            text += formattedStringForSubtokenClass(*element.tokenClass, item, context);
        else if (isDateValued())
            text += formattedStringForSubtokenClass(ComVantorel_FerloDateFormatToken::formatClass(), item, context);
        else if (isTextValued())
            text += item.isString() ? formattedString(item.toString()) : QString();
        else if (isNumberValued())
            text += formattedNumber(item);
        else
            text += item.description();
    }
    return text;
}

QString Token::formattedStringForSubtokenClass(const ComVantorel_FerloFormatTokenClass& tokenClass, const Value& value,
                                               const ComVantorel_FerloFormatContext& context) const
{
    // A context of its own keeps the sub-pattern's accumulated text apart from that of the outer
    // pattern, which is still being built. The options carry over, and the cache belongs to this
    // token, so what it keeps lasts beyond this call.
    ComVantorel_FerloFormatContext subcontext;
    subcontext.value = value;
    subcontext.options = context.options;
    subcontext.datePatternCache = &datePatternCache_.get();
    return tokenClass.formattedStringFromTokens(subTokens_, subcontext);
}

QString Token::formattedString(const QString& text) const
{
    return pemmetStringWithCase(text, stringCase_);
}

QString Token::formattedNumber(const Value& value) const
{
    ComVantorel_FerloNumberFormatter& formatter = numberFormatter();
    // The formatter is used by reference and keeps its settings from one call to the next, so the
    // minimum is set anew on each call.
    formatter.setMinimumIntegerDigits(integerDigits_);
    QString decimal;
    if (value.isString()) {
        decimal = value.toString();
        // Without a set width, a leading zero keeps the width of the text: "007" asks for three
        // digits and stays "007", and with an adjustment of 1 it becomes "008".
        if (integerDigits_ == 0 && decimal.startsWith(QLatin1Char('0')))
            formatter.setMinimumIntegerDigits(static_cast<quint64>(decimal.size()));
        // Text that is no decimal number stays as it is.
        if (!ComVantorel_FerloNumberFormatter::isDecimalText(decimal))
            return decimal;
    } else if (value.isNumber()) {
        decimal = ComVantorel_FerloNumberFormatter::decimalTextOfNumber(value);
    } else {
        return QString(QLatin1String(""));
    }
    // The sum is made on the decimal text. If no sum can be made, or the adjustment is no number,
    // the number is rendered unadjusted.
    if (!valueAdjustment_.isNull()) {
        if (valueAdjustment_.isNumber()) {
            if (const auto sum = ComVantorel_FerloNumberFormatter::decimalSum(decimal, valueAdjustment_))
                decimal = *sum;
        } else {
            PemmetLog(QStringLiteral("Unexpected object used for numerical adjustments: %1")
                          .arg(valueAdjustment_.description()));
        }
    }
    if (const auto text = formatter.stringFromDecimalText(decimal))
        return *text;
    // Reached when the decimal text could not be formatted. This uses the value as it came in,
    // without the adjustment.
    return formatter.stringFromNumber(value);
}

QString Token::formattedMixed(const QString& text) const
{
    // Digit runs render as numbers; everything between them (letters and
    // all else) stays as it is.
    const qsizetype length = text.size();
    qsizetype i = 0;
    // Text without a digit takes a short way out: just the letter case is applied and the number
    // formatter is not touched.
    while (i < length && !text[i].isDigit())
        ++i;
    if (i == length)
        return formattedString(text);
    QString result;
    result.reserve(length + 8);
    result += QStringView(text).first(i);
    // Digit runs and the text between them take turns. With integerDigits_ at 3, "a7-12" is built
    // as "a", "007", "-" and "012", giving "a007-012" before the case change.
    while (i < length) {
        const qsizetype start = i;
        if (text[i].isDigit()) {
            bool ascii = true;
            // isDigit() already holds here, so comparing with '9' is enough to tell ASCII digits
            // from those of other scripts.
            for (; i < length && text[i].isDigit(); ++i)
                ascii = ascii && text[i].unicode() <= u'9';
            const QStringView run = QStringView(text).mid(start, i - start);
            result += formattedNumber(ascii ? run.toString() : asciiDigits(run));
        } else {
            while (i < length && !text[i].isDigit())
                ++i;
            result += QStringView(text).mid(start, i - start);
        }
    }
    // The case is changed on the joined text and not piece by piece, so a rule that looks at
    // neighbouring characters sees them.
    return formattedString(result);
}

QString Token::performTextReplacements(const QString& text) const
{
    // Without replacements the text is returned untouched; it is brought into canonical form just
    // for the replacements to work on.
    if (textReplacements_.isEmpty())
        return text;
    QString result = ComVantorel_FerloTextReplacement::canonicalForm(text);
    // One set of protected ranges is handed from replacement to replacement, so their order in the
    // list can change the result.
    ComVantorel_FerloTextReplacement::ProtectedRanges protectedRanges;
    for (const TextReplacementPtr& replacement : textReplacements_)
        replacement->performReplacementInPlaceOnString(result, protectedRanges);
    return result;
}

// ---- plain rendering of a file's names and dates

bool Token::appendPlainValueText(ComVantorel_FerloFileData& file, QString& out) const
{
    // A short way beside formattedStringWithContext that appends straight to `out`. False means
    // that the caller has to take the general way. Nothing has been appended in that case, because
    // both helpers make their checks before they write.
    if (!formattedValue_.isNull() || !sourceToken_.expired() || hasAlternateFormats() || !valueAdjustment_.isNull()
        || !textReplacements_.isEmpty() || subformat_.isList)
        return false;
    // The key valueWithContext reads, through the reader valueOfObject keeps.
    const QString& key = valueKey_.isNull() ? name_ : valueKey_;
    if (key.isEmpty())
        return false;
    if (fileReader_.key() != key)
        fileReader_ = ComVantorel_FerloFileData::attributeReader(key);
    const qsizetype start = out.size();
    // renderedValue's choice for a string or a date value: a date subformat
    // renders the date parts; any other but a sub-pattern, the mixed text.
    const bool rendered = isDateClass(subformat_) ? appendPlainDate(file, out)
                                                  : subformat_.kind != Subformat::Kind::Tokens
            && appendPlainMixedText(file, out);
    if (!rendered)
        return false;
    // `out` may already hold the text of earlier elements, so an empty rendering shows as an
    // unchanged size and not as an empty string.
    if (out.size() == start && !defaultValue_.isNull())
        out += defaultValue_.isString() ? defaultValue_.toString() : defaultValue_.description();
    return true;
}

bool Token::appendPlainMixedText(ComVantorel_FerloFileData& file, QString& out) const
{
    // The result is a view that may point into `holder`, so `holder` has to live as long as the
    // view is used.
    QString holder;
    const std::optional<QStringView> text = file.plainText(fileReader_, holder);
    if (!text)
        return false;
    // `digits` records a digit of any script, `otherDigits` one outside ASCII. The second decides
    // whether the appended text needs rewriting.
    bool digits = false;
    bool otherDigits = false;
    for (const QChar c : *text) {
        if (c.unicode() < 0x80) {
            digits = digits || (c >= u'0' && c <= u'9');
        } else if (c.isDigit()) {
            digits = otherDigits = true;
        }
    }
    // formattedMixed writes a digit run as a number: the run as it stands
    // (in ASCII digits) only without padding and where the locale writes
    // numbers in plain digits. The number formatter is asked only when
    // there are digits, as formattedMixed asks it.
    if (digits && (integerDigits_ != 0 || !numberFormatter().usesPlainDigits()))
        return false;
    const qsizetype start = out.size();
    out += *text;
    // Rewriting in place works because one character replaces one character, so the length stays
    // the same. It starts at `start`, which leaves earlier text in `out` alone.
    if (otherDigits)
        for (auto c = out.begin() + start; c != out.end(); ++c)
            if (c->unicode() >= 0x80 && c->isDigit())
                *c = QChar(u'0' + c->digitValue());
    // The case change is confined to the part appended here; what other elements wrote before
    // keeps its case.
    if (stringCase_ != NoCaseChange) {
        const QString cased = formattedString(out.sliced(start));
        out.truncate(start);
        out += cased;
    }
    return true;
}

bool Token::appendPlainDate(ComVantorel_FerloFileData& file, QString& out) const
{
    // The pattern first: a date read before going the general way would be
    // read twice (and logged twice when it cannot be read).
    ComVantorel_FerloDatePatternCache& cache = datePatternCache_.get();
    if (!ComVantorel_FerloDateFormatToken::keepsPatternOf(subTokens_, cache))
        return false;
    const std::optional<platform::Date> date = file.plainDate(fileReader_);
    if (!date)
        return false;
    // The cache may be used here because keepsPatternOf has just answered true for these
    // sub-tokens; the two calls belong together in this order.
    ComVantorel_FerloDateFormatToken::appendKeptDateText(cache, *date, out);
    return true;
}
