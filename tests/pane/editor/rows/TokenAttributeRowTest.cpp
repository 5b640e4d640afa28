// A single condition row testing the value a custom token captured in an
// earlier row: the token's type gives the operators, the condition carries
// the token's proxy on its left side, and a stored one reopens with its
// custom token as the row's attribute.

#include "pane/editor/rows/SimpleCriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/rules/ConditionTokens.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/tokens/MatchToken.h"

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Simple = ComVantorel_FerloSimpleCriteriaController;
using Token = ComVantorel_FerloMatchToken;
using Proxy = ComVantorel_FerloPredicateProxyToken;

namespace {

// The condition a row builds on `token`: its proxy on the left side.
PredicatePtr onToken(const std::shared_ptr<Token>& token, const QString& operatorKey, const Value& value)
{
    const Schema::OperatorPtr op = shippedSchema().operatorForKey(operatorKey);
    EXPECT_TRUE(op) << operatorKey.toStdString();
    // An unknown key fails the EXPECT and gives null, so callers check the result before using it.
    // The condition does not keep the token alive through its proxy; a caller that wants the
    // condition to reopen with its token must hold the token itself.
    return op ? ferloPredicateWithAttribute(Value(ComVantorel_FerloConditionTokens::tokenForPredicates(token)), *op,
                                            value)
              : nullptr;
}

class TokenAttributeRowTest : public RowsTest {};

// The expected operators are read from the vocabulary by type class and not listed here, so the
// test follows changes to the vocabulary. The order is compared as well, because the first
// operator is the one the row starts with.
TEST_F(TokenAttributeRowTest, ATokenOffersTheOperatorsOfItsType)
{
    const struct {
        const char* name;
        quint64 type;
        const char* typeClass;
    } cases[] = {
        {"a text token", Token::customText, "string"},
        {"a date token", Token::customDate, "date"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto token = customToken(QStringLiteral("customer"), c.type);
        // A new row for each case keeps an operator remembered for one type from reaching the next
        // case.
        Simple row(shippedSchema());
        ASSERT_TRUE(row.selectAttributeToken(token));
        EXPECT_EQ(row.attributeToken(), platform::ObjectPtr(token));
        // A row tests either a named attribute or a token, so choosing a token leaves the
        // attribute key empty.
        EXPECT_TRUE(row.attributeKey().isEmpty());
        EXPECT_EQ(row.typeClass(), c.typeClass);
        const QStringList keys = *shippedSchema().operatorKeysForAttributeType(QString::fromLatin1(c.typeClass));
        QStringList offered;
        for (const Simple::OperatorItem& item : row.operatorItems())
            offered.append(item.key);
        EXPECT_EQ(offered, keys);
        EXPECT_EQ(row.operatorKey(), keys.first());
    }
}

TEST_F(TokenAttributeRowTest, TheConditionComparesTheTokensProxy)
{
    const auto customer = customToken(QStringLiteral("customer"), Token::customText);
    Simple row(shippedSchema());
    ASSERT_TRUE(row.selectAttributeToken(customer));
    ASSERT_TRUE(row.selectOperatorKey(QStringLiteral("string is")));
    EXPECT_FALSE(row.isValid()) << "nothing typed yet";
    row.valueState().text = QStringLiteral("ACME");
    ASSERT_TRUE(row.isValid());
    const PredicatePtr built = row.criteria();
    ASSERT_TRUE(built);
    // The left side is read back from the finished condition instead of from the row, so this
    // checks what would be stored: a proxy whose source is the token, not the token itself.
    const auto proxy = ferloAttribute(*built).as<Proxy>();
    ASSERT_TRUE(proxy) << built->predicateFormat().toStdString();
    EXPECT_EQ(proxy->sourceObject(), platform::ObjectPtr(customer));
    EXPECT_EQ(ferloValue(*built).toString(), "ACME");
    EXPECT_EQ(row.attributeName(), customer->displayValue()) << "what a summary names";
    EXPECT_EQ(ferloReferencedCustomMatchTokens(*built), (ComVantorel_FerloTokenList{customer}))
        << "the row uses the token: the sheet keeps its definition above it";

    // A token that reads another one stands for the one it reads.
    const auto reading = Token::initCustomTokenWithName(QStringLiteral("customer"), Token::customText);
    // Only the token at the end of the source chain is kept: "reading" leads to "customer", so the
    // row reports "customer" even though "reading" was passed in.
    reading->setSourceToken(customer);
    ASSERT_TRUE(row.selectAttributeToken(reading));
    EXPECT_EQ(row.attributeToken(), platform::ObjectPtr(customer));

    // A refused token returns false and the earlier choice stays in place.
    EXPECT_FALSE(row.selectAttributeToken(Token::tokenWithName(QStringLiteral("word")))) << "not a custom token";
    EXPECT_EQ(row.attributeToken(), platform::ObjectPtr(customer));
}

// Builds each condition without a row, opens it in one and compares what the row builds with the
// original. Operators that need no value, such as "string is empty", are given an empty Value, and
// their rows must still be able to build the condition.
TEST_F(TokenAttributeRowTest, StoredConditionsOnATokenReopenWithTheirToken)
{
    const auto customer = customToken(QStringLiteral("customer"), Token::customText);
    const auto invoiced = customToken(QStringLiteral("invoiced"), Token::customDate);
    const struct {
        const char* name;
        std::shared_ptr<Token> token;
        const char* operatorKey;
        Value value;
    } cases[] = {
        {"text is", customer, "string is", Value(QStringLiteral("ACME"))},
        {"text is not (a NOT over the comparison)", customer, "string is not", Value(QStringLiteral("ACME"))},
        {"text contains", customer, "string contains", Value(QStringLiteral("AC"))},
        {"text is empty", customer, "string is empty", Value()},
        {"date in the last", invoiced, "date in the last", Value(86400 * 3)},
        {"date before a key path", invoiced, "date before", keyPath(QStringLiteral("dateModified"))},
        {"date did change", invoiced, "date did change", Value()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PredicatePtr stored = onToken(c.token, QString::fromLatin1(c.operatorKey), c.value);
        ASSERT_TRUE(stored);
        const Row::Ptr row = Row::controllerForCriteria(stored, shippedSchema());
        // A preserved row hands back the stored condition itself, so the comparison at the end
        // would pass without the controls having read anything. This check rules that out.
        ASSERT_FALSE(row->isPreserved()) << stored->predicateFormat().toStdString();
        const auto* simple = dynamic_cast<const Simple*>(row.get());
        ASSERT_TRUE(simple);
        EXPECT_EQ(simple->attributeToken(), platform::ObjectPtr(c.token));
        EXPECT_EQ(simple->operatorKey(), c.operatorKey);
        const PredicatePtr back = row->criteria();
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->isEqual(*stored))
            << back->predicateFormat().toStdString() << "\n  vs " << stored->predicateFormat().toStdString();
    }
}

// Sets up a chain of two links, from the proxy to the pattern's token and from there to the rule's
// entry. The row shows the entry at the end of the chain, while the condition it builds must keep
// the first link, or opening a rule would change its stored form.
TEST_F(TokenAttributeRowTest, AProxyOnAPatternsTokenStandsForItsRootAndIsWrittenAsRead)
{
    // As rules files hold them: the proxy reads the token of the pattern,
    // which reads the rule's own entry for the custom token.
    const auto entry = customToken(QStringLiteral("customer"), Token::customText);
    const auto inPattern = Token::initCustomTokenWithName(QStringLiteral("customer"), Token::customText);
    inPattern->setSourceToken(entry);
    auto proxy = Proxy::initWithName(QStringLiteral("ferlocustomtoken:customer"));
    proxy->setSourceToken(inPattern);
    // Built by hand because onToken() makes its own proxy from a token, and this test needs one
    // with a chosen name and source.
    const PredicatePtr stored = ferloPredicateWithAttribute(
        Value(platform::ObjectPtr(proxy)), *shippedSchema().operatorForKey(QStringLiteral("string is")),
        Value(QStringLiteral("ACME")));
    const Row::Ptr row = Row::controllerForCriteria(stored, shippedSchema());
    auto* simple = dynamic_cast<Simple*>(row.get());
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->attributeToken(), platform::ObjectPtr(entry)) << "the item of the custom token";
    // Builds the condition again on each call and dereferences the result, so the row must be
    // valid whenever this is called.
    const auto kept = [&row] { return ferloAttribute(*row->criteria()).as<Proxy>()->sourceObject(); };
    EXPECT_EQ(kept(), platform::ObjectPtr(inPattern));

    // Choosing the token already shown must not count as a change; replacing the proxy here would
    // make the condition read the entry directly and alter the stored rule.
    ASSERT_TRUE(simple->selectAttributeToken(entry));
    EXPECT_EQ(kept(), platform::ObjectPtr(inPattern)) << "the same token chosen again changes nothing";
    // Moving to another attribute drops the stored proxy. When the token is chosen again, the row
    // makes a new one that reads the entry without the pattern's token in between.
    ASSERT_TRUE(simple->selectAttribute(QStringLiteral("name")));
    ASSERT_TRUE(simple->selectAttributeToken(entry));
    // The text is set again before kept() runs, since a text row with nothing typed builds no
    // condition and kept() would have nothing to read.
    simple->valueState().text = QStringLiteral("ACME");
    EXPECT_EQ(kept(), platform::ObjectPtr(entry)) << "chosen anew, it reads the custom token itself";
}

TEST_F(TokenAttributeRowTest, AProxyWhoseTokenIsGoneStaysAsStored)
{
    PredicatePtr stored;
    {
        // The token lives only in this block, while the condition outlives it. After the closing
        // brace the proxy on the left side no longer has a token to lead to.
        const auto gone = customToken(QStringLiteral("customer"), Token::customText);
        stored = onToken(gone, QStringLiteral("string is"), Value(QStringLiteral("ACME")));
    }
    ASSERT_TRUE(stored);
    const Row::Ptr row = Row::controllerForCriteria(stored, shippedSchema());
    EXPECT_TRUE(row->isPreserved()) << "nothing to show it with; the stored condition is kept";
    // Compares the pointers, so the row must return the very object it was given; the other tests
    // here use isEqual() because their rows build a new condition.
    EXPECT_EQ(row->criteria(), stored);
}

TEST_F(TokenAttributeRowTest, StartingOverGivesWhatANewRowShows)
{
    Simple row(shippedSchema());
    ASSERT_TRUE(row.selectAttributeToken(customToken(QStringLiteral("customer"), Token::customText)));
    // Gives the row a token and a text before the reset; without them the checks for an empty
    // token and empty text would prove nothing.
    row.valueState().text = QStringLiteral("ACME");
    ASSERT_TRUE(row.isValid());
    row.startOver();
    EXPECT_FALSE(row.attributeToken());
    EXPECT_EQ(row.attributeKey(), "name");
    EXPECT_EQ(row.operatorKey(), "string is");
    EXPECT_TRUE(row.valueState().text.isEmpty());
    // The reset row is back to the state NewRowIsInvalidUntilTextIsTyped describes, with an
    // attribute and operator chosen but no text.
    EXPECT_FALSE(row.isValid()) << "no condition the user never wrote";
}

} // namespace
