/*
 * Checks how a counter token turns one of two counter values into text, as a padded number or as
 * letters. counter() takes a token from the factory and sets its behaviour and sequence; render()
 * formats it as a list of one with both counter values supplied, so that picking the wrong one
 * shows in the text. The last test covers descriptions, equality and archives.
 */
#include "model/tokens/CounterFormatToken.h"

#include "model/tokens/Registration.h"

#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Counter = ComVantorel_FerloCounterFormatToken;

namespace {

// The cast is unchecked and relies on the factory giving a Counter for the name "counter".
std::shared_ptr<Counter> counter(qint64 behavior, qint64 sequence)
{
    auto token = std::static_pointer_cast<Counter>(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("counter")));
    token->setBehavior(behavior);
    token->setSequenceType(sequence);
    return token;
}

QString render(const std::shared_ptr<Counter>& token, qint64 persistent, qint64 session)
{
    const Dictionary values{{QStringLiteral("persistentCounterValue"), persistent},
                            {QStringLiteral("nonpersistentCounterValue"), session}};
    return ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(Array{token}, values, 0x50);
}

} // namespace

TEST(CounterFormatTokenTest, LettersFollowTheSpreadsheetColumns)
{
    // There is no letter for zero, so this is not plain base 26: 702 is 26 * 26 + 26, "zz", and
    // 703 is 676 + 26 + 1, "aaa".
    const struct {
        quint64 number;
        const char* letters;
    } cases[] = {{0, ""}, {1, "a"}, {26, "z"}, {27, "aa"}, {52, "az"}, {53, "ba"}, {677, "za"}, {702, "zz"}, {703, "aaa"}};
    for (const auto& c : cases)
        EXPECT_EQ(Counter::lettersForNumber(c.number), QLatin1String(c.letters)) << c.number;
}

TEST(CounterFormatTokenTest, BehaviourSequenceDigitsCaseAndAdjustment)
{
    // Behaviour 0 takes the persistent value and 1 the session's. The digits are a minimum width,
    // so 100 stays whole at width 2. The adjustment is added before padding: 5 + 10 gives "015".
    // Letters ignore it: 1 with an adjustment of 5 stays "a", not "f".
    const struct {
        qint64 behavior, sequence;
        quint64 digits, stringCase;
        Value adjustment;
        qint64 persistent, session;
        const char* expected;
    } cases[] = {
        {0, 0, 0, 0, {}, 7, 1, "7"},
        {1, 0, 0, 0, {}, 7, 1, "1"},
        {0, 0, 2, 0, {}, 1, 1, "01"},
        {0, 0, 2, 0, {}, 100, 1, "100"},
        {0, 0, 3, 0, 10, 5, 1, "015"},
        {0, 1, 0, 0, {}, 27, 1, "aa"},
        {1, 1, 0, 0, {}, 27, 2, "b"},
        {0, 1, 0, 3, {}, 27, 1, "AA"},
        {0, 1, 0, 0, 5, 1, 1, "a"},
        {0, 1, 0, 0, {}, 702, 1, "zz"},
    };
    for (const auto& c : cases) {
        const auto token = counter(c.behavior, c.sequence);
        token->setIntegerDigits(c.digits);
        token->setStringCase(c.stringCase);
        token->setValueAdjustment(c.adjustment);
        EXPECT_EQ(render(token, c.persistent, c.session), QLatin1String(c.expected)) << c.expected;
    }
}

TEST(CounterFormatTokenTest, SignatureEqualityAndArchive)
{
    ferloRegisterTokenClasses();
    const auto digits = counter(0, 0);
    const auto letters = counter(0, 1);
    EXPECT_EQ(digits->description(), QStringLiteral("{counter:bh0:sq0:id0}"));
    EXPECT_EQ(letters->description(), QStringLiteral("{counter:bh0:sq1:sc0}"));
    EXPECT_EQ(counter(1, 0)->description(), QStringLiteral("{counter:bh1:sq0:id0}"));
    EXPECT_FALSE(digits->isEqual(*letters));
    EXPECT_TRUE(letters->isEqual(*letters->copy()));
    EXPECT_TRUE(letters->isTextValued() && !letters->isNumberValued() && !letters->isDateValued());

    const auto token = counter(1, 1);
    token->setIntegerDigits(4);
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(token));
    // Allowing the base token class is enough to decode the counter.
    const auto back = platform::KeyedUnarchiver::unarchivedObject(data, {ComVantorel_FerloFormatToken::archivedClassName()})
                          .as<Counter>();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isEqual(*token));
    EXPECT_EQ(back->displayValue(), QStringLiteral("#"));
    EXPECT_EQ(back->labelText(), QStringLiteral("Counter"));
}
