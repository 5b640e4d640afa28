/*
 * Checks how match tokens and patterns turn into regular expressions, how they match names and
 * content, and how they are described, copied and archived. Small helpers build tokens and wrap
 * them in a pattern; a call to matchesString then leaves the matched range in the pattern and the
 * captured values in its custom tokens, which the tests read back. Those values persist: a token
 * that holds one matches it literally next time, so table-driven tests build new tokens for each
 * case. Dates depend on the time zone, locale and fixed clock of the fixture, and month names also
 * on the LANGUAGE variable, which two tests set for themselves.
 */
#include "model/tokens/MatchToken.h"

#include "model/tokens/DateMatchToken.h"
#include "model/tokens/Pattern.h"
#include "model/tokens/Registration.h"
#include "tests/model/engine/ScopedZone.h"

#include "platform/core/Clock.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <gtest/gtest.h>

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using DatePart = ComVantorel_FerloDateMatchToken;
using Pattern = ComVantorel_FerloPattern;

namespace {

// An unknown name is reported but does not stop the test, because EXPECT_TRUE carries on: the null
// pointer is still returned to the caller.
Token::MatchTokenPtr builtIn(const char* name)
{
    auto token = Token::tokenWithName(QString::fromUtf8(name));
    EXPECT_TRUE(token) << name;
    return token;
}

// Sub-tokens may mix plain strings and tokens. The type decides whether the token captures text or
// a date; date tokens are better made with dateToken(), which also sets autodetection.
Token::MatchTokenPtr custom(const QString& name, const Array& subTokens, quint64 type = Token::customText)
{
    auto token = Token::initCustomTokenWithName(name, type);
    token->setSubTokens(subTokens);
    return token;
}

// A digit count of 0 leaves the count the token comes with, for instance 2 for a month. The
// 24-hour flag is written in either case, so false also overwrites what the token had.
DatePart::DateMatchTokenPtr part(const char* name, quint64 digits = 0, bool twentyFour = false)
{
    auto token = DatePart::tokenWithName(QString::fromUtf8(name));
    EXPECT_TRUE(token) << name;
    if (digits)
        token->setDigitCount(digits);
    token->setUsesAlternateFormatString(twentyFour);
    return token;
}

// Autodetection is switched on exactly when there are no parts: such a token finds dates by
// itself, while one with parts matches only the layout they spell out.
Token::MatchTokenPtr dateToken(const QString& name, const Array& parts)
{
    auto token = custom(name, parts, Token::customDate);
    token->setAutodetect(parts.isEmpty());
    return token;
}

// An occurrence of 0 leaves the option unset rather than storing a zero, so the pattern takes the
// first match and its options stay empty.
std::shared_ptr<Pattern> pattern(const Array& elements, qint64 occurrence = 0)
{
    auto p = Pattern::patternWithArray(elements);
    if (occurrence)
        p->options().setValue(Pattern::matchOccurrenceOption, occurrence);
    return p;
}

// The matched text of the last match, or "-" when there was none.
QString matched(const Pattern& p, const QString& text, bool matches)
{
    if (!matches)
        return QStringLiteral("-");
    // A match without a range gives "?", which keeps that failure distinct from "-", the sign for
    // no match.
    const auto range = p.matchedRange();
    return range ? text.mid(range->first, range->second) : QStringLiteral("?");
}

// The members are built in the order they are declared, and that order matters: the clock's time
// is computed through the zone, and the installed clock refers to the manual one. They are torn
// down in reverse, so the clock is uninstalled before it is destroyed.
class MatchTokenTest : public ::testing::Test {
protected:
    // Runs before each test body, so registration has to tolerate being repeated within one
    // process.
    void SetUp() override { ferloRegisterTokenClasses(); }
    ferlotest::ScopedZone zone{"Europe/Berlin", "en_US"};
    // Noon on 15 June 2026 in Berlin. Dates that lack a year or month take them from here, which
    // is why a bare time in the tests below lands in June 2026.
    platform::ManualClock clock{zone.at(2026, 6, 15, 12)};
    platform::ScopedClock installedClock{clock};
};

} // namespace

// ---- expressions

TEST_F(MatchTokenTest, eachKindGivesItsExpressionWithEachAnchoring)
{
    struct Case {
        const char* name;
        const char* whole;   // options 0
        const char* sub;     // 0x80
        const char* content; // 0x100
    };
    // A letter takes its combining marks along with a possessive quantifier, so a decomposed "é"
    // counts as one letter and backtracking cannot split the mark from its base. Only options 0
    // adds ^ and $; either flag drops both anchors.
    const Case cases[] = {
        {"letter", "^IMG\\p{L}\\p{M}*+$", "IMG\\p{L}\\p{M}*+", "IMG\\p{L}\\p{M}*+"},
        {"word", "^IMG(?:\\p{L}\\p{M}*+)+$", "IMG(?:\\p{L}\\p{M}*+)+", "IMG(?:\\p{L}\\p{M}*+)+"},
        {"digit", "^IMG\\p{N}$", "IMG\\p{N}", "IMG\\p{N}"},
        {"number", "^IMG\\p{N}+$", "IMG\\p{N}+", "IMG\\p{N}+"},
        {"letter or digit", "^IMG(?:\\p{L}\\p{M}*+|\\p{N})$", "IMG(?:\\p{L}\\p{M}*+|\\p{N})",
         "IMG(?:\\p{L}\\p{M}*+|\\p{N})"},
        {"symbols", "^IMG(?:\\p{P}|\\p{S})+$", "IMG(?:\\p{P}|\\p{S})+", "IMG(?:\\p{P}|\\p{S})+"},
        {"anything", "^IMG.*?$", "IMG.*?", "IMG.*?"},
    };
    for (const Case& c : cases) {
        // The literal in front matters for "anything": if that token came first, a content search
        // would drop it and the expected expression would differ.
        const Array elements{QStringLiteral("IMG"), builtIn(c.name)};
        EXPECT_EQ(Token::patternStringFromTokens(elements, 0), QLatin1String(c.whole)) << c.name;
        EXPECT_EQ(Token::patternStringFromTokens(elements, Token::subPattern), QLatin1String(c.sub)) << c.name;
        EXPECT_EQ(Token::patternStringFromTokens(elements, Token::contentSearch), QLatin1String(c.content)) << c.name;
        EXPECT_EQ(Token::patternStringFromTokens(elements, Token::contentSearch | Token::subPattern),
                  QLatin1String(c.sub))
            << c.name;
    }
}

TEST_F(MatchTokenTest, literalTextIsEscapedAndBlanksMatchAnyRunInContent)
{
    // The two blanks before y are deliberate. A whole-name expression keeps both, whereas a
    // content search replaces the run with a single white space class, just as it does for the
    // single blanks.
    const Array elements{QStringLiteral("a.b (1)+ [x]  y")};
    EXPECT_EQ(Token::patternStringFromTokens(elements, 0), QStringLiteral("^a\\.b \\(1\\)\\+ \\[x\\]  y$"));
    EXPECT_EQ(Token::patternStringFromTokens(elements, Token::contentSearch),
              QStringLiteral("a\\.b") + Token::whiteSpaceClass + QStringLiteral("\\(1\\)\\+") +
                  Token::whiteSpaceClass + QStringLiteral("\\[x\\]") + Token::whiteSpaceClass + QStringLiteral("y"));
}

TEST_F(MatchTokenTest, contentSearchesDropLeadingAnythingAndAnchorCustomEnds)
{
    // A lone "anything" stays, since dropping it would leave an empty expression. With something
    // after it, the whole leading run goes: two of them before "x" leave just "x".
    EXPECT_EQ(Token::patternStringFromTokens(Array{builtIn("anything")}, Token::contentSearch), QStringLiteral(".*?"));
    EXPECT_EQ(Token::patternStringFromTokens(Array{builtIn("anything"), builtIn("anything"), QStringLiteral("x")},
                                             Token::contentSearch),
              QStringLiteral("x"));
    // Inside a custom token "anything" cannot be dropped, because it is part of what the token
    // captures. The expression is anchored on that side instead: ^ when the first token begins
    // with it, $ when the last one ends with it.
    const auto head = custom(QStringLiteral("head"), Array{builtIn("anything"), QStringLiteral(":")});
    const auto tail = custom(QStringLiteral("tail"), Array{QStringLiteral(":"), builtIn("anything")});
    EXPECT_EQ(Token::patternStringFromTokens(Array{head, QStringLiteral("-"), tail}, Token::contentSearch),
              QStringLiteral("^(.*?:)\\-(:.*?)$"));
}

TEST_F(MatchTokenTest, aHeldValueMatchesLiterallyUnlessValuesAreIgnored)
{
    const auto year = custom(QStringLiteral("year"), Array{builtIn("number")});
    EXPECT_EQ(year->regexWithOptions(0), QStringLiteral("(\\p{N}+)"));
    // The held text is escaped, so the dot in "2019.1" matches only a dot. ignoreValues brings
    // back the expression of the sub-tokens without clearing the value.
    year->setObjectValue(QStringLiteral("2019.1"));
    EXPECT_EQ(year->regexWithOptions(0), QStringLiteral("(2019\\.1)"));
    EXPECT_EQ(year->regexWithOptions(Token::ignoreValues), QStringLiteral("(\\p{N}+)"));

    const auto date = dateToken(QStringLiteral("when"), Array{});
    // (?!) is a lookahead that can never succeed, so using this expression by mistake finds
    // nothing instead of matching everywhere.
    EXPECT_EQ(date->regexWithOptions(0), QStringLiteral("(?!)")); // detects by itself: no expression
    date->setObjectValue(QStringLiteral("not a date"));
    EXPECT_EQ(date->regexWithOptions(0), QStringLiteral("(?!)"));
    // Only a real date value gives the token an expression: the escaped year-month-day form,
    // without a capture group. The text set just before left it at (?!).
    date->setObjectValue(zone.at(2024, 3, 5));
    EXPECT_EQ(date->regexWithOptions(0), QStringLiteral("2024\\-03\\-05"));
}

TEST_F(MatchTokenTest, datePartsGiveTheirExpressions)
{
    struct Case {
        const char* name;
        quint64 digits;
        bool twentyFour;
        const char* expression;
    };
    // Where one digit is allowed, the two-digit alternatives come first. With [1-9] in front, an
    // unanchored search would read month "12" as "1" and leave the 2 behind.
    const Case cases[] = {
        {"year", 4, false, "([0-9]{4})"},
        {"year", 2, false, "([0-9]{2})"},
        {"month", 1, false, "(1[0-2]|[1-9])"},
        {"month", 2, false, "(0[1-9]|1[0-2])"},
        {"dayOfMonth", 1, false, "([1-2][0-9]|3[0-1]|[1-9])"},
        {"hour", 2, false, "(0[1-9]|1[0-2])"},
        {"hour", 1, true, "(1[0-9]|2[0-3]|[0-9])"},
        {"minute", 2, false, "([0-5][0-9])"},
        {"am/pm", 0, false, "(am|pm)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(part(c.name, c.digits, c.twentyFour)->regexWithOptions(0), QLatin1String(c.expression))
            << c.name << c.digits;
    // An hour has no three-digit form, so the part gives an empty group instead of failing.
    EXPECT_EQ(part("hour", 3)->regexWithOptions(0), QStringLiteral("()"));
}

TEST_F(MatchTokenTest, monthNamesAreEscapedAndTakenWithAndWithoutTheirPeriod)
{
    const auto month = part("month", 3);
    // German abbreviates some months with a period and others without. Each name is offered in
    // both forms, its own spelling first: "Jan\.|Jan" but "März|März\.". The period must be
    // escaped, or "Jan." would accept any character after Jan.
    month->setLocales({QStringLiteral("de_DE")});
    const QString expression = month->patternString();
    EXPECT_TRUE(expression.contains(QStringLiteral("Jan\\.|Jan|")));
    EXPECT_TRUE(expression.contains(QStringLiteral("|März|März\\.|")));
    EXPECT_FALSE(expression.contains(QStringLiteral("Jan.|")));
    // Digit counts of 3 and 4 choose abbreviated and full month names; they are not lengths, as
    // "Januar" has six letters.
    month->setDigitCount(4);
    EXPECT_TRUE(month->patternString().startsWith(QStringLiteral("Januar|Februar|März")));
}

// ---- matching

TEST_F(MatchTokenTest, namesMatchWholeAndContentAnywhere)
{
    struct Case {
        Array elements;
        const char* text;
        bool isContent;
        const char* found; // "-" for no match
    };
    // Literals match without regard to case, and a name must match from end to end while content
    // may match in the middle. Runs of white space are interchangeable only in content, and
    // "anything" crosses line breaks.
    const Case cases[] = {
        {{QStringLiteral("IMG_"), builtIn("number")}, "IMG_0041", false, "IMG_0041"},
        {{QStringLiteral("IMG_"), builtIn("number")}, "img_0041", false, "img_0041"},
        {{QStringLiteral("IMG_"), builtIn("number")}, "IMG_0041 copy", false, "-"},
        {{QStringLiteral("IMG_"), builtIn("number")}, "see IMG_0041 here", true, "IMG_0041"},
        {{builtIn("word"), QStringLiteral(" "), builtIn("digit")}, "Café 7", false, "Cafe\u0301 7"},
        {{builtIn("letter")}, "é", false, "e\u0301"},
        {{builtIn("symbols")}, "%?@", false, "%?@"},
        {{builtIn("character"), builtIn("character")}, "a b", false, "-"},
        {{QStringLiteral("two words")}, "two \n\t words", true, "two \n\t words"},
        {{QStringLiteral("two words")}, "two \n\t words", false, "-"},
        {{builtIn("anything"), QStringLiteral(".pdf")}, "x\ny.pdf", false, "x\ny.pdf"},
        // Accented literals match names (decomposed) and text content (composed).
        {{QStringLiteral("café")}, "Café", false, "Cafe\u0301"},
        {{QStringLiteral("café")}, "le café noir", true, "café"},
    };
    for (const Case& c : cases) {
        const auto p = pattern(c.elements);
        QString text = QString::fromUtf8(c.text);
        // Names are tested in decomposed form, so the expected text of accented names is spelled
        // with U+0301. Content keeps its composed form.
        if (!c.isContent)
            text = text.normalized(QString::NormalizationForm_D);
        // The match runs while the arguments are evaluated, so it is finished before matched()
        // reads the range from the pattern.
        EXPECT_EQ(matched(*p, text, p->matchesString(text, c.isContent)), QString::fromUtf8(c.found)) << c.text;
    }
}

TEST_F(MatchTokenTest, occurrencesCountFromEitherEnd)
{
    const QString text = QStringLiteral("a1 b22 c333");
    // Occurrences count from 0 at the front and from -1 at the back. With three numbers in the
    // text, 2 and -1 both give "333", -3 gives "1", and 3 or -4 lie outside and fail instead of
    // being clamped.
    const struct {
        qint64 occurrence;
        const char* found;
    } cases[] = {{0, "1"}, {1, "22"}, {2, "333"}, {3, "-"}, {5, "-"}, {-1, "333"}, {-3, "1"}, {-4, "-"}};
    for (const auto& c : cases) {
        // The token is made anew for each case: one that still held "1" would look for that
        // literal and not for the next number.
        const auto digits = custom(QStringLiteral("digits"), Array{builtIn("number")});
        const auto p = pattern(Array{digits}, c.occurrence);
        const bool matches = p->matchesString(text, true);
        EXPECT_EQ(matches ? digits->objectValue().toString() : QStringLiteral("-"), QLatin1String(c.found))
            << c.occurrence;
        if (matches) {
            EXPECT_EQ(matched(*p, text, true), QLatin1String(c.found));
        }
    }
}

TEST_F(MatchTokenTest, capturesLeaveValuesAndRangesInTheCustomTokens)
{
    const auto name = custom(QStringLiteral("name"), Array{builtIn("word")});
    const auto number = custom(QStringLiteral("number"), Array{builtIn("number")});
    const auto p = pattern(Array{name, QStringLiteral("_"), number});
    const QString text = QStringLiteral("see Holiday_042 there");
    ASSERT_TRUE(p->matchesString(text, true));
    EXPECT_EQ(name->objectValue().toString(), QStringLiteral("Holiday"));
    EXPECT_EQ(number->objectValue().toString(), QStringLiteral("042"));
    // Ranges are start and length in the searched text. "see " takes 0 to 3 and "Holiday" 4 to 10,
    // so "042" starts at 12 with length 3, and the whole match starts at 4 with length 7 + 1 + 3 =
    // 11.
    EXPECT_EQ(number->capturedRange(), std::make_optional(Token::Range(12, 3)));
    EXPECT_EQ(p->matchedRange(), std::make_optional(Pattern::Range(4, 11)));

    // A later pattern of the same rule matches exactly the captured value.
    const auto again = pattern(Array{QStringLiteral("Invoice "), number});
    // The number token still holds "042" from the first pattern and is now part of a second one,
    // which is how one pattern constrains another. Resetting its match state would let "043" match
    // again.
    EXPECT_TRUE(again->matchesString(QStringLiteral("Invoice 042"), false));
    EXPECT_FALSE(again->matchesString(QStringLiteral("Invoice 043"), false));

    name->resetMatchState();
    EXPECT_TRUE(name->objectValue().isNull());
    EXPECT_FALSE(name->capturedRange());
}

TEST_F(MatchTokenTest, customTokensWithinCustomTokensCaptureEachGroupOnce)
{
    // The expression has two groups, one nested in the other, but the pattern has only one capture
    // token at its top level. Groups therefore cannot simply be paired with tokens by counting.
    const auto inner = custom(QStringLiteral("inner"), Array{builtIn("number")});
    const auto outer = custom(QStringLiteral("outer"), Array{QStringLiteral("v"), inner});
    const auto p = pattern(Array{outer, QStringLiteral(".txt")});
    ASSERT_TRUE(p->matchesString(QStringLiteral("v12.txt"), false));
    EXPECT_EQ(outer->objectValue().toString(), QStringLiteral("v12"));
    // The inner group belongs to no capture token of the pattern: it is
    // left alone rather than handed to whatever token comes next.
    EXPECT_TRUE(inner->objectValue().isNull());

    // Once the outer token holds a value it is one literal group: the inner
    // token's group is gone and nothing is indexed past the groups there are.
    EXPECT_TRUE(p->matchesString(QStringLiteral("V12.txt"), false));
    EXPECT_FALSE(p->matchesString(QStringLiteral("v13.txt"), false));
}

TEST_F(MatchTokenTest, dateCustomTokensAssembleTheirParts)
{
    struct Case {
        Array parts;
        const char* name;
        const char* date; // wall clock, "-" for no match
    };
    // A missing day becomes the last day of the month: "02.2024" gives 29 February, and a bare
    // time gives 30 June 2026 under the fixed clock. Two-digit years turn between 36, read as
    // 2036, and 37, read as 1937. 12:30am becomes 00:30 and 12:30pm stays 12:30, while am/pm
    // without an hour leaves the time at midnight. "13/01" fails because the month expression
    // stops at 12.
    const Case cases[] = {
        {{part("year", 4), QStringLiteral("-"), part("month", 2), QStringLiteral("-"), part("dayOfMonth", 2)},
         "2024-03-05",
         "2024-03-05 00:00:00"},
        {{part("month", 2), QStringLiteral("."), part("year", 4)}, "02.2024", "2024-02-29 00:00:00"},
        {{part("dayOfMonth", 2), QStringLiteral("."), part("month", 2), QStringLiteral("."), part("year", 2)},
         "05.03.36",
         "2036-03-05 00:00:00"},
        {{part("dayOfMonth", 2), QStringLiteral("."), part("month", 2), QStringLiteral("."), part("year", 2)},
         "05.03.37",
         "1937-03-05 00:00:00"},
        {{part("dayOfMonth", 1), QStringLiteral(" "), part("month", 3), QStringLiteral(" "), part("year", 4)},
         "5 Jan. 2025",
         "2025-01-05 00:00:00"},
        {{part("dayOfMonth", 1), QStringLiteral(" "), part("month", 3), QStringLiteral(" "), part("year", 4)},
         "5 jan 2025",
         "2025-01-05 00:00:00"},
        {{part("dayOfMonth", 1), QStringLiteral(" "), part("month", 4), QStringLiteral(" "), part("year", 4)},
         "5 January 2025",
         "2025-01-05 00:00:00"},
        {{part("hour", 2), QStringLiteral(":"), part("minute", 2), part("am/pm")}, "12:30pm", "2026-06-30 12:30:00"},
        {{part("hour", 2), QStringLiteral(":"), part("minute", 2), part("am/pm")}, "12:30am", "2026-06-30 00:30:00"},
        {{part("hour", 2), QStringLiteral(":"), part("minute", 2), part("am/pm")}, "03:30pm", "2026-06-30 15:30:00"},
        {{part("hour", 2, true), QStringLiteral("h"), part("minute", 2)}, "12h05", "2026-06-30 12:05:00"},
        {{part("dayOfMonth", 2), QStringLiteral(" "), part("am/pm")}, "05 pm", "2026-06-05 00:00:00"},
        {{part("month", 2), QStringLiteral("/"), part("dayOfMonth", 2)}, "13/01", "-"},
    };
    for (const Case& c : cases) {
        const auto date = dateToken(QStringLiteral("when"), c.parts);
        const auto p = pattern(Array{date});
        const QString name = QString::fromUtf8(c.name);
        const bool matches = p->matchesString(name, false);
        EXPECT_EQ(matches ? zone.wallClock(date->objectValue().toDate()) : QStringLiteral("-"),
                  QString::fromUtf8(c.date))
            << c.name;
    }
}

TEST_F(MatchTokenTest, detectedDatesSplitPatternsIntoSegments)
{
    struct Case {
        const char* before;
        const char* after;
        qint64 occurrence;
        const char* text;
        const char* date; // "-" for no match
    };
    // A pattern that is just a detected date finds it anywhere in a name, and the occurrence picks
    // among the dates found. Literal text around the date is strict: it must reach from the start
    // of the name to the date and from the date to the end, so a stray "x", " b" or "Old " fails
    // the match.
    const Case cases[] = {
        {"", "", 0, "notes 2024-03-12 and 2024-04-01", "2024-03-12 00:00:00"},
        {"", "", 1, "notes 2024-03-12 and 2024-04-01", "2024-04-01 00:00:00"},
        {"", "", -1, "notes 2024-03-12 and 2024-04-01", "2024-04-01 00:00:00"},
        {"", "", 2, "notes 2024-03-12 and 2024-04-01", "-"},
        {"Scan ", ".pdf", 0, "Scan 2024-03-12.pdf", "2024-03-12 00:00:00"},
        {"Scan ", ".pdf", 0, "Scan x2024-03-12.pdf", "-"},
        {"Scan ", ".pdf", 0, "Scan 2024-03-12 b.pdf", "-"},
        {"Scan ", ".pdf", 0, "Old Scan 2024-03-12.pdf", "-"},
        // The text after the last date segment runs to the end, past later dates.
        {"Scan ", " and 2024-04-01", 0, "Scan 2024-03-12 and 2024-04-01", "2024-03-12 00:00:00"},
        {"", "", 0, "no dates here", "-"},
    };
    for (const Case& c : cases) {
        const auto date = dateToken(QStringLiteral("when"), Array{});
        Array elements;
        // Empty strings are left out, so that the cases without surrounding text test a pattern
        // whose only element is the date.
        if (*c.before)
            elements.append(QString::fromUtf8(c.before));
        elements.append(date);
        if (*c.after)
            elements.append(QString::fromUtf8(c.after));
        const auto p = pattern(elements, c.occurrence);
        const bool matches = p->matchesString(QString::fromUtf8(c.text), false);
        EXPECT_EQ(matches ? zone.wallClock(date->objectValue().toDate()) : QStringLiteral("-"),
                  QString::fromUtf8(c.date))
            << c.text << " " << c.occurrence;
    }
}

TEST_F(MatchTokenTest, twoDetectedDatesInARowMustTouch)
{
    const auto from = dateToken(QStringLiteral("from"), Array{});
    const auto to = dateToken(QStringLiteral("to"), Array{});
    const auto p = pattern(Array{from, to});
    // With no element between the two tokens, the " and " in the name belongs to nothing and the
    // match fails. Once it is a literal of its own, the range covers the whole name: 10 + 5 + 10 =
    // 25.
    EXPECT_FALSE(p->matchesString(QStringLiteral("2024-03-12 and 2024-03-14"), false));
    const auto joined = pattern(Array{from, QStringLiteral(" and "), to});
    ASSERT_TRUE(joined->matchesString(QStringLiteral("2024-03-12 and 2024-03-14"), false));
    EXPECT_EQ(zone.wallClock(to->objectValue().toDate()), QStringLiteral("2024-03-14 00:00:00"));
    EXPECT_EQ(joined->matchedRange(), std::make_optional(Pattern::Range(0, 25)));
}

TEST_F(MatchTokenTest, emptyAndImpossiblePatternsNeverMatch)
{
    const auto empty = pattern(Array{});
    EXPECT_FALSE(empty->ferloIsValid());
    // An empty pattern does not match even an empty text, although an empty expression would.
    EXPECT_FALSE(empty->matchesString(QString(), false));
    EXPECT_FALSE(empty->matchedRange());
    // The part list is not empty, so autodetection is off, and the three-digit hour yields only an
    // empty group. Nothing is left that could take up the "12".
    const auto never = pattern(Array{dateToken(QStringLiteral("none"), Array{part("hour", 3)})});
    EXPECT_FALSE(never->matchesString(QStringLiteral("12"), false));
}

TEST_F(MatchTokenTest, runawayPatternsFailWithThePatternException)
{
    Array elements;
    for (int i = 0; i < 12; ++i)
        elements.append(builtIn("anything"));
    elements.append(builtIn("digit"));
    // The name holds no digit, so the match can only fail after trying the ways to divide 400
    // letters among twelve "anything" tokens. That number is far too large to work through, so
    // matching has to give up with an exception.
    const auto p = pattern(elements);
    const QString name(400, QLatin1Char('a'));
    try {
        p->matchesString(name, false);
        FAIL() << "no exception";
    } catch (const platform::FerloException& e) {
        EXPECT_EQ(e.name(), QStringLiteral("FerloPatternMatchException"));
        EXPECT_EQ(e.reason(), QStringLiteral("Matching the pattern took too long."));
    }
}

// ---- texts, copies, archives

TEST_F(MatchTokenTest, descriptionsAreFrozen)
{
    // These texts are compared character by character, so a change of order, separator or default
    // shows up here. The number after cd follows the digit count: the year set to 4 prints cd4,
    // while the month left alone prints cd2. A token that detects dates prints auto and no list of
    // parts.
    const auto year = custom(QStringLiteral("year"), Array{builtIn("number")});
    const auto date = dateToken(QStringLiteral("when"), Array{});
    const auto parts = dateToken(QStringLiteral("stamp"), Array{part("year", 4), QStringLiteral("-"), part("month")});
    const struct {
        std::shared_ptr<ComVantorel_FerloFormatToken> token;
        const char* text;
    } cases[] = {
        {builtIn("number"), "{number:id0}"},
        {builtIn("letters and digits"), "{letters and digits:sc0:id0}"},
        {builtIn("symbol"), "{symbol}"},
        {builtIn("anything"), "{anything:sc0:id0}"},
        {year, "{ferlocustomtoken:year:({number:id0}):id0:cap}"},
        {date, "{ferlocustomtoken:when:cap:auto}"},
        {parts, "{ferlocustomtoken:stamp:({year:sc0:cap:cd4:uaf0}:-:{month:sc0:cap:cd2:uaf0}):cap}"},
        {part("am/pm"), "{am/pm:sc0:cap:cd2:uaf0}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.token->description().toStdString(), c.text);
    // The options appear after the elements, here with the -1 that pattern() stored.
    const auto p = pattern(Array{QStringLiteral("IMG"), year}, -1);
    EXPECT_EQ(p->description().toStdString(),
              "(IMG,{ferlocustomtoken:year:({number:id0}):id0:cap}),{matchOccurrenceOption = -1;}");
}

TEST_F(MatchTokenTest, customTokensShowTheirNameAndShareTheirDefinition)
{
    // The initializer takes the bare name and adds the prefix itself, whereas setName expects the
    // prefix to be there already. Display and label texts strip it again.
    const auto year = Token::initCustomTokenWithName(QStringLiteral("year"), Token::customText);
    EXPECT_EQ(year->name(), QStringLiteral("ferlocustomtoken:year"));
    EXPECT_EQ(year->displayValue(), QStringLiteral("\u2022 year"));
    EXPECT_EQ(year->labelText(), QStringLiteral("year"));
    year->setName(QStringLiteral("ferlocustomtoken:yr"));
    EXPECT_EQ(year->displayValue(), QStringLiteral("\u2022 yr"));
    // Date tokens show a hollow bullet, U+25E6, where text tokens show the filled U+2022.
    EXPECT_TRUE(Token::initCustomTokenWithName(QStringLiteral("d"), Token::customDate)->displayValue().startsWith(
        QChar(0x25E6)));

    const auto first = custom(QStringLiteral("n"), Array{builtIn("number")});
    // The copy shares its definition with the first token, so the pattern yields one source token
    // for the two, while customTokensFromPattern still lists both.
    const auto second = std::static_pointer_cast<Token>(first->copy());
    const Array elements{first, QStringLiteral("-"), second};
    const Token::MatchTokenList definitions = Token::newSourceTokensFromPattern(elements);
    ASSERT_EQ(definitions.size(), 1);
    // Values and identifiers pass through the shared definition in both directions: a capture on
    // the pattern's token shows in the source token, and an identifier set there shows in the
    // pattern's token. The source token has no sub-tokens, so it cannot stand in for the original
    // in a pattern.
    first->setCapturedValue(QStringLiteral("7"));
    EXPECT_EQ(definitions.first()->objectValue().toString(), QStringLiteral("7"));
    EXPECT_TRUE(definitions.first()->subTokens().isEmpty());
    definitions.first()->setIdentifier(3);
    EXPECT_EQ(first->identifier(), std::optional<quint64>(3));
    EXPECT_EQ(Token::customTokensFromPattern(elements).size(), 2);
}

TEST_F(MatchTokenTest, archivesKeepTheMatchFields)
{
    const auto year = custom(QStringLiteral("year"), Array{QStringLiteral("y"), builtIn("number"), part("month", 3)});
    year->setIdentifier(42);
    const auto date = dateToken(QStringLiteral("when"), Array{});
    // The pattern mixes a literal, a text token with a nested month part, a detected date and an
    // option, so that one round trip covers each of these.
    const auto original = pattern(Array{QStringLiteral("x "), year, date}, 2);
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(original));
    platform::Error error;
    const Value decoded =
        platform::KeyedUnarchiver::unarchivedObject(data, {Pattern::archivedClassName()}, &error);
    const auto copy = decoded.as<Pattern>();
    ASSERT_TRUE(copy) << error.toString().toStdString();
    EXPECT_TRUE(copy->isEqual(*original)) << copy->description().toStdString() << "\n"
                                          << original->description().toStdString();
    EXPECT_EQ(copy->description(), original->description());
    const auto decodedYear = copy->patternArray().at(1).as<Token>();
    ASSERT_TRUE(decodedYear);
    EXPECT_EQ(decodedYear->identifier(), std::optional<quint64>(42));
    EXPECT_EQ(decodedYear->regexWithOptions(0), year->regexWithOptions(0));
    EXPECT_EQ(copy->options().value(Pattern::matchOccurrenceOption).toInteger(), 2);
    // The option asks for the third match, and this name holds only one, so it has to go first.
    // The name then divides into "x ", "y", "12", "Jan." and the detected date.
    copy->options().remove(Pattern::matchOccurrenceOption);
    EXPECT_TRUE(copy->matchesString(QStringLiteral("x y12Jan.2024-01-02"), false));
}

// The date that "<day> <month> <year>", the month a name of `digits`
// letters, reads in `name` (handed over decomposed, as names reach
// patterns); "-" when it does not match.
std::string dateInName(const ferlotest::ScopedZone& scope, quint64 digits, const char* name)
{
    // New tokens for each call: a date token that kept its value from an earlier name would match
    // that date literally. The locale and LANGUAGE the caller wants must be in force before this
    // runs.
    const auto date = dateToken(QStringLiteral("when"), Array{part("dayOfMonth", 1), QStringLiteral(" "),
                                                              part("month", digits), QStringLiteral(" "),
                                                              part("year", 4)});
    const bool matches = pattern(Array{date})->matchesString(
        QString::fromUtf8(name).normalized(QString::NormalizationForm_D), false);
    return matches ? scope.wallClock(date->objectValue().toDate()).toStdString() : std::string("-");
}

// $LANGUAGE as a user's session sets it, for as long as it lives.
class ScopedLanguage {
public:
    // A null value removes the variable, which is not the same as setting it to an empty string.
    // The old state is saved in the initializers, before the body changes the environment.
    explicit ScopedLanguage(const char* value) : had_(qEnvironmentVariableIsSet("LANGUAGE")), old_(qgetenv("LANGUAGE"))
    {
        if (value)
            qputenv("LANGUAGE", value);
        else
            qunsetenv("LANGUAGE");
    }
    // Restores the earlier state, including the absence of the variable. Nested instances have to
    // end in reverse order, as scopes do, or an inner value would survive.
    ~ScopedLanguage()
    {
        if (had_)
            qputenv("LANGUAGE", old_);
        else
            qunsetenv("LANGUAGE");
    }
    // A copy would write the old value back a second time, possibly over a newer one.
    ScopedLanguage(const ScopedLanguage&) = delete;
    ScopedLanguage& operator=(const ScopedLanguage&) = delete;

private:
    // Needed besides the old value, because qgetenv returns an empty array both for an unset
    // variable and for an empty one.
    bool had_;
    QByteArray old_;
};

TEST_F(MatchTokenTest, monthNamesTryEachPreferredLanguageThenTheLocale)
{
    // Encodings and modifiers are cut off, empty entries and C are skipped, and repeats are
    // dropped after cutting: de_DE.UTF-8 and de_DE count as one. The locale comes last, and with
    // an empty list it stands alone, unchanged.
    EXPECT_EQ(DatePart::preferredLocales("sr_RS@latin:de_DE.UTF-8::C:de_DE", "en_US"),
              (QStringList{"sr_RS", "de_DE", "en_US"}));
    EXPECT_EQ(DatePart::preferredLocales("", "en_US_POSIX"), QStringList{"en_US_POSIX"});

    const ferlotest::ScopedZone scope("Europe/Berlin", "en_US");
    const ScopedLanguage language("fr_FR.UTF-8:de");
    struct Case {
        quint64 digits;
        const char* name;
        const char* date; // "-" for no match
    };
    // "Sept." comes from the German names and "févr" from the French ones with the period left
    // off. "marzo" belongs to none of the three languages, so the list does not open the match to
    // other ones.
    const Case cases[] = {
        {4, "5 février 2025", "2025-02-05 00:00:00"}, // the first language
        {4, "5 März 2025", "2025-03-05 00:00:00"},    // the second
        {4, "5 March 2025", "2025-03-05 00:00:00"},   // the locale
        {3, "5 Sept. 2025", "2025-09-05 00:00:00"},
        {3, "5 févr 2025", "2025-02-05 00:00:00"},
        {4, "5 marzo 2025", "-"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dateInName(scope, c.digits, c.name), c.date) << c.name;
}

TEST_F(MatchTokenTest, monthNamesFollowTheLocaleWithOrWithoutTheirPeriod)
{
    // Removes the variable, so that the language of the session running the tests cannot add month
    // names and make the "-" cases match.
    const ScopedLanguage language(nullptr);
    struct Case {
        const char* locale;
        quint64 digits;
        const char* name;
        const char* date; // "-" for no match
    };
    // The period is optional whether or not the locale writes one, and case is ignored even for
    // the decomposed "FÉVR". Names from another language are refused: "März" under en_US, "feb"
    // under fr_FR.
    const Case cases[] = {
        {"en_US", 4, "5 March 2025", "2025-03-05 00:00:00"},
        {"en_US", 3, "5 Sep. 2025", "2025-09-05 00:00:00"},
        {"en_US", 3, "5 sep 2025", "2025-09-05 00:00:00"},
        {"en_US", 4, "5 März 2025", "-"},
        {"de_DE", 4, "5 März 2025", "2025-03-05 00:00:00"},
        {"de_DE", 3, "5 Sept. 2025", "2025-09-05 00:00:00"},
        {"de_DE", 3, "5 Sept 2025", "2025-09-05 00:00:00"},
        {"de_DE", 3, "5 Mai 2025", "2025-05-05 00:00:00"},
        {"fr_FR", 4, "5 février 2025", "2025-02-05 00:00:00"},
        {"fr_FR", 3, "5 févr. 2025", "2025-02-05 00:00:00"},
        {"fr_FR", 3, "5 FÉVR 2025", "2025-02-05 00:00:00"},
        {"fr_FR", 3, "5 feb 2025", "-"},
    };
    for (const Case& c : cases) {
        // Set up inside the loop so that each case has its locale in force before the tokens are
        // built, and gives it up before the next one.
        const ferlotest::ScopedZone scope("Europe/Berlin", c.locale);
        EXPECT_EQ(dateInName(scope, c.digits, c.name), c.date) << c.locale << " " << c.name;
    }
}

TEST_F(MatchTokenTest, anArchivedCaptureTokenWithoutTypeReadsAsATextCustomToken)
{
    // Type 0 together with the capture flag reproduces a token whose archive says that it captures
    // but not which kind of custom token it is.
    const auto old = Token::initWithName(QStringLiteral("ferlocustomtoken:old"), QString(), QString(), 0);
    old->setCaptureToken(true);
    // The counterexample: a date part is a capture token too, yet it must come back as notCustom.
    // The flag alone therefore cannot be what turns a token into a text custom token.
    const auto hour = part("hour", 2);
    const Array tokens{old, hour};
    const Value decoded = platform::KeyedUnarchiver::unarchivedObject(
        platform::KeyedArchiver::archivedData(Value(tokens)),
        {QStringLiteral("NSArray"), ComVantorel_FerloFormatToken::archivedClassName()});
    const Array read = decoded.toArray();
    ASSERT_EQ(read.count(), 2);
    const auto readOld = read.at(0).as<Token>();
    ASSERT_TRUE(readOld);
    EXPECT_EQ(readOld->customTokenType(), quint64(Token::customText));
    EXPECT_EQ(readOld->displayValue(), QStringLiteral("\u2022 old"));
    // The hour keeps its own class and calendar unit through the archive, even though the list of
    // expected classes names only the array and the format token.
    const auto readHour = read.at(1).as<DatePart>();
    ASSERT_TRUE(readHour);
    EXPECT_EQ(readHour->customTokenType(), quint64(Token::notCustom));
    EXPECT_EQ(readHour->calendarUnit(), quint64(DatePart::hour));
    EXPECT_EQ(readHour->regexWithOptions(0), QStringLiteral("(0[1-9]|1[0-2])"));
}
