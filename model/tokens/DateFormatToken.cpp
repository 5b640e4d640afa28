/*
 * Turns a list of date parts and literals into one date pattern and formats a date with it. A
 * table of prototypes, built on first use, defines which letter counts a part allows; tokens carry
 * the chosen count and contribute their repeated letters. Rendering takes the pattern from the
 * context's cache when that holds the same parts, and otherwise assembles it in the context's
 * accumulated string. Without a kept pattern, and for the samples shown in menus, a shared
 * formatter does the work, so its format has to be set before each use.
 */
#include "model/tokens/DateFormatToken.h"

#include "model/files/ValueWrapper.h"
#include "model/tokens/DatePatternCache.h"
#include "pemmet/SharedDateFormatter.h"
#include "pemmet/StringHelpers.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QCoreApplication>

#include <unicode/gregocal.h>

using platform::Value;
using DateToken = ComVantorel_FerloDateFormatToken;

namespace {

const QString digitCountKey = QStringLiteral("digitCount");
const QString usesAlternateFormatKey = QStringLiteral("usesAlternateFormat");
// The highest letter count looked at when choosing an initial count or listing menu entries; mask
// bits above the fourth have no effect there.
constexpr quint64 highestCount = 4;

// The date parts' class: renders a sub-pattern as one date pattern.
class DateFormatTokenClass final : public ComVantorel_FerloFormatTokenClass {
public:
    DateFormatTokenClass();

    QString className() const override { return DateToken::archivedClassName(); }
    ComVantorel_FerloTokenTable* tokenTable() const override { return &table_; }
    QString formattedStringFromTokens(const platform::Array& pattern,
                                      ComVantorel_FerloFormatContext& context) const override;
    // A literal as a quoted literal of the date pattern.
    QString formatNontoken(const Value& element, ComVantorel_FerloFormatContext& context) const override;

    const platform::Array& defaultTokens() const { return defaultTokens_; }

protected:
    const ComVantorel_FerloFormatTokenClass* superclass() const override
    {
        return &ComVantorel_FerloFormatToken::formatClass();
    }

private:
    // The date pattern of `parts` into the context's accumulated string.
    void buildDatePattern(const platform::Array& parts, ComVantorel_FerloFormatContext& context) const;

    // Mutable because the const accessor tokenTable() hands out a non-const pointer to it.
    mutable ComVantorel_FerloTokenTable table_;
    platform::Array defaultTokens_;
};

// One prototype as plain data; the constructor of the class turns each row into a token.
struct PartRow {
    const char* name;
    const char* letter;
    // Bit n-1 allows n letters: 10 is binary 1010, so the year may have 2 or 4 letters, and 12 is
    // 1100, so the day of the week may have 3 or 4.
    quint64 mask;
    // Same bit layout as the mask, marking the counts that render words. The month's 12 makes
    // "MMM" and "MMMM" words, while "M" and "MM" stay numeric.
    quint64 nonNumeric;
    const char* alternate;
    const char* label;
};

const PartRow partRows[] = {
    {"dayOfWeek", "E", 12, 12, nullptr, "Day of Week"},
    {"month", "M", 15, 12, nullptr, "Month"},
    {"dayOfMonth", "d", 3, 0, nullptr, "Day of Month"},
    {"year", "y", 10, 0, nullptr, "Year"},
    {"dayOfYear", "D", 7, 0, nullptr, "Day of Year"},
    {"weekOfYear", "w", 3, 0, nullptr, "Week of Year"},
    {"weekOfMonth", "W", 0, 0, nullptr, "Week of Month"},
    {"am/pm", "a", 2, 2, nullptr, "AM/PM"},
    {"hour", "h", 3, 0, "H", "Hour"},
    {"minute", "m", 3, 0, nullptr, "Minute"},
    {"second", "s", 3, 0, nullptr, "Second"},
    {"millisecond", "S", 7, 0, nullptr, "Millisecond"},
    {"timezone", "Z", 4, 0, nullptr, "Time Zone"},
    {"quarter", "Q", 15, 12, nullptr, "Quarter"},
};

DateFormatTokenClass::DateFormatTokenClass()
{
    for (const PartRow& row : partRows) {
        auto token = DateToken::initWithName(QLatin1String(row.name), QLatin1String(row.letter), row.mask);
        token->setNonNumericValueMask(row.nonNumeric);
        token->setLabelText(QLatin1String(row.label));
        if (row.alternate)
            token->setAlternateFormatString(QLatin1String(row.alternate));
        // Their mask of 3 would start them at one letter. Two letters pad the value, so five past
        // nine shows "05" and not "5".
        if (token->name() == QLatin1String("minute") || token->name() == QLatin1String("second"))
            token->setDigitCount(2);
        table_.insert(token->name(), token);
    }
    const auto part = [this](const char* name, quint64 count) {
        // The count is set on a copy, because the prototype in the table must keep its own: the
        // year's prototype starts at 2 letters, while the default pattern uses 4.
        auto token = std::static_pointer_cast<DateToken>(table_.prototype(QLatin1String(name))->copy());
        token->setDigitCount(count);
        return token;
    };
    defaultTokens_ = platform::Array{part("year", 4), QStringLiteral("-"), part("month", 2), QStringLiteral("-"),
                                     part("dayOfMonth", 2)};
}

const DateFormatTokenClass& dateClass()
{
    static const DateFormatTokenClass tokenClass;
    return tokenClass;
}

QString DateFormatTokenClass::formattedStringFromTokens(const platform::Array& pattern,
                                                        ComVantorel_FerloFormatContext& context) const
{
    const platform::Array& parts = pattern.isEmpty() ? defaultTokens_ : pattern;
    ComVantorel_FerloDatePatternCache* cache = context.datePatternCache;
    // Both branches leave the finished date pattern in the accumulated string. The cache may
    // decline to keep a new pattern, and then the shared formatter is used further down.
    bool kept = cache && cache->holds(parts);
    if (kept) {
        context.accumulatedString = cache->datePattern();
    } else {
        buildDatePattern(parts, context);
        kept = cache && cache->keep(parts, context.accumulatedString);
    }
    const Value value = ComVantorel_FerloValueWrapper::unwrapped(context.value);
    // Tested after the pattern is ready, so the pattern is built and offered to the cache even
    // when there is no date to show. The distant past stands for a missing date.
    if (!value.isDate() || value.toDate() == platform::Date::distantPast())
        return QString(QLatin1String(""));
    if (kept)
        return cache->formatter().stringFromDate(value.toDate());
    ComVantorel_PemmetDateFormatter& formatter = pemmetSharedDateFormatter();
    // Set on each call because other code, such as sampleText, changes the format of the same
    // formatter.
    formatter.setDateFormat(context.accumulatedString);
    return formatter.stringFromDate(value.toDate());
}

void DateFormatTokenClass::buildDatePattern(const platform::Array& parts, ComVantorel_FerloFormatContext& context) const
{
    context.accumulatedString.clear();
    bool afterLiteral = false;
    for (const Value& element : parts) {
        // Date parts add their pattern letters. Other tokens add their rendered text without
        // quotes, so the formatter reads that text as pattern syntax. Remaining elements count as
        // literals.
        if (const auto part = element.as<DateToken>()) {
            context.accumulatedString += part->formatString();
            afterLiteral = false;
        } else if (const auto token = element.as<ComVantorel_FerloFormatToken>()) {
            context.accumulatedString += token->formattedStringWithContext(context);
            afterLiteral = false;
        } else if (const QString literal = formatNontoken(element, context); !literal.isEmpty()) {
            // Two quoted literals side by side would read as one with an
            // apostrophe between them ("'a''b'" is a'b): join them instead.
            if (afterLiteral) {
                // Drops the closing quote of the previous literal and the opening quote of this
                // one: 'a' followed by 'b' becomes 'ab'.
                context.accumulatedString.chop(1);
                context.accumulatedString += QStringView(literal).mid(1);
            } else {
                context.accumulatedString += literal;
            }
            afterLiteral = true;
        }
    }
}

QString DateFormatTokenClass::formatNontoken(const Value& element, ComVantorel_FerloFormatContext& context) const
{
    const QString text = ComVantorel_FerloFormatTokenClass::formatNontoken(element, context);
    // Two apostrophes with nothing between them would be a literal apostrophe.
    if (text.isEmpty())
        return text;
    const QString escaped = text.contains(QLatin1Char('\'')) ? pemmetStringByEscapingCharacter(text, QLatin1Char('\''))
                                                              : text;
    QString quoted;
    quoted.reserve(escaped.size() + 2);
    quoted += QLatin1Char('\'');
    quoted += escaped;
    quoted += QLatin1Char('\'');
    return quoted;
}

// 13:30:59 on the day, in the user's time zone.
platform::Date sampleDate(int year)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    // Clears the current time's milliseconds too, which set() with these six fields would leave in
    // place.
    calendar.clear();
    calendar.set(year, UCAL_DECEMBER, 31, 13, 30, 59);
    // ICU counts in milliseconds and the Date factory takes seconds, hence the division by 1000
    // below. If ICU reports an error, a default Date is returned.
    const UDate millis = calendar.getTime(status);
    return U_SUCCESS(status) ? platform::Date::fromUnixTime(millis / 1000.0) : platform::Date();
}

} // namespace

const ComVantorel_FerloFormatTokenClass& DateToken::formatClass()
{
    return dateClass();
}

platform::Array DateToken::defaultDateFormatTokens()
{
    platform::Array tokens;
    for (const platform::Value& element : dateClass().defaultTokens()) {
        const auto token = element.as<ComVantorel_FerloFormatToken>();
        // Tokens are copied so that a caller can edit them without touching the shared defaults;
        // the separators between them are handed over as they are.
        tokens.append(token ? platform::Value(token->copy()) : element);
    }
    return tokens;
}

bool DateToken::keepsPatternOf(const platform::Array& parts, const ComVantorel_FerloDatePatternCache& cache)
{
    // An empty list is replaced by the defaults just as in rendering, so both ask the cache about
    // the same parts.
    return cache.holds(parts.isEmpty() ? dateClass().defaultTokens() : parts);
}

void DateToken::appendKeptDateText(ComVantorel_FerloDatePatternCache& cache, platform::Date date, QString& out)
{
    if (date != platform::Date::distantPast())
        out += cache.formatter().stringFromDate(date);
}

DateToken::DateTokenPtr DateToken::initWithName(const QString& name, const QString& letter, quint64 digitMask)
{
    auto token = newToken<DateToken>(name, letter);
    token->digitMask_ = digitMask;
    // Stands when none of the four lowest bits is set, as for the week of the month with its mask
    // of 0. Otherwise the loop picks the lowest set bit: mask 10 skips bit 0 and stops at bit 1,
    // giving 2.
    token->currentDigitCount_ = 1;
    for (quint64 count = 1; count <= highestCount; ++count)
        if (digitMask & (quint64{1} << (count - 1))) {
            token->currentDigitCount_ = count;
            break;
        }
    return token;
}

QString DateToken::formatString() const
{
    const QString letter = usesAlternateFormatString_ ? alternateFormatString_ : ownDisplayValue();
    // A mask of 0 means the part has no selectable counts, so its letter is written once whatever
    // the count says. The cap of 64 bounds the pattern, since a decoded count is not compared with
    // the mask.
    if (currentDigitCount_ != 0 && digitMask_ != 0)
        return letter.repeated(static_cast<qsizetype>(std::min<quint64>(currentDigitCount_, 64)));
    return letter;
}

QString DateToken::sampleText(const QString& letter, quint64 count) const
{
    // Under US week rules 31 December 1999 already belongs to week 1, while 31 December 2016 falls
    // in week 53 and so gives a two-digit sample.
    const bool week = name() == QLatin1String("weekOfYear");
    ComVantorel_PemmetDateFormatter& formatter = pemmetSharedDateFormatter();
    formatter.setDateFormat(letter.repeated(static_cast<qsizetype>(std::min<quint64>(count, 64))));
    return formatter.stringFromDate(sampleDate(week ? 2016 : 1999));
}

QString DateToken::displayValue() const
{
    return sampleText(usesAlternateFormatString_ ? alternateFormatString_ : ownDisplayValue(), currentDigitCount_);
}

QList<DateToken::DisplayChoice> DateToken::subformatDisplayStrings() const
{
    QList<DisplayChoice> choices;
    const auto add = [&](const QString& letter, bool alternate) {
        for (quint64 count = 1; count <= highestCount; ++count) {
            const quint64 bit = quint64{1} << (count - 1);
            if (!(digitMask_ & bit))
                continue;
            DisplayChoice choice;
            choice.text = sampleText(letter, count);
            // The sign tells the two letters apart: the hour, with mask 3 and alternate "H",
            // yields the codes 1, 2, -1 and -2.
            choice.code = alternate ? -static_cast<qint64>(count) : static_cast<qint64>(count);
            // Underlining marks a minimum width, which means something only for numbers of more
            // than one letter. "MM" gives "12" with 2 characters underlined; "MMM" is a word and
            // gets none. The length is limited to the text in case the sample is shorter than the
            // count.
            if (count > 1 && !(nonNumericValueMask_ & bit)) {
                choice.underlinedLength = std::min<qsizetype>(static_cast<qsizetype>(count), choice.text.size());
                if (!alternate)
                    choice.toolTip = QCoreApplication::translate("ComVantorel_FerloDateFormatToken", "Minimum %1 digits.")
                                         .arg(count);
            }
            choices.append(choice);
        }
    };
    add(ownDisplayValue(), false);
    if (!alternateFormatString_.isEmpty())
        add(alternateFormatString_, true);
    return choices;
}

QString DateToken::ruleSignatureBody() const
{
    // A four-letter year adds ":cd4:uaf0" after the base body. The count and the alternate flag
    // are the same two settings that isEqual compares and the archive stores.
    return ComVantorel_FerloFormatToken::ruleSignatureBody() + QStringLiteral(":cd%1").arg(currentDigitCount_)
        + QStringLiteral(":uaf%1").arg(usesAlternateFormatString_ ? 1 : 0);
}

bool DateToken::isEqual(const platform::Object& other) const
{
    if (!ComVantorel_FerloFormatToken::isEqual(other))
        return false;
    // The cast is unchecked and relies on the base comparison having turned away objects of
    // another class. Masks and the alternate letter are not compared.
    const auto& token = static_cast<const DateToken&>(other);
    return usesAlternateFormatString_ == token.usesAlternateFormatString_
        && currentDigitCount_ == token.currentDigitCount_;
}

platform::ObjectPtr DateToken::copy() const
{
    auto token = copyOfClass<DateToken>();
    // The masks and alternate letter are copied as well, since a copy does not go back to the
    // prototype table for them.
    token->digitMask_ = digitMask_;
    token->currentDigitCount_ = currentDigitCount_;
    token->alternateFormatString_ = alternateFormatString_;
    token->usesAlternateFormatString_ = usesAlternateFormatString_;
    token->nonNumericValueMask_ = nonNumericValueMask_;
    return token;
}

void DateToken::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    ComVantorel_FerloFormatToken::encodeWithCoder(coder);
    coder.encodeInteger(digitCountKey, static_cast<qint64>(currentDigitCount_));
    coder.encodeBool(usesAlternateFormatKey, usesAlternateFormatString_);
}

bool DateToken::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloFormatToken::initWithCoder(coder))
        return false;
    currentDigitCount_ = static_cast<quint64>(coder.decodeInteger(digitCountKey));
    usesAlternateFormatString_ = coder.decodeBool(usesAlternateFormatKey);
    // Needs the name, so the base class has to be decoded first. The masks and the alternate
    // letter are not archived; they come from the current prototype, so a changed table row also
    // affects tokens saved earlier.
    const auto prototype = std::static_pointer_cast<DateToken>(dateClass().tokenTable()->prototype(name()));
    // A name without a prototype gets a mask of 0, and formatString then writes its letter once,
    // ignoring the decoded count.
    digitMask_ = prototype ? prototype->digitMask_ : 0;
    alternateFormatString_ = prototype ? prototype->alternateFormatString_ : QString();
    nonNumericValueMask_ = prototype ? prototype->nonNumericValueMask_ : 0;
    return !coder.hasFailed();
}
