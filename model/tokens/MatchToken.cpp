/*
 * Turns a pattern of literals and match tokens into a regular expression and afterwards holds what
 * a match captured. patternStringFromTokens joins the tokens' expressions, and
 * captureTokensFromPattern lists the tokens that receive captures, in pattern order.
 * setCapturedValue then leads to generateObjectValue, which makes the text or date that
 * valueWithContext renders. A value once made is kept, so resetMatchState has to run before the
 * next match. A token with a source token stores its captured and object values there, so the uses
 * of one attribute share them.
 */
#include "model/tokens/MatchToken.h"

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/DateMatchToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchTokenClass.h"
#include "model/tokens/PatternText.h"

#include "pemmet/Logging.h"
#include "platform/core/Clock.h"
#include "platform/core/DateComponentsValue.h"
#include "platform/core/KeyedArchiveLayout.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QCoreApplication>
#include <QSet>

#include <unicode/gregocal.h>

using platform::Value;
using Token = ComVantorel_FerloMatchToken;

namespace {

const QString isCaptureTokenKey = QStringLiteral("isCaptureToken");
const QString customTokenTypeKey = QStringLiteral("customTokenType");
const QString identifierKey = QStringLiteral("identifier");
const QString autodetectKey = QStringLiteral("autodetect");

// resetCustomDisplayValue puts one of these and a space before a custom token's name, and
// valueWithContext takes those two characters off again for examples.
constexpr QChar textIndicator = QChar(0x2022);
constexpr QChar dateIndicator = QChar(0x25E6);

QString localized(const char* text)
{
    return QCoreApplication::translate("ComVantorel_FerloMatchToken", text);
}

struct BuiltIn {
    const char* name;
    QString displayValue;
    const char* pattern;
    quint32 typeMask;
    const char* label;
    const char* help;
};

void registerBuiltIns(const ComVantorel_FerloFormatTokenClass& tokenClass)
{
    // The number in a row is the type mask read by isTextValued and isNumberValued: 1 for letters,
    // 2 for digits, 3 for both, 0 for neither. In the expressions, \p{M}*+ takes a letter's
    // combining marks along with it and gives none back, so "e" with a separate accent counts as
    // one letter. The lazy .*? of "anything" takes as little as the rest of the pattern allows.
    const BuiltIn rows[] = {
        {"letter", QStringLiteral("a"), "\\p{L}\\p{M}*+", 1, "Letter", "Matches a single letter of the alphabet."},
        {"word", QStringLiteral("abc"), "(?:\\p{L}\\p{M}*+)+", 1, "Word", "Matches a sequence of letters."},
        {"digit", QStringLiteral("1"), "\\p{N}", 2, "Digit", "Matches a single numeric digit."},
        {"number", QStringLiteral("123"), "\\p{N}+", 2, "Number", "Matches a sequence of digits."},
        {"letter or digit", QStringLiteral("a1"), "(?:\\p{L}\\p{M}*+|\\p{N})", 3, "Letter or Digit",
         "Matches either a single letter or digit."},
        {"letters and digits", QStringLiteral("ab12"), "(?:\\p{L}\\p{M}*+|\\p{N})+", 3, "Letters and Digits",
         "Matches a sequence of letters and digits mixed together."},
        {"symbol", QStringLiteral("%"), "(?:\\p{P}|\\p{S})", 0, "Symbol", "Matches a single symbolic character."},
        {"symbols", QStringLiteral("%?@"), "(?:\\p{P}|\\p{S})+", 0, "Symbols",
         "Matches a sequence of symbolic characters."},
        {"character", QStringLiteral("a1%"),
         "[^\\p{Space_Separator}\\p{Control}\\p{Line_Separator}\\p{Paragraph_Separator}]", 3, "Character",
         "Matches a single non-blank character."},
        {"characters", QStringLiteral("ab12%?"),
         "[^\\p{Space_Separator}\\p{Control}\\p{Line_Separator}\\p{Paragraph_Separator}]+", 3, "Characters",
         "Matches a sequence of non-blank characters."},
        {"anything", QString(QChar(0x2026)), ".*?", 3, "Anything", "Matches any sequence, including nothing."},
    };
    for (const BuiltIn& row : rows) {
        const auto token = Token::initWithName(QLatin1String(row.name), row.displayValue,
                                               QLatin1String(row.pattern), row.typeMask);
        token->setLabelText(QLatin1String(row.label));
        token->setHelpText(localized(row.help));
        tokenClass.registerToken(token);
    }
    // The null pattern is meaningful: it tells regexWithOptions that the token has no expression
    // of its own and that its sub-tokens supply one.
    const auto custom = Token::initWithName(QStringLiteral("custom"), QString(textIndicator), QString(), 0);
    custom->setCustomTokenType(Token::customText);
    custom->setLabelText(QStringLiteral("Custom Attribute"));
    custom->setHelpText(localized("Drag this into your pattern to define your own attribute. These attributes can "
                                  "be used in your action patterns below."));
    tokenClass.registerToken(custom);
    const auto dateCustom = Token::initWithName(QStringLiteral("date custom"), QString(dateIndicator), QString(), 0);
    dateCustom->setCustomTokenType(Token::customDate);
    // With autodetect on and no pattern, regexWithOptions gives this token (?!), which matches
    // nothing, for as long as it holds no value.
    dateCustom->setAutodetect(true);
    dateCustom->setSubformat(ComVantorel_FerloSubformat::tokens(ComVantorel_FerloDateMatchToken::dateFormatClass()));
    dateCustom->setLabelText(QStringLiteral("Custom Date Attribute"));
    dateCustom->setHelpText(localized("Drag this into your pattern to define your own date attribute. These "
                                      "attributes can be used in your action patterns below."));
    tokenClass.registerToken(dateCustom);
}

Token::MatchTokenPtr asMatchToken(const Value& element)
{
    return element.as<Token>();
}

bool isAnything(const Value& element)
{
    const auto token = asMatchToken(element);
    return token && token->name() == Token::anythingName;
}

// A custom token whose sub-pattern begins (or ends) with "anything": in a
// content search such a pattern reaches to the text's start (or end).
bool customTokenWithAnythingAt(const Value& element, bool atStart)
{
    const auto token = asMatchToken(element);
    if (!token || !token->isCustomToken())
        return false;
    const platform::Array subTokens = token->subTokens();
    return !subTokens.isEmpty() && isAnything(atStart ? subTokens.at(0) : subTokens.at(subTokens.count() - 1));
}

// Literal text of a pattern as an expression: escaped, and in content
// searches every run of white space matching any run of blanks.
QString literalExpression(const QString& text, bool contentSearch)
{
    if (!contentSearch)
        return Token::escapedPattern(text);
    QString expression;
    qsizetype start = 0;
    // The loop runs one step past the end so that the last piece is written too. For "a", two
    // blanks and "b" it writes "a", then the white space class once while skipping the second
    // blank, then "b". Pieces are escaped one by one because the class between them must stay an
    // expression.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        expression += Token::escapedPattern(text.mid(start, i - start));
        if (i < text.size()) {
            expression += Token::whiteSpaceClass;
            while (i + 1 < text.size() && text.at(i + 1).isSpace())
                ++i;
        }
        start = i + 1;
    }
    return expression;
}

using Component = platform::DateComponents::Component;
// This array and calendarFields are read with the same index, so their orders must match.
// assembledDate also relies on this order when it turns a unit bit into an index.
constexpr Component dateComponents[] = {Component::Year, Component::Month, Component::Day,
                                        Component::Hour, Component::Minute, Component::Second};
constexpr UCalendarDateFields calendarFields[] = {UCAL_EXTENDED_YEAR, UCAL_MONTH, UCAL_DATE,
                                                  UCAL_HOUR_OF_DAY,   UCAL_MINUTE, UCAL_SECOND};

// The calendar fields of now, in the user's zone.
platform::DateComponents currentComponents()
{
    platform::DateComponents components;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    // ICU counts time in milliseconds, toUnixTime() in seconds.
    calendar.setTime(platform::Clock::currentDate().toUnixTime() * 1000.0, status);
    for (size_t i = 0; i < std::size(dateComponents); ++i) {
        // ICU numbers months from 0, the components from 1: March is 2 there and 3 here.
        const qint64 value = calendar.get(calendarFields[i], status) + (calendarFields[i] == UCAL_MONTH ? 1 : 0);
        components.setValue(dateComponents[i], value);
    }
    // ICU calls do nothing once the status holds an error, so one test at the end covers them. On
    // failure the result has no components at all, not some of them.
    return U_SUCCESS(status) ? components : platform::DateComponents();
}

// The date of complete components in the user's zone; none when they name
// no day of the calendar.
std::optional<platform::Date> dateOfComponents(const platform::DateComponents& components)
{
    // A missing component counts as 0. For hour, minute and second that means the start of the
    // day, hour or minute; a missing month or day fails the test below.
    const auto value = [&](Component c) { return components.value(c).value_or(0); };
    // The day has no upper limit here because assembledDate has already cut it to the length of
    // the month. ICU's calendar is lenient by default and would roll 31 April over to 1 May.
    if (value(Component::Month) < 1 || value(Component::Month) > 12 || value(Component::Day) < 1
        || value(Component::Hour) > 23 || value(Component::Minute) > 59 || value(Component::Second) > 59)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    // When the clock jumps from 2:00 to 3:00, a time of 2:30 does not exist and becomes 3:00. When
    // the clock is set back, a time that occurs twice is taken as its first occurrence.
    calendar.setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar.setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    // A new ICU calendar holds the present moment. Without this its milliseconds would stay in the
    // result, since they are not among the fields set below.
    calendar.clear();
    for (size_t i = 0; i < std::size(dateComponents); ++i)
        calendar.set(calendarFields[i], int32_t(value(dateComponents[i]) - (calendarFields[i] == UCAL_MONTH ? 1 : 0)));
    const UDate millis = calendar.getTime(status);
    return U_SUCCESS(status) ? std::optional<platform::Date>(platform::Date::fromUnixTime(millis / 1000.0))
                             : std::nullopt;
}

qint64 daysInMonth(qint64 year, qint64 month)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(status);
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, int32_t(year));
    calendar.set(UCAL_MONTH, int32_t(month - 1));
    // Day 1 exists in every month, so the year and month just set cannot roll over into the next
    // one.
    calendar.set(UCAL_DATE, 1);
    // The actual maximum depends on the year: February gives 29 for 2024 and 28 for 2023. On
    // failure 31 is returned, which leaves a valid day uncut.
    const qint64 days = calendar.getActualMaximum(UCAL_DATE, status);
    return U_SUCCESS(status) ? days : 31;
}

// Whether a match sub-token passes `tokenTest` or a literal holds a
// character that passes `characterTest`.
template <typename TokenTest, typename CharacterTest>
bool anyPart(const platform::Array& parts, TokenTest tokenTest, CharacterTest characterTest)
{
    return std::any_of(parts.begin(), parts.end(), [&](const Value& element) {
        if (const auto token = element.as<Token>())
            return tokenTest(*token);
        // An element that is neither a match token nor a string counts as empty text and so passes
        // neither test.
        const QString text = element.isString() ? element.toString() : QString();
        return std::any_of(text.begin(), text.end(), characterTest);
    });
}

// A value's display text (a string is itself).
QString displayText(const Value& value)
{
    return value.isString() ? value.toString() : value.description();
}

} // namespace

// ---- class

const ComVantorel_FerloFormatTokenClass& Token::matchClass()
{
    static const ComVantorel_FerloMatchTokenClass tokenClass(archivedClassName(), formatClass());
    // The second static makes the filling happen once, after the class object exists. Nothing that
    // registerBuiltIns calls may come back to matchClass(), since entering the initialisation of a
    // static again while it runs is undefined in C++.
    static const bool filled = [] {
        registerBuiltIns(tokenClass);
        return true;
    }();
    (void)filled;
    return tokenClass;
}

Token::MatchTokenPtr Token::tokenWithName(const QString& name)
{
    // Null for an unregistered name, and also for a prototype that is not a match token.
    return std::dynamic_pointer_cast<Token>(matchClass().tokenWithName(name));
}

QString Token::escapedPattern(const QString& text)
{
    return ferlopattern::escapedPattern(text);
}

QString Token::patternStringFromTokens(const platform::Array& tokens, quint64 options)
{
    ComVantorel_FerloFormatContext context;
    context.options = options;
    return patternStringFromTokens(tokens, context);
}

QString Token::patternStringFromTokens(const platform::Array& tokens, ComVantorel_FerloFormatContext& context)
{
    const quint64 options = context.options;
    const bool contentSearch = (options & Token::contentSearch) != 0;
    context.accumulatedString.clear();
    QString expression;
    for (const Value& element : tokens) {
        if (const auto token = asMatchToken(element)) {
            expression += token->regexWithOptions(options);
        } else {
            // A match token adds an expression, anything else adds text. A plain format token is
            // therefore rendered first, and its text is escaped like a literal.
            const auto formatToken = element.as<ComVantorel_FerloFormatToken>();
            const QString text = formatToken ? matchClass().formatToken(*formatToken, context)
                                             : matchClass().formatNontoken(element, context);
            expression += literalExpression(text, contentSearch);
        }
        // The context is passed to the rendering of later elements, so it has to hold what stands
        // before them.
        context.accumulatedString = expression;
    }
    // A sub-pattern is put into the middle of another expression, where anchors would keep it from
    // matching.
    if (options & Token::subPattern)
        return expression;
    if (!contentSearch)
        return QLatin1Char('^') + expression + QLatin1Char('$');
    const auto anything = tokenWithName(anythingName);
    const QString leading = anything ? anything->regexWithOptions(options | Token::subPattern) : QString();
    // A content search can begin at any place, so "anything" at the front is dropped: .*?abc
    // becomes abc. The last comparison keeps a pattern that consists of nothing else from becoming
    // empty.
    while (!leading.isEmpty() && expression.startsWith(leading) && expression != leading)
        expression.remove(0, leading.size());
    // A custom text token's expression opens with its bracket, so the loop above does not reach an
    // "anything" inside it. The anchor makes that part stretch back to the start.
    if (!tokens.isEmpty() && customTokenWithAnythingAt(tokens.at(0), true))
        expression.prepend(QLatin1Char('^'));
    // Without the end anchor, a lazy .*? at the end would stop at once and take no text.
    if (!tokens.isEmpty() && customTokenWithAnythingAt(tokens.at(tokens.count() - 1), false))
        expression.append(QLatin1Char('$'));
    return expression;
}

Token::MatchTokenList Token::customTokensFromPattern(const platform::Array& tokens)
{
    MatchTokenList custom;
    // contains() compares pointers, not names, so two separate tokens with the same name are both
    // listed.
    for (const Value& element : tokens)
        if (const auto token = asMatchToken(element); token && token->isCustomToken() && !custom.contains(token))
            custom.append(token);
    return custom;
}

Token::MatchTokenList Token::captureTokensFromPattern(const platform::Array& tokens)
{
    MatchTokenList capture;
    // Unlike customTokensFromPattern, this drops no repeats: a token used twice is listed twice,
    // once for each place it has in the pattern.
    for (const Value& element : tokens)
        if (const auto token = asMatchToken(element))
            capture += token->captureTokens();
    return capture;
}

Token::MatchTokenPtr Token::tokenWithNameInPattern(const QString& name, const platform::Array& tokens)
{
    for (const Value& element : tokens)
        if (const auto token = asMatchToken(element); token && token->name() == name)
            return token;
    return nullptr;
}

Token::MatchTokenList Token::newSourceTokensFromPattern(const platform::Array& tokens)
{
    MatchTokenList definitions;
    QSet<QString> seen;
    for (const Value& element : tokens) {
        const auto token = asMatchToken(element);
        // The first token of a name gets the new definition. Later ones with that name are passed
        // over and keep the source they had.
        if (!token || seen.contains(token->name()))
            continue;
        seen.insert(token->name());
        MatchTokenPtr definition;
        // An existing definition is copied, so the new list can change without touching the old
        // one. A token without a source becomes its own model: the copy loses its sub-tokens,
        // which belong to the use in the pattern and not to the definition.
        if (const MatchTokenPtr source = token->sourceMatchToken()) {
            definition = std::static_pointer_cast<Token>(source->copy());
        } else {
            definition = std::static_pointer_cast<Token>(token->copy());
            definition->setSubTokens({});
            definition->setSourceToken(nullptr);
        }
        // Tokens hold their source weakly, so the caller has to keep the returned list alive;
        // otherwise they lose their definitions.
        token->setSourceToken(definition);
        definitions.append(definition);
    }
    return definitions;
}

// ---- making tokens

Token::MatchTokenPtr Token::initWithName(const QString& name, const QString& displayValue, const QString& pattern,
                                         quint32 typeMask)
{
    auto token = newToken<Token>(name, displayValue);
    token->patternString_ = pattern;
    token->typeMask_ = typeMask;
    return token;
}

Token::MatchTokenPtr Token::initCustomTokenWithName(const QString& name, quint64 type)
{
    auto token = newToken<Token>(customTokenPrefix + name, QString());
    token->isCaptureToken_ = true;
    // The type has to be set before resetCustomDisplayValue(), which chooses the indicator by it.
    token->customTokenType_ = type;
    if (type == customDate)
        token->setSubformat(ComVantorel_FerloSubformat::tokens(ComVantorel_FerloDateMatchToken::dateFormatClass()));
    token->resetCustomDisplayValue();
    return token;
}

void Token::resetCustomDisplayValue()
{
    const QString bare = withoutCustomPrefix(name());
    const QChar indicator = customTokenType_ == customDate ? dateIndicator : textIndicator;
    // The prefix followed by "Artist" is shown as the indicator, a space and "Artist".
    setDisplayValue(indicator + QLatin1Char(' ') + bare);
}

// ---- fields

void Token::setName(const QString& name)
{
    // The definition and this use are renamed together. The display value of a custom token
    // contains the name, so it is rebuilt after the change.
    if (const MatchTokenPtr source = sourceMatchToken())
        source->setName(name);
    ComVantorel_FerloFormatToken::setName(name);
    if (isCaptureToken_ && customTokenType_ != notCustom)
        resetCustomDisplayValue();
}

QString Token::labelText() const
{
    return withoutCustomPrefix(ComVantorel_FerloFormatToken::labelText());
}

QString Token::patternString() const
{
    return patternString_;
}

Token::MatchTokenPtr Token::sourceMatchToken() const
{
    // Null without a source, and also when the source is not a match token; callers then use the
    // token's own fields.
    return std::dynamic_pointer_cast<Token>(sourceToken());
}

quint64 Token::customTokenType() const
{
    // Asking the source, which may ask its own in turn, makes the uses of one definition report
    // the same type. The identifier and the object value are read the same way.
    const MatchTokenPtr source = sourceMatchToken();
    return source ? source->customTokenType() : customTokenType_;
}

std::optional<quint64> Token::identifier() const
{
    const MatchTokenPtr source = sourceMatchToken();
    return source ? source->identifier() : identifier_;
}

void Token::setIdentifier(std::optional<quint64> identifier)
{
    if (const MatchTokenPtr source = sourceMatchToken())
        source->setIdentifier(identifier);
    else
        identifier_ = identifier;
}

// ---- match state

Value Token::capturedValue() const
{
    // A capture that is empty but not null, on a token with sub-tokens, means that the text is to
    // be put together from the parts. A null capture stays null, and an autodetecting token keeps
    // its empty string.
    if (capturedValue_.isString() && capturedValue_.toString().isEmpty() && !autodetect_ && !subTokens().isEmpty())
        return capturedTextFromSubTokens();
    return capturedValue_;
}

QString Token::capturedTextFromSubTokens() const
{
    QString text;
    // Literals between the parts belong to the text: a part that captured "abc", the literal "-"
    // and a part that captured "12" give "abc-12". A captured value that is no string is logged
    // and left out.
    for (const Value& element : subTokens()) {
        if (const auto token = asMatchToken(element)) {
            const Value captured = token->capturedValue();
            if (captured.isString())
                text += captured.toString();
            else if (!captured.isNull())
                PemmetLog(QStringLiteral("Unexpected subtoken captured value: %1").arg(captured.description()));
        } else if (element.isString()) {
            text += element.toString();
        } else if (pemmetDebugOn()) {
            PemmetLog(QStringLiteral("DEBUG: Unknown entity while trying to generate capture string for token %1: %2")
                          .arg(displayValue(), element.description()));
        }
    }
    return text;
}

void Token::setCapturedValue(const Value& value)
{
    // With a source, the value is stored there alone, and the source makes the object value from
    // it.
    if (const MatchTokenPtr source = sourceMatchToken()) {
        source->setCapturedValue(value);
        return;
    }
    capturedValue_ = value;
    // Setting null clears the capture and makes no object value.
    if (!value.isNull())
        generateObjectValue();
}

std::optional<Token::Range> Token::capturedRange() const
{
    std::optional<Range> range = capturedRange_;
    // The token's own range is united with those of its parts, which do the same with theirs. A
    // date made of parts thus gets its range from the pieces they captured.
    for (const Value& element : subTokens())
        if (const auto token = asMatchToken(element))
            range = ferlopattern::unitedRange(range, token->capturedRange());
    return range;
}

Value Token::objectValue() const
{
    const MatchTokenPtr source = sourceMatchToken();
    return source ? source->objectValue() : objectValue_;
}

void Token::setObjectValue(const Value& value)
{
    if (const MatchTokenPtr source = sourceMatchToken())
        source->setObjectValue(value);
    else
        objectValue_ = value;
}

void Token::resetMatchState()
{
    // This clears the token and its parts but does not go on to a source token. Definitions held
    // elsewhere need a reset of their own, or generateObjectValue keeps their old values.
    capturedValue_ = Value();
    objectValue_ = Value();
    capturedRange_.reset();
    for (const Value& element : subTokens())
        if (const auto token = asMatchToken(element))
            token->resetMatchState();
}

void Token::generateObjectValue()
{
    // The first value stays. When an attribute occurs twice in a pattern, both captures go to the
    // same source, and the second one does not replace the value made from the first.
    if (!objectValue().isNull())
        return;
    const Value captured = capturedValue();
    if (customTokenType() != customDate) {
        Value text = captured.isNull() ? Value(QString()) : Value(displayText(captured));
        // Empty text gives way to the default value, which is stored as it is and so need not be
        // text.
        if (text.toString().isEmpty() && !defaultValue().isNull())
            text = defaultValue();
        setObjectValue(text);
        return;
    }
    // A date custom token made of date parts holds no capture of its own: its
    // parts captured the pieces of the date.
    const platform::Array parts = subTokens();
    const bool hasDateParts = std::any_of(parts.begin(), parts.end(), [](const Value& element) {
        return element.as<ComVantorel_FerloDateMatchToken>() != nullptr;
    });
    // A captured date is taken as it is. With no capture and no date parts there is nothing to
    // build from, and distantPast is stored as the marker for "no date". In the other cases the
    // parts are put together.
    if (captured.isDate())
        setObjectValue(captured);
    else if (captured.isNull() && !hasDateParts)
        setObjectValue(platform::Date::distantPast());
    else
        setObjectValue(assembledDate());
}

QString Token::renderedHeldDate(const Value& held, quint64 options) const
{
    platform::Array parts;
    // Parts that match a piece of a date are swapped for the format tokens that write the same
    // piece, so the held date comes out in the layout this token would match. An element without
    // such a format token is passed on unchanged.
    for (const Value& element : subTokens()) {
        const auto datePart = element.as<ComVantorel_FerloDateMatchToken>();
        const auto formatToken = datePart ? datePart->dateFormatToken() : nullptr;
        parts.append(formatToken ? Value(formatToken) : element);
    }
    return ComVantorel_FerloDateMatchToken::dateFormatClass().formattedStringFromTokens(parts, held,
                                                                                       options | subPattern);
}

Value Token::assembledDate() const
{
    // The present is read once, so the parts and the fallbacks below agree even if midnight passes
    // meanwhile.
    const platform::DateComponents current = currentComponents();
    platform::DateComponents components;
    std::optional<qint64> hourOffset;
    bool twentyFourHours = false;
    for (const Value& element : subTokens()) {
        const auto part = element.as<ComVantorel_FerloDateMatchToken>();
        if (!part)
            continue;
        const std::optional<qint64> value = part->dateComponentValueWithCurrentComponents(current);
        const quint64 unit = part->calendarUnit();
        // The part without a unit supplies the hour offset. It is set aside until the loop ends
        // because it may stand before or after the hour. With an offset of 12, hour 3 becomes 15
        // and hour 12 becomes 0 + 12 = 12; with no offset, hour 12 becomes 0.
        if (unit == ComVantorel_FerloDateMatchToken::noUnit) {
            hourOffset = value;
            continue;
        }
        // An hour part that uses its alternate format string counts as a 24-hour clock, and its
        // value is then left as it is.
        if (unit == ComVantorel_FerloDateMatchToken::hour)
            twentyFourHours = part->usesAlternateFormatString();
        // The units are taken as consecutive bits starting at `year`, in the order of
        // dateComponents: year << 1 stands for the month, year << 2 for the day.
        for (size_t i = 0; i < std::size(dateComponents); ++i)
            if (quint64(ComVantorel_FerloDateMatchToken::year) << i == unit)
                components.setValue(dateComponents[i], value);
    }
    // A 12-hour clock: 12 is the first hour of its half of the day. An am/pm
    // without an hour names no time: the hour stays unset.
    if (const auto hour = components.value(Component::Hour); hour && !twentyFourHours)
        components.setValue(Component::Hour, (*hour == 12 ? 0 : *hour) + hourOffset.value_or(0));
    // Default components fill just the gaps; a captured piece is not overwritten.
    if (const auto fallback = defaultValue().as<platform::DateComponentsValue>())
        for (const Component c : dateComponents)
            if (!components.value(c))
                components.setValue(c, fallback->components().value(c));
    // What the default did not supply either is taken from now, but for year and month alone. A
    // missing time of day stays unset and counts as 0 in dateOfComponents.
    for (const Component c : {Component::Year, Component::Month})
        if (!components.value(c))
            components.setValue(c, current.value(c));
    // A missing day becomes the last day of the month, and a day past the end is cut to it: 2024
    // and month 2 without a day give 29 February, and day 31 in April gives 30. This must follow
    // the filling of year and month, which decide the length.
    const qint64 lastDay = daysInMonth(components.value(Component::Year).value_or(2001),
                                       components.value(Component::Month).value_or(1));
    components.setValue(Component::Day, std::min(components.value(Component::Day).value_or(lastDay), lastDay));
    if (const std::optional<platform::Date> date = dateOfComponents(components))
        return *date;
    // A default that is a whole date is used when the pieces give none; default components were
    // already merged in above.
    if (defaultValue().isDate())
        return defaultValue();
    return platform::Date::distantPast();
}

// ---- patterns

QString Token::regexWithOptions(quint64 options) const
{
    const Value held = objectValue();
    const bool isDateCustom = customTokenType() == customDate;
    QString text;
    // Without a value, or when values are to be ignored, the token gives its general expression.
    // With a value it gives that value as escaped text, so an attribute that is already known
    // matches just its own text.
    if ((options & ignoreValues) || held.isNull()) {
        // The token's own pattern comes first, then autodetect, then the sub-tokens. The test is
        // for null, so an empty pattern still counts as one.
        const QString own = patternString();
        if (!own.isNull())
            text = own;
        else if (autodetect_)
            text = QString();
        else if (!subTokens().isEmpty())
            text = patternStringFromTokens(subTokens(), options | subPattern);
    } else if (isDateCustom) {
        text = escapedPattern(held.isDate() ? renderedHeldDate(held, options) : QString());
    } else {
        text = escapedPattern(displayText(held));
    }
    // (?!) fails at every position. Empty text would do the opposite and match everywhere.
    if (isDateCustom && text.isEmpty())
        return QStringLiteral("(?!)");
    // A date custom token gets no brackets of its own. This has to agree with captureTokens(),
    // which lists the parts of such a date in place of the token, so that captured pieces reach
    // the tokens they belong to.
    if (isCaptureToken_ && !isDateCustom)
        return QLatin1Char('(') + text + QLatin1Char(')');
    return text;
}

Token::MatchTokenList Token::captureTokens()
{
    if (!isCaptureToken_)
        return {};
    if (customTokenType() == customDate && !autodetect_)
        return captureTokensFromPattern(subTokens());
    // shared_from_this() requires that the token is already owned by a shared pointer, as those
    // made by initWithName and copy() are.
    return {std::static_pointer_cast<Token>(shared_from_this())};
}

std::shared_ptr<ComVantorel_FerloFormatToken> Token::tokenForFormatting() const
{
    // Going to the source first makes the formatting token from the definition and not from one
    // use of it in a pattern.
    if (const MatchTokenPtr source = sourceMatchToken())
        return source->tokenForFormatting();
    auto token = ComVantorel_FerloFilenameFormatToken::initWithName(name());
    // The new token asks its source for kind and value when it is rendered, so it shows what is
    // captured later without being updated.
    token->setSourceToken(rootFormatToken());
    return token;
}

// ---- rendering and kinds

Value Token::valueWithContext(ComVantorel_FerloFormatContext& context) const
{
    // Examples need no match: a date shows the present moment, and a display value made of the
    // indicator, a space and "Artist" shows "Artist".
    if (context.hasOption(ComVantorel_FerloFormatContext::ExampleRendering)) {
        if (customTokenType() == customDate)
            return platform::Clock::currentDate();
        QString shown = ownDisplayValue();
        if (shown.size() >= 2 && shown.at(1) == QLatin1Char(' '))
            shown.remove(0, 2);
        return shown;
    }
    // A token that captures nothing renders as empty text, and so does a capture token that holds
    // no value yet.
    if (!isCaptureToken_)
        return QString();
    const Value value = objectValue();
    return value.isNull() ? Value(QString()) : value;
}

bool Token::isDateValued() const
{
    return customTokenType() == customDate;
}

bool Token::isTextValued() const
{
    if (isDateValued())
        return false;
    if (!isCaptureToken_)
        return (typeMask_ & textMask) != 0;
    const platform::Array parts = subTokens();
    // A capture token without parts counts as text. With parts, one letter or one text part is
    // enough, so a literal "v" followed by a number part makes the token both text-valued and
    // number-valued.
    return parts.isEmpty()
        || anyPart(parts, [](const Token& token) { return token.isTextValued(); }, [](QChar c) { return c.isLetter(); });
}

bool Token::isNumberValued() const
{
    if (!isCaptureToken_)
        return (typeMask_ & numberMask) != 0;
    // Unlike the text test, this answers false when there are no parts.
    return anyPart(subTokens(), [](const Token& token) { return token.isNumberValued(); },
                   [](QChar c) { return c.isDigit(); });
}

bool Token::ferloIsValid() const
{
    // Values are ignored so that the definition is judged and not what the token holds at the
    // moment. An autodetecting token is valid without an expression.
    return autodetect_ || !regexWithOptions(ignoreValues).isEmpty();
}

QString Token::ruleSignatureBody() const
{
    QString body = ComVantorel_FerloFormatToken::ruleSignatureBody();
    // Both flags change what a rule matches, so they are part of its signature.
    if (isCaptureToken_)
        body += QStringLiteral(":cap");
    if (autodetect_)
        body += QStringLiteral(":auto");
    return body;
}

// ---- identity, copies, coding

bool Token::isEqual(const platform::Object& other) const
{
    if (!ComVantorel_FerloFormatToken::isEqual(other))
        return false;
    const auto* token = dynamic_cast<const Token*>(&other);
    // The captured value, the object value and the identifier are not compared here, so a match
    // does not change whether two tokens are equal.
    return token && patternString() == token->patternString() && typeMask_ == token->typeMask_
        && isCaptureToken_ == token->isCaptureToken_ && customTokenType_ == token->customTokenType_
        && autodetect_ == token->autodetect_;
}

platform::ObjectPtr Token::copy() const
{
    auto token = std::make_shared<Token>();
    copyMatchFieldsInto(*token);
    return token;
}

void Token::copyMatchFieldsInto(Token& copy) const
{
    // The captured value is copied along, but the object value, the captured range and the
    // identifier are not taken over here.
    copyFieldsInto(copy);
    copy.patternString_ = patternString_;
    copy.capturedValue_ = capturedValue_.copy();
    copy.isCaptureToken_ = isCaptureToken_;
    copy.typeMask_ = typeMask_;
    copy.customTokenType_ = customTokenType_;
    copy.autodetect_ = autodetect_;
}

void Token::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // Neither the expression nor the type mask is written; initWithCoder takes both from the
    // prototype of the same name.
    ComVantorel_FerloFormatToken::encodeWithCoder(coder);
    coder.encodeBool(isCaptureTokenKey, isCaptureToken_);
    coder.encodeInteger(customTokenTypeKey, static_cast<qint64>(customTokenType_));
    // Written just when set, so a missing key means "no identifier" and an identifier of 0 stays
    // distinct from it.
    if (identifier_)
        coder.encodeInteger(identifierKey, static_cast<qint64>(*identifier_));
    coder.encodeBool(autodetectKey, autodetect_);
}

bool Token::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!ComVantorel_FerloFormatToken::initWithCoder(coder))
        return false;
    const bool hasIdentifier = coder.containsValue(identifierKey);
    const qint64 identifier = hasIdentifier ? coder.decodeInteger(identifierKey) : 0;
    isCaptureToken_ = coder.decodeBool(isCaptureTokenKey);
    customTokenType_ = static_cast<quint64>(coder.decodeInteger(customTokenTypeKey));
    // A type beyond the known ones is read as text. This also catches a negative number, which the
    // cast above turns into a very large one.
    if (customTokenType_ > customDate)
        customTokenType_ = customText;
    identifier_ = hasIdentifier ? std::optional<quint64>(quint64(identifier)) : std::nullopt;
    autodetect_ = coder.decodeBool(autodetectKey);
    // A capture token without a custom type becomes a text one. Date match tokens are exempt, as
    // they capture as parts of a date custom token.
    if (isCaptureToken_ && customTokenType_ == notCustom && !dynamic_cast<ComVantorel_FerloDateMatchToken*>(this))
        customTokenType_ = customText;
    // Needs the name, which the base class has decoded above. The table comes from the virtual
    // tokenClass(), so a subclass is looked up in its own table. A token whose name is not
    // registered keeps no pattern and gets its expression from its sub-tokens.
    if (const ComVantorel_FerloTokenTable* table = tokenClass().tokenTable())
        if (const auto prototype = std::dynamic_pointer_cast<Token>(table->prototype(name()))) {
            patternString_ = prototype->patternString_;
            typeMask_ = prototype->typeMask_;
        }
    // The display value is rebuilt from the name and the corrected type, so this has to follow the
    // type checks above.
    if (isCaptureToken_ && customTokenType_ != notCustom)
        resetCustomDisplayValue();
    return !coder.hasFailed();
}
