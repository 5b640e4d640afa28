/*
 * Builds format tokens by hand, renders them against small value dictionaries and compares the
 * text that comes back with fixed expectations. The helpers do the set-up: token makes a token
 * with a subformat, and render puts it alone into a pattern, with one value filed under its name.
 * Settings such as digit count, adjustment, case, default and replacements are then changed on the
 * token between renderings. Other tests leave rendering aside and check signatures, equality,
 * copies, source tokens, name lookup and archiving. Dates are built in local time, so a test that
 * uses them sets zone and locale first.
 */
#include "model/tokens/FormatToken.h"

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/Registration.h"
#include "model/tokens/TextReplacement.h"
#include "tests/model/engine/ScopedZone.h"

#include "platform/core/DateComponentsValue.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Token = ComVantorel_FerloFormatToken;
using Subformat = ComVantorel_FerloSubformat;
using Replacement = ComVantorel_FerloTextReplacement;

namespace {

// A token defaults to the text kind, so a test that passes no subformat gets string handling:
// case, and digit runs inside the text.
std::shared_ptr<Token> token(const QString& name, Subformat subformat = Subformat::string())
{
    auto t = Token::initWithName(name);
    t->setSubformat(subformat);
    return t;
}

// The value is filed under whatever t->name() returns at the moment of the call. A token that
// borrows its name from a source token is therefore still found, under the borrowed name.
QString render(const std::shared_ptr<Token>& t, const Value& value, quint64 options = 0)
{
    return Token::formattedStringFromTokens(Array{t}, Dictionary{{t->name(), value}}, options);
}

// Reads the date and hour in the zone in force when it is called, so a ScopedZone has to exist
// before it. Noon as the default hour keeps the calendar day clear of midnight.
platform::Date localDate(int y, int m, int d, int h = 12)
{
    return platform::Date::fromUnixTime(
        static_cast<double>(QDateTime(QDate(y, m, d), QTime(h, 0)).toSecsSinceEpoch()));
}

// The order of the pairs is kept in the list, and it matters: replacements run one after the
// other.
Token::TextReplacementList replacements(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    Token::TextReplacementList list;
    for (const auto& [find, replace] : pairs)
        list.append(Replacement::textReplacementWithFindText(QString::fromUtf8(find), QString::fromUtf8(replace)));
    return list;
}

} // namespace

// An empty pattern gives an empty text. Plain strings in a pattern are literals and pass through
// unchanged on both sides of the rendered value.
TEST(FormatTokenTest, EmptyPatternAndLiteralsRenderAsTheyStand)
{
    EXPECT_EQ(Token::formattedStringFromTokens(Array(), Dictionary(), 0), QString());
    const auto name = token(QStringLiteral("name"));
    const Array pattern{QStringLiteral("IMG-"), name, QStringLiteral(".jpg")};
    EXPECT_EQ(Token::formattedStringFromTokens(pattern, Dictionary{{QStringLiteral("name"), QStringLiteral("x")}}, 0),
              QStringLiteral("IMG-x.jpg"));
}

// Selections from 0 count from the front and negative ones from the back, so with three items -1
// is "c" and -3 is "a". Anything beyond either end, here 3, 5 and -4, renders as empty text
// instead of being clamped to the nearest item. wholeList joins the items with a comma and a
// space.
TEST(FormatTokenTest, ListSelectionPicksFromEitherEnd)
{
    const Array list{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const struct {
        qint64 selection;
        const char* expected;
    } cases[] = {{Token::wholeList, "a, b, c"}, {0, "a"}, {1, "b"}, {-1, "c"}, {-3, "a"}, {5, ""}, {-4, ""}, {3, ""}};
    for (const auto& c : cases) {
        const auto t = token(QStringLiteral("list"), Subformat::listOf(Subformat::string()));
        t->setListSelection(c.selection);
        EXPECT_EQ(render(t, list), QString::fromUtf8(c.expected)) << c.selection;
    }
}

// The digit count is a minimum width: 7 with three digits is "007", while 0 pads nothing and
// shortens nothing. In a text, each run of digits is treated as a number of its own, and the
// adjustment is added to each one, so "Photo 12 of 3" plus 1 is "Photo 13 of 4".
TEST(FormatTokenTest, NumbersAndDigitRunsArePaddedAndAdjusted)
{
    // Without a digit count a run keeps its own width, so "0042" plus 1 is "0043", yet it may
    // grow: a run of nines gains a digit. The minus sign is not counted in the width: 9 minus 10
    // with two digits is "-01". A fraction is rounded for display, 0.0005 to "0.001".
    const struct {
        Subformat subformat;
        Value value;
        quint64 digits;
        Value adjustment;
        quint64 stringCase;
        const char* expected;
    } cases[] = {
        {Subformat::number(), 7, 3, {}, 0, "007"},
        {Subformat::number(), 1234567, 0, {}, 0, "1234567"},
        {Subformat::number(), 2.5, 0, {}, 0, "2.5"},
        {Subformat::number(), 0.0005, 0, {}, 0, "0.001"},
        {Subformat::number(), 7, 0, 1.5, 0, "8.5"},
        {Subformat::string(), QStringLiteral("0042"), 0, {}, 0, "0042"},
        {Subformat::string(), QStringLiteral("0042"), 0, 1, 0, "0043"},
        {Subformat::string(), QStringLiteral("IMG_0041"), 0, 1, 0, "IMG_0042"},
        {Subformat::string(), QStringLiteral("Photo 12 of 3"), 0, 1, 0, "Photo 13 of 4"},
        {Subformat::string(), QStringLiteral("Photo 12 of 3"), 0, 1, 3, "PHOTO 13 OF 4"},
        {Subformat::string(), QStringLiteral("a7b"), 3, {}, 0, "a007b"},
        {Subformat::string(), QStringLiteral("ünïcode 9"), 2, -10, 1, "Ünïcode -01"},
        // Digits of other scripts count as digit runs and come out as ASCII.
        {Subformat::string(), QString::fromUtf16(u"IMG_\u0660\u0664\u0661.x"), 0, 1, 0, "IMG_042.x"},
        {Subformat::string(), QString::fromUtf16(u"7a\u0967\u0968b8"), 0, {}, 0, "7a12b8"},
        {Subformat::string(), QStringLiteral("no digits here"), 4, 1, 0, "no digits here"},
        // Digit runs longer than any machine number keep every digit.
        {Subformat::string(), QStringLiteral("id 123456789012345678901234567890123456789012345"), 0, {}, 0,
         "id 123456789012345678901234567890123456789012345"},
        {Subformat::string(), QStringLiteral("99999999999999999999999999999999999999999"), 0, 1, 0,
         "100000000000000000000000000000000000000000"},
        {Subformat::string(), QStringLiteral("00000000000000000000000000000000000000000000000001"), 0, 1, 0,
         "00000000000000000000000000000000000000000000000002"},
    };
    // A run of 1501 digits must come back digit for digit, with its leading zero, even though no
    // digit count or adjustment is set.
    const QString longRun = QStringLiteral("0") + QString(1500, QLatin1Char('7'));
    EXPECT_EQ(render(token(QStringLiteral("value")), QStringLiteral("x") + longRun), QStringLiteral("x") + longRun);
    for (const auto& c : cases) {
        const auto t = token(QStringLiteral("value"), c.subformat);
        t->setIntegerDigits(c.digits);
        t->setValueAdjustment(c.adjustment);
        t->setStringCase(c.stringCase);
        EXPECT_EQ(render(t, c.value), QString::fromUtf8(c.expected)) << c.value.description().toStdString();
    }
}

// The loop index is both the string case and the place in the expected list. 0 leaves the text
// alone, 1 capitalises each word and lowers the rest, 2 lowers everything and 3 raises everything.
// A hyphen starts a new word for case 1: "wORLD-x" becomes "World-X".
TEST(FormatTokenTest, CaseOfTextValues)
{
    const char* expected[] = {"hello wORLD-x", "Hello World-X", "hello world-x", "HELLO WORLD-X"};
    for (quint64 c = 0; c < 4; ++c) {
        const auto t = token(QStringLiteral("text"));
        t->setStringCase(c);
        EXPECT_EQ(render(t, QStringLiteral("hello wORLD-x")), QString::fromUtf8(expected[c])) << c;
    }
}

// With no sub-tokens of its own a date token falls back to a default pattern, which gives
// "2024-03-05" here. One day added to 31 March carries into the next month. A plain number as
// adjustment is not read as a count of days; the date renders unmoved.
TEST(FormatTokenTest, DateAdjustmentMovesTheDateAndAWrongKindIsIgnored)
{
    ferlotest::ScopedZone zone("Europe/Berlin", "en_US");
    const auto date = token(QStringLiteral("date"), Subformat::tokens(ComVantorel_FerloDateFormatToken::formatClass()));
    EXPECT_EQ(render(date, localDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    platform::DateComponents oneDay;
    oneDay.day = 1;
    date->setValueAdjustment(platform::DateComponentsValue::make(oneDay));
    EXPECT_EQ(render(date, localDate(2024, 3, 31)), QStringLiteral("2024-04-01"));
    date->setValueAdjustment(1);
    EXPECT_EQ(render(date, localDate(2024, 3, 5)), QStringLiteral("2024-03-05"));
    // No date renders nothing, so the default value applies.
    date->setDefaultValue(QStringLiteral("undated"));
    // The distant past counts as no date, just like an empty value, so it must not show up as a
    // very early year.
    EXPECT_EQ(render(date, Value()), QStringLiteral("undated"));
    EXPECT_EQ(render(date, platform::Date::distantPast()), QStringLiteral("undated"));
}

// The default steps in for an empty text as well as for a missing value, and replacements run on
// it too: "none" becomes "n0ne". A fixed formatted value goes ahead of both the value and the
// default.
TEST(FormatTokenTest, DefaultValueFixedTextAndReplacements)
{
    const auto t = token(QStringLiteral("comment"));
    t->setDefaultValue(QStringLiteral("none"));
    EXPECT_EQ(render(t, QStringLiteral("")), QStringLiteral("none"));
    EXPECT_EQ(render(t, Value()), QStringLiteral("none"));
    t->setTextReplacements(replacements({{"o", "0"}}));
    EXPECT_EQ(render(t, QStringLiteral("")), QStringLiteral("n0ne"));
    t->setFormattedValue(QStringLiteral("fixed"));
    EXPECT_EQ(render(t, QStringLiteral("")), QStringLiteral("fixed"));
}

// Each replacement works on the result of the one before but skips what was inserted. With a to b
// and then b to c, "ab" first becomes "bb", whose first b is protected, and ends as "bc" rather
// than "cc". Matching ignores case, and an empty find text matches nothing instead of matching
// between the letters.
TEST(FormatTokenTest, TextReplacementsProtectWhatEarlierOnesInserted)
{
    const struct {
        std::initializer_list<std::pair<const char*, const char*>> pairs;
        const char* text;
        const char* expected;
    } cases[] = {
        {{{"a", "b"}, {"b", "c"}}, "ab", "bc"},
        {{{"x", "xx"}}, "xAx", "xxAxx"},
        {{{"X", "y"}}, "xAx", "yAy"},
        {{{"", "y"}}, "abc", "abc"},
        {{{"ab", ""}}, "abab", ""},
        // Inserted text stays protected where it moved to when a replacement
        // further left changed the text's length.
        {{{"a", "aa"}, {"z", "q"}}, "aZa", "aaqaa"},
        {{{"aaa", "a"}, {"a", "b"}}, "aaaxaaa", "axa"},
        {{{"aa", "a"}, {"c", "bb"}, {"b", "X"}}, "aacb", "abbX"},
        // Composed and decomposed accents find each other.
        {{{"caf\u00E9", "tea"}}, "Cafe\u0301 au lait", "tea au lait"},
        {{{"e\u0301", "E"}}, "caf\u00E9", "cafE"},
    };
    for (const auto& c : cases) {
        const auto t = token(QStringLiteral("text"));
        t->setTextReplacements(replacements(c.pairs));
        EXPECT_EQ(render(t, QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
    // Used on its own, a replacement has no earlier insertions to protect and changes each match
    // in either case.
    const Replacement plain(QStringLiteral("A"), QStringLiteral("b"));
    EXPECT_EQ(plain.performReplacementOnString(QStringLiteral("aAa")), QStringLiteral("bbb"));
}

// Until a display value is set, the name stands in for it. An adjustment, replacements and a
// default then add three marker signs after the text, while labelText stays the bare name.
TEST(FormatTokenTest, DisplayValueShowsMarkers)
{
    const auto t = token(QStringLiteral("name"));
    EXPECT_EQ(t->displayValue(), QStringLiteral("name"));
    t->setDisplayValue(QStringLiteral("Name"));
    t->setValueAdjustment(1);
    t->setTextReplacements(replacements({{"a", "b"}}));
    t->setDefaultValue(QStringLiteral("x"));
    EXPECT_EQ(t->displayValue(), QStringLiteral("Name \u00B1 \u21D4 \u29BF"));
    EXPECT_EQ(t->labelText(), QStringLiteral("name"));
}

// These strings are compared character by character, so a changed order, separator or abbreviation
// fails here. The default value leaves no trace, which means that two tokens differing just in
// their default share one signature.
TEST(FormatTokenTest, SignatureTextsAreFrozen)
{
    const auto text = token(QStringLiteral("name"));
    EXPECT_EQ(text->description(), QStringLiteral("{name:sc0}"));
    text->setStringCase(3);
    text->setValueAdjustment(2);
    text->setTextReplacements(replacements({{"a", "b"}, {"c", ""}}));
    text->setDefaultValue(QStringLiteral("not in the signature"));
    EXPECT_EQ(text->description(), QStringLiteral("{name:sc3:va2:[a->b:c->]}"));

    // A number has no string case, so "sc" is absent here.
    const auto number = token(QStringLiteral("n"), Subformat::number());
    number->setIntegerDigits(4);
    number->setValueAdjustment(-1.5);
    EXPECT_EQ(number->description(), QStringLiteral("{n:id4:va-1.5}"));

    // The list selection is written once it differs from the whole list.
    const auto list = token(QStringLiteral("tags"), Subformat::listOf(Subformat::string()));
    EXPECT_EQ(list->description(), QStringLiteral("{tags:sc0}"));
    list->setListSelection(-1);
    EXPECT_EQ(list->description(), QStringLiteral("{tags:sc0:ls-1}"));

    // With an empty subformat there is no "sc" part either. Sub-tokens come in parentheses, joined
    // by colons and with literals as they stand, and a date adjustment is spelled out by its
    // components.
    const auto plain = token(QStringLiteral("other"), Subformat());
    plain->setAlternateFormat(QStringLiteral("A"), QStringLiteral("a"), 0);
    plain->setAlternateFormat(QStringLiteral("B"), QStringLiteral("b"), 1);
    plain->setAlternateFormatIndex(1);
    platform::DateComponents week;
    week.day = 7;
    plain->setValueAdjustment(platform::DateComponentsValue::make(week));
    plain->setSubTokens(Array{QStringLiteral("-"), token(QStringLiteral("inner"))});
    EXPECT_EQ(plain->description(), QStringLiteral("{other:(-:{inner:sc0}):ai1:va{day 7}}"));
}

// The second argument of setAlternateFormat is the key that is read, and the first is the text for
// display. The token's own name "domain" has no entry in the dictionary, so each result must come
// from the key at the chosen index.
TEST(FormatTokenTest, AlternateFormatsChooseTheKey)
{
    const auto t = token(QStringLiteral("domain"));
    t->setAlternateFormat(QStringLiteral("full"), QStringLiteral("host"), 0);
    t->setAlternateFormat(QStringLiteral("base"), QStringLiteral("base"), 1);
    const Dictionary values{{QStringLiteral("host"), QStringLiteral("www.example.com")},
                            {QStringLiteral("base"), QStringLiteral("example.com")}};
    t->setAlternateFormatIndex(1);
    EXPECT_EQ(Token::formattedStringFromTokens(Array{t}, values, 0), QStringLiteral("example.com"));
    t->setAlternateFormatIndex(0);
    EXPECT_EQ(Token::formattedStringFromTokens(Array{t}, values, 0), QStringLiteral("www.example.com"));
    // An index outside the list reads nothing rather than a missing entry.
    t->setAlternateFormatIndex(7);
    EXPECT_EQ(Token::formattedStringFromTokens(Array{t}, values, 0), QString());
    EXPECT_EQ(t->alternateFormatDisplayStringAtIndex(1), QStringLiteral("base"));
    EXPECT_EQ(t->alternateFormatKeyAtIndex(9), QString());
}

// A copy is deep: sub-tokens and replacements are new objects, and the copied sub-token has the
// copy as its parent, not the original.
TEST(FormatTokenTest, EqualityCopiesAndParents)
{
    const auto t = token(QStringLiteral("name"));
    t->setStringCase(2);
    t->setTextReplacements(replacements({{"a", "b"}}));
    t->setSubTokens(Array{token(QStringLiteral("inner"))});
    const auto copy = std::static_pointer_cast<Token>(t->copy());
    EXPECT_TRUE(copy->isEqual(*t));
    EXPECT_TRUE(t->isEqual(*copy));
    EXPECT_EQ(copy->subTokens().at(0).as<Token>()->parentToken(), copy);
    EXPECT_NE(copy->subTokens().at(0).toObject(), t->subTokens().at(0).toObject());
    EXPECT_NE(copy->textReplacements().at(0), t->textReplacements().at(0));
    // Replacements are held by pointer. If the copy shared them, this change would reach the
    // original as well and the two would still be equal.
    copy->textReplacements().at(0)->setReplaceText(QStringLiteral("c"));
    EXPECT_FALSE(copy->isEqual(*t));
    const auto other = std::static_pointer_cast<Token>(t->copy());
    other->setListSelection(1);
    EXPECT_FALSE(other->isEqual(*t));
    // A date part is a kind of format token, but not the other way round.
    const auto part = ComVantorel_FerloDateFormatToken::tokenWithName(QStringLiteral("year"));
    const auto base = Token::initWithName(QStringLiteral("year"), QStringLiteral("y"));
    // Passes as soon as one direction reports a difference; it fails just when both call the other
    // equal.
    EXPECT_FALSE(base->isEqual(*part) && part->isEqual(*base));
}

// With a source set, name() answers with the source's name "captured" instead of "old", and render
// files the value under it.
TEST(FormatTokenTest, SourceTokenLendsItsNameAndValue)
{
    const auto source = token(QStringLiteral("captured"));
    const auto t = token(QStringLiteral("old"));
    t->setSourceToken(source);
    EXPECT_TRUE(t->isReferencingToken());
    EXPECT_EQ(t->name(), QStringLiteral("captured"));
    EXPECT_EQ(render(t, QStringLiteral("v")), QStringLiteral("v"));
    // A plain format token at the end of the chain is no custom token.
    EXPECT_EQ(t->rootToken(), nullptr);
    EXPECT_TRUE(Token::referencedTokensFromTokens(Array{t}).isEmpty());
    // Just t counts: source refers to nothing, and the literal is no token.
    EXPECT_EQ(Token::referencingTokensFromTokens(Array{t, source, QStringLiteral("x")}).size(), 1);
    t->setSourceToken(nullptr);
    // Clearing the source does not turn the token back into an ordinary one; it still reports
    // itself as referencing.
    EXPECT_TRUE(t->isReferencingToken());
}

// The lookup must hand out a token apart from the table's own entry. If it gave out the entry
// itself, the rename would make "year" impossible to find. An unknown name gives null, and the
// base class does not find date parts.
TEST(FormatTokenTest, RenamingACopyKeepsThePrototype)
{
    const auto year = ComVantorel_FerloDateFormatToken::tokenWithName(QStringLiteral("year"));
    ASSERT_TRUE(year);
    year->setName(QStringLiteral("renamed"));
    EXPECT_TRUE(ComVantorel_FerloDateFormatToken::tokenWithName(QStringLiteral("year")));
    EXPECT_FALSE(ComVantorel_FerloDateFormatToken::tokenWithName(QStringLiteral("nothing")));
    EXPECT_FALSE(Token::tokenWithName(QStringLiteral("year")));
}

// The token classes are registered before anything is archived. The fields get values that differ
// from one another, so that two of them swapped on the way would show.
TEST(FormatTokenTest, ArchiveRoundTripKeepsEveryArchivedField)
{
    ferloRegisterTokenClasses();
    const auto t = token(QStringLiteral("name"));
    t->setStringCase(1);
    t->setIntegerDigits(3);
    t->setAlternateFormatIndex(0);
    t->setListSelection(-2);
    t->setValueAdjustment(5);
    t->setDefaultValue(QStringLiteral("d"));
    t->setTextReplacements(replacements({{"a", "b"}}));
    t->setSubTokens(Array{QStringLiteral("lit"), token(QStringLiteral("inner"))});
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(t), &error);
    // Stops the test here with the archiver's error, since decoding empty data would tell nothing
    // more.
    ASSERT_FALSE(data.isEmpty()) << error.description.toStdString();
    const auto decoded
        = platform::KeyedUnarchiver::unarchivedObject(data, {Token::archivedClassName()}, &error).as<Token>();
    ASSERT_TRUE(decoded) << error.description.toStdString();
    EXPECT_TRUE(decoded->isEqual(*t));
    // The default value is compared by itself, next to isEqual. The parent link below must point
    // to the decoded token, so it has to be set up again on decoding.
    EXPECT_EQ(decoded->defaultValue(), Value(QStringLiteral("d")));
    EXPECT_EQ(decoded->subTokens().at(1).as<Token>()->parentToken(), decoded);
}
