/*
 * Implements the pattern token that captures one part of a date, such as the month or the hour.
 * Prototypes by name are registered once in dateMatchClass(); patternString() gives the expression
 * for a token's digit count, and dateComponentValueWithCurrentComponents() turns the captured text
 * into a number. Which digit counts exist, and which of them mean a spelled-out name, is asked of
 * the date format token of the same name, which dateFormatToken() fetches when needed and updates
 * with this token's settings. Month names come from one shared list, so what the expression
 * accepts and what is looked up stay in step.
 */
#include "model/tokens/DateMatchToken.h"

#include "model/tokens/DateFormatToken.h"
#include "platform/text/IcuText.h"
#include "model/tokens/MatchTokenClass.h"
#include "model/tokens/PatternText.h"

#include "pemmet/Logging.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <unicode/dtfmtsym.h>
#include <unicode/locid.h>

using platform::DateComponents;
using platform::Value;
using Token = ComVantorel_FerloDateMatchToken;

namespace {

// These keys are part of the archive format: with a changed key, existing archives no longer yield
// the value.
const QString digitCountKey = QStringLiteral("digitCount");
const QString usesAlternateFormatKey = QStringLiteral("usesAlternateFormat");
// Must equal the name in the parts table, because this token has no calendar unit and is
// recognised by name.
const QString amPmName = QStringLiteral("am/pm");

// One row of the table from which the prototypes are made.
struct Part {
    const char* name;
    const char* displayValue;
    quint64 unit;
    quint64 digitCount; // 0: the smallest count the date format token allows
    const char* label;
};

const Part parts[] = {
    {"month", "month", Token::month, 2, "Month"},       {"dayOfMonth", "day", Token::day, 2, "Day of Month"},
    {"year", "year", Token::year, 0, "Year"},           {"hour", "hour", Token::hour, 2, "Hour"},
    {"minute", "minute", Token::minute, 2, "Minute"},   {"second", "second", Token::second, 2, "Second"},
    {"am/pm", "am/pm", Token::noUnit, 0, "AM/PM"},
};

// Bit count - 1 stands for a digit count, so mask 0b1010 allows 2 and 4 and gives 2. A mask with
// none of the lowest four bits set gives 1.
quint64 smallestAllowedCount(quint64 mask)
{
    for (quint64 count = 1; count <= 4; ++count)
        if (mask & (1u << (count - 1)))
            return count;
    return 1;
}

// Empty for the AM/PM token, which has no unit and so no current component to fall back on.
std::optional<DateComponents::Component> componentOf(quint64 unit)
{
    switch (unit) {
    case Token::year: return DateComponents::Component::Year;
    case Token::month: return DateComponents::Component::Month;
    case Token::day: return DateComponents::Component::Day;
    case Token::hour: return DateComponents::Component::Hour;
    case Token::minute: return DateComponents::Component::Minute;
    case Token::second: return DateComponents::Component::Second;
    default: return std::nullopt;
    }
}

// The default locale's PM text, the second of the ICU pair, or "PM" if the symbols cannot be
// loaded.
QString pmSymbol()
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(status);
    int32_t count = 0;
    const icu::UnicodeString* strings = U_SUCCESS(status) ? symbols.getAmPmStrings(count) : nullptr;
    return count > 1 ? platform::icutext::toQString(strings[1]) : QStringLiteral("PM");
}

} // namespace

const ComVantorel_FerloFormatTokenClass& Token::dateMatchClass()
{
    // Both statics are initialised once, in this order, as filling needs the finished class. The
    // lambda must not call tokenWithName() or dateMatchClass(), since re-entering a static that is
    // still being initialised is undefined.
    static const ComVantorel_FerloMatchTokenClass tokenClass(archivedClassName(), matchClass());
    static const bool filled = [] {
        for (const Part& part : parts) {
            const auto token = initWithName(QLatin1String(part.name), QLatin1String(part.displayValue), part.unit);
            // A table count of 0 is resolved through digitMask(), which finds the format token by
            // name, so the token has to exist first.
            token->digitCount_ = part.digitCount ? part.digitCount : smallestAllowedCount(token->digitMask());
            token->setLabelText(QLatin1String(part.label));
            tokenClass.registerToken(token);
        }
        return true;
    }();
    (void)filled;
    return tokenClass;
}

const ComVantorel_FerloFormatTokenClass& Token::dateFormatClass()
{
    return ComVantorel_FerloDateFormatToken::formatClass();
}

Token::DateMatchTokenPtr Token::tokenWithName(const QString& name)
{
    return std::dynamic_pointer_cast<Token>(dateMatchClass().tokenWithName(name));
}

Token::DateMatchTokenPtr Token::initWithName(const QString& name, const QString& displayValue, quint64 calendarUnit)
{
    auto token = newToken<Token>(name, displayValue);
    // The component value is later computed from capturedValue().
    token->setCaptureToken(true);
    token->calendarUnit_ = calendarUnit;
    return token;
}

// Found by name on first use and then kept. The settings are copied over on each call because they
// may have changed since the last one. The result can be null, which the callers check.
std::shared_ptr<ComVantorel_FerloDateFormatToken> Token::dateFormatToken() const
{
    if (!dateToken_)
        dateToken_ = ComVantorel_FerloDateFormatToken::tokenWithName(name());
    if (dateToken_) {
        dateToken_->setDigitCount(digitCount_);
        dateToken_->setUsesAlternateFormatString(usesAlternateFormatString_);
    }
    return dateToken_;
}

quint64 Token::digitMask() const
{
    const auto token = dateFormatToken();
    return token ? token->digitMask() : 0;
}

// A set bit count - 1 means that this digit count stands for a name instead of a number. Without a
// format token the mask is 0, and patternString() treats the month as numeric.
quint64 Token::nonNumericValueMask() const
{
    const auto token = dateFormatToken();
    return token ? token->nonNumericValueMask() : 0;
}

QList<ComVantorel_FerloDateFormatToken::DisplayChoice> Token::subformatDisplayStrings() const
{
    const auto token = dateFormatToken();
    return token ? token->subformatDisplayStrings() : QList<ComVantorel_FerloDateFormatToken::DisplayChoice>();
}

QString Token::displayValue() const
{
    const auto token = dateFormatToken();
    return token ? token->displayValue() : ComVantorel_FerloMatchToken::displayValue();
}

// Locale names in order of preference, without duplicates, the process locale last.
// "de_DE.UTF-8:en:C" with process locale "en" gives "de_DE" and "en": the encoding is cut off, and
// C and POSIX are dropped because they name no language.
QStringList Token::preferredLocales(const QByteArray& languageVariable, const QString& processLocale)
{
    QStringList names;
    const auto add = [&names](const QString& entry) {
        const QString name = entry.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).trimmed();
        if (!name.isEmpty() && name != QLatin1String("C") && name != QLatin1String("POSIX") && !names.contains(name))
            names.append(name);
    };
    for (const QByteArray& entry : languageVariable.split(':'))
        add(QString::fromLatin1(entry));
    add(processLocale);
    return names;
}

QStringList Token::preferredLocales()
{
    return preferredLocales(qgetenv("LANGUAGE"), QString::fromLatin1(icu::Locale::getDefault().getName()));
}

// Joins the names of all usable locales, January to December for one locale after the other.
// monthOfName() relies on these blocks of twelve, so nothing may be sorted, filtered or merged
// here.
QStringList Token::monthNames(bool abbreviated) const
{
    QStringList localeNames = locales_;
    // Locales set on the token come first, then the user's preferences; the ICU default serves
    // when both are empty, for example with only C configured.
    if (localeNames.isEmpty())
        localeNames = preferredLocales();
    if (localeNames.isEmpty())
        localeNames.append(QString::fromLatin1(icu::Locale::getDefault().getName()));
    QStringList names;
    for (const QString& localeName : localeNames) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::DateFormatSymbols symbols(icu::Locale(localeName.toUtf8().constData()), status);
        // Skipping the whole locale keeps the blocks of twelve aligned.
        if (U_FAILURE(status))
            continue;
        int32_t count = 0;
        const icu::UnicodeString* months = symbols.getMonths(
            count, icu::DateFormatSymbols::FORMAT,
            abbreviated ? icu::DateFormatSymbols::ABBREVIATED : icu::DateFormatSymbols::WIDE);
        for (int32_t i = 0; i < count && i < 12; ++i)
            names.append(platform::icutext::toQString(months[i]));
    }
    return names;
}

// Returns alternatives without a group around them, so an expression that embeds them has to add
// one. An empty string means there is no expression for this digit count.
QString Token::patternString() const
{
    const quint64 count = digitCount_;
    if (calendarUnit_ == month && count >= 1 && (nonNumericValueMask() & (1u << (count - 1)))) {
        // Three digits select abbreviated names and four the full ones; other counts have no name
        // list here.
        if (count > 4 || count < 3)
            return QString();
        // Abbreviations go in with and without their period, so "Jan" and "Jan." are both accepted
        // whichever one the locale uses.
        QStringList alternatives;
        for (const QString& name : monthNames(count == 3)) {
            alternatives.append(escapedPattern(name));
            if (count == 3) {
                const bool hasPeriod = name.endsWith(QLatin1Char('.'));
                alternatives.append(escapedPattern(hasPeriod ? name.chopped(1) : name + QLatin1Char('.')));
            }
        }
        // Decomposed names match names handed over in decomposed form.
        for (qsizetype i = 0, n = alternatives.size(); i < n; ++i)
            alternatives.append(alternatives.at(i).normalized(QString::NormalizationForm_D));
        // Names without accents are the same in decomposed form, so the step above has added them
        // twice. Its bound n is fixed beforehand because the loop appends to the list it walks.
        alternatives.removeDuplicates();
        return alternatives.join(QLatin1Char('|'));
    }
    switch (calendarUnit_) {
    case year: return QStringLiteral("[0-9]{%1}").arg(count);
    // The two-digit branch comes first because the first fitting branch wins; otherwise "12" would
    // match as "1". The day, hour and minute expressions for one digit follow the same order.
    case month: return count == 1 ? QStringLiteral("1[0-2]|[1-9]") : QStringLiteral("0[1-9]|1[0-2]");
    case day:
        return count == 1 ? QStringLiteral("[1-2][0-9]|3[0-1]|[1-9]") : QStringLiteral("[1-2][0-9]|3[0-1]|0[1-9]");
    case hour:
        // The alternate format is the 24-hour clock, 0 to 23; the other runs from 1 to 12.
        if (usesAlternateFormatString_)
            return count == 1 ? QStringLiteral("1[0-9]|2[0-3]|[0-9]")
                : count == 2  ? QStringLiteral("0[0-9]|1[0-9]|2[0-3]")
                              : QString();
        return count == 1 ? QStringLiteral("1[0-2]|[1-9]") : count == 2 ? QStringLiteral("0[1-9]|1[0-2]") : QString();
    case minute:
    case second: return count == 1 ? QStringLiteral("[1-5][0-9]|[0-9]") : QStringLiteral("[0-5][0-9]");
    default: return name() == amPmName ? QStringLiteral("am|pm") : QString();
    }
}

// Searches the same list that patternString() offers for this digit count and compares both sides
// through comparableName().
std::optional<qint64> Token::monthOfName(const QString& name) const
{
    const QString wanted = ferlopattern::comparableName(name);
    const QStringList names = monthNames(digitCount_ == 3);
    // The remainder removes the locale's block: with two locales, index 14 is the third name of
    // the second one, and 14 % 12 + 1 gives 3.
    for (qsizetype i = 0; i < names.size(); ++i)
        if (ferlopattern::comparableName(names.at(i)) == wanted)
            return i % 12 + 1;
    PemmetLog(QStringLiteral("Could not find month: %1").arg(name));
    return std::nullopt;
}

// Uses the captured text first, then an integer default value, then the current component. Text
// that cannot be read as this unit falls through to the later sources.
std::optional<qint64> Token::dateComponentValueWithCurrentComponents(const DateComponents& current) const
{
    const Value captured = capturedValue();
    std::optional<qint64> value;
    if (captured.isString() && !captured.toString().isEmpty()) {
        const QString text = captured.toString();
        bool isNumber = false;
        const qint64 number = text.toLongLong(&isNumber);
        switch (calendarUnit_) {
        case year:
            if (isNumber && digitCount_ == 2 && current.value(DateComponents::Component::Year)) {
                const qint64 now = *current.value(DateComponents::Component::Year);
                // Puts two digits into the current century, then a century back if that lies more
                // than 10 years ahead. In 2024, "30" gives 2030 and stays, while "35" gives 2035,
                // beyond 2034, and becomes 1935.
                value = now / 100 * 100 + number;
                if (*value > now + 10)
                    *value -= 100;
            } else if (isNumber) {
                value = number;
            }
            break;
        case month:
            // From three digits on, the month was matched as a name and has to be looked up.
            value = digitCount_ >= 3 ? monthOfName(text) : (isNumber ? std::optional<qint64>(number) : std::nullopt);
            break;
        case noUnit:
            // Returns at once, so a captured marker does not reach the default value: 12 for the
            // locale's PM text or "pm" in any case, 0 for other text.
            if (name() == amPmName)
                return text.compare(pmSymbol(), Qt::CaseInsensitive) == 0
                        || text.compare(QLatin1String("pm"), Qt::CaseInsensitive) == 0
                    ? 12
                    : 0;
            break;
        default:
            if (isNumber)
                value = number;
        }
    }
    if (value)
        return value;
    if (defaultValue().isInteger())
        return defaultValue().toInteger();
    const auto component = componentOf(calendarUnit_);
    return component ? current.value(*component) : std::nullopt;
}

// Adds the digit count and the format flag, for example ":cd2:uaf1", so that tokens differing only
// in these get different signatures.
QString Token::ruleSignatureBody() const
{
    return ComVantorel_FerloMatchToken::ruleSignatureBody() + QStringLiteral(":cd%1:uaf%2")
                                                                   .arg(digitCount_)
                                                                   .arg(usesAlternateFormatString_ ? 1 : 0);
}

// The cached format token is left out, since it is derived from the name and the fields compared
// here.
bool Token::isEqual(const platform::Object& other) const
{
    const auto* token = dynamic_cast<const Token*>(&other);
    return token && ComVantorel_FerloMatchToken::isEqual(other) && calendarUnit_ == token->calendarUnit_
        && usesAlternateFormatString_ == token->usesAlternateFormatString_ && digitCount_ == token->digitCount_;
}

// dateToken_ is not set here; the copy looks it up when it first needs it.
platform::ObjectPtr Token::copy() const
{
    auto token = std::make_shared<Token>();
    copyMatchFieldsInto(*token);
    token->digitCount_ = digitCount_;
    token->usesAlternateFormatString_ = usesAlternateFormatString_;
    token->calendarUnit_ = calendarUnit_;
    token->locales_ = locales_;
    return token;
}

// The calendar unit is not written, because initWithCoder() takes it from the prototype of the
// same name.
void Token::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    ComVantorel_FerloMatchToken::encodeWithCoder(coder);
    coder.encodeInteger(digitCountKey, static_cast<qint64>(digitCount_));
    coder.encodeBool(usesAlternateFormatKey, usesAlternateFormatString_);
}

bool Token::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The base class goes first, as name() is needed below to find the prototype.
    if (!ComVantorel_FerloMatchToken::initWithCoder(coder))
        return false;
    // A negative count is raised to 0 before the cast, which would otherwise turn -1 into a huge
    // unsigned number.
    digitCount_ = static_cast<quint64>(std::max<qint64>(0, coder.decodeInteger(digitCountKey)));
    usesAlternateFormatString_ = coder.decodeBool(usesAlternateFormatKey);
    // If no prototype has this name, the unit keeps the value it had.
    if (const auto prototype = tokenWithName(name()))
        calendarUnit_ = prototype->calendarUnit_;
    return !coder.hasFailed();
}
