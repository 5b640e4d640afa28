// The predicate proxy token: the value a custom token captured, as the left
// side of a condition: its type, value and identifier, the operators reached
// through it (text, date, change and rank tests), its order, its text and
// its keyed coding.

#include "model/files/Date.h"
#include "model/files/IdentifiedRule.h"
#include "model/files/String.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/rules/Registration.h"
#include "model/tokens/ConditionToken.h"
#include "platform/core/ClassRegistry.h"
#include "platform/core/Clock.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedUnarchiver.h"
#include "platform/predicates/ComparisonPredicate.h"
#include "platform/predicates/Expression.h"
#include "tests/model/files/DescendantFixture.h"

#include <QUrl>

using platform::Date;
using platform::Dictionary;
using platform::Value;
using Proxy = ComVantorel_FerloPredicateProxyToken;
using Cmp = platform::ComparisonPredicate;
using platform::Expression;

namespace {

// A custom match token as the proxy token sees it, archivable as a kind of
// match token.
class TestMatchToken final : public platform::Object, public ComVantorel_FerloConditionToken {
public:
    static QString archivedClassName() { return QStringLiteral("TestMatchToken"); }

    TestMatchToken() = default;
    TestMatchToken(QString name, quint64 customType, std::optional<quint64> id)
        : name_(std::move(name)), customType_(customType), identifier_(id)
    {
    }

    QString className() const override { return archivedClassName(); }
    QString name() const override { return name_; }
    Value objectValue() const override { return value_; }
    void setObjectValue(const Value& value) override { value_ = value; }
    void resetMatchState() override { value_ = Value(); }
    bool isCustomMatchToken() const override { return true; }
    bool isCaptureToken() const override { return false; }
    bool isReferencingToken() const override { return false; }
    quint64 customTokenType() const override { return customType_; }
    std::shared_ptr<ComVantorel_FerloConditionToken> rootToken() const override { return nullptr; }
    std::optional<std::pair<qint64, qint64>> capturedRange() const override { return std::nullopt; }
    platform::ObjectPtr tokenForPredicates() override { return nullptr; }
    // The custom token's identifier and the text shown for it.
    std::optional<quint64> identifier() const override { return identifier_; }
    QString displayValue() const override { return QStringLiteral("<") + name_ + QStringLiteral(">"); }

    void encodeWithCoder(platform::KeyedArchiver& coder) const override
    {
        coder.encodeObject(QStringLiteral("name"), name_);
        coder.encodeInteger(QStringLiteral("type"), qint64(customType_));
    }
    bool initWithCoder(platform::KeyedUnarchiver& coder) override
    {
        name_ = coder.decodeString(QStringLiteral("name"));
        customType_ = quint64(coder.decodeInteger(QStringLiteral("type")));
        return true;
    }

private:
    QString name_;
    quint64 customType_ = 1;
    std::optional<quint64> identifier_;
    Value value_;
};

class TestRule final : public platform::Object, public ComVantorel_FerloIdentifiedRule {
public:
    QString className() const override { return QStringLiteral("TestRule"); }
    QString identifierString() const override { return QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"); }
};

constexpr quint64 textToken = 1;
constexpr quint64 dateToken = 2;

// A proxy token for a new custom token, as a match token makes it.
struct Captured {
    std::shared_ptr<TestMatchToken> source;
    std::shared_ptr<Proxy> proxy;
};
Captured customToken(const QString& name, quint64 type, std::optional<quint64> id = 42)
{
    Captured captured{std::make_shared<TestMatchToken>(name, type, id), Proxy::initWithName(name)};
    captured.proxy->setSourceToken(captured.source);
    return captured;
}

class PredicateProxyTokenTest : public DescendantFixture {
protected:
    void SetUp() override
    {
        DescendantFixture::SetUp();
        ferloRegisterRuleClasses();
        platform::ClassRegistry::add<TestMatchToken>({QStringLiteral("ComVantorel_FerloMatchToken")});
        addFile(QStringLiteral("scan.pdf"));
        pass = passRoot();
        file = pass->fileDataForDescendantAtURL(QUrl::fromLocalFile(at(QStringLiteral("scan.pdf"))));
    }

    // A condition with the proxy token on its left side.
    static platform::PredicatePtr condition(const std::shared_ptr<Proxy>& proxy, const QString& selector,
                                            const Value& value)
    {
        return Cmp::makeWithCustomSelector(Expression::expressionForConstantValue(Value(proxy)),
                                           Expression::expressionForConstantValue(value), selector);
    }

    Dictionary passContext() const { return *pass->executionContext(); }

    platform::ManualClock clock{Date(processTime)};
    platform::ScopedClock clockScope{clock};
    FileDataPtr pass;
    FileDataPtr file;
};

TEST_F(PredicateProxyTokenTest, TypeAndValueFollowWhatTheCustomTokenCaptured)
{
    const Date captured(processTime - 100);
    struct Case {
        const char* what;
        quint64 type;
        Value capturedValue;
        int proxyType;
        Value plain;
        bool empty;
    };
    const Case cases[] = {
        {"a date token that captured nothing", dateToken, Value(), 1, Value(Date::distantPast()), true},
        {"a text token that captured nothing", textToken, Value(), 0, Value(QStringLiteral("")), true},
        {"a text token", textToken, Value(QStringLiteral("Invoice")), 0, Value(QStringLiteral("Invoice")), false},
        {"a date token", dateToken, Value(captured), 1, Value(captured), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Captured token = customToken(QStringLiteral("Token"), c.type);
        token.source->setObjectValue(c.capturedValue);
        EXPECT_EQ(token.proxy->type(), c.proxyType);
        const auto wrapper = token.proxy->value().as<ComVantorel_FerloValueWrapper>();
        ASSERT_TRUE(wrapper);
        EXPECT_EQ(wrapper->plainValue(), c.plain);
        EXPECT_EQ(wrapper->ferloIsEmpty(), c.empty);
        EXPECT_FALSE(wrapper->fileData());
        EXPECT_TRUE(wrapper->key().isEmpty());
        EXPECT_EQ(ferloEvaluateWithObject(condition(token.proxy, "ferloIsEmpty:", Value()), file), c.empty);
    }

    // Another kind of value is answered as it came, after a log line.
    const Captured number = customToken(QStringLiteral("Count"), textToken);
    number.source->setObjectValue(5);
    LogCapture log;
    EXPECT_EQ(number.proxy->value(), Value(5));
    EXPECT_TRUE(log.text().contains(QStringLiteral("Value '5' received for unknown attribute type: 0")));
}

TEST_F(PredicateProxyTokenTest, TextOperatorsWorkOnTheCapturedTextAndOrderingRaises)
{
    const Captured token = customToken(QStringLiteral("Kind"), textToken);
    token.source->setObjectValue(QStringLiteral("Invoice"));
    EXPECT_TRUE(ferloEvaluateWithObject(condition(token.proxy, "ferloContainsObject:", "voice"), file));
    EXPECT_FALSE(ferloEvaluateWithObject(condition(token.proxy, "ferloContainsObject:", "receipt"), file));
    // Equality under the conditions' options compares the text.
    const auto equal = Cmp::make(Expression::expressionForConstantValue(Value(token.proxy)),
                                 Expression::expressionForConstantValue(QStringLiteral("INVOICE")), Cmp::Direct,
                                 Cmp::EqualTo, Cmp::CaseInsensitive | Cmp::DiacriticInsensitive);
    EXPECT_TRUE(ferloEvaluateWithObject(equal, file));

    const QString reason = QStringLiteral("Unrecognized object sent to predicate proxy's -compare method: ");
    try {
        token.proxy->compare(Value(Date(processTime)));
        FAIL() << "no exception";
    } catch (const platform::FerloException& exception) {
        EXPECT_EQ(exception.name(), QStringLiteral("FerloRuleEvaluationException"));
        EXPECT_TRUE(exception.reason().startsWith(reason)) << exception.reason().toStdString();
    }
    const auto later = Cmp::make(Expression::expressionForConstantValue(Value(token.proxy)),
                                 Expression::expressionForConstantValue(Value(Date(processTime))), Cmp::Direct,
                                 Cmp::GreaterThan, 0);
    EXPECT_THROW(ferloEvaluateWithObject(later, file), platform::FerloException);
    EXPECT_THROW(ferloEvaluateWithObject(condition(token.proxy, "ferloIsInTheLast:", 3600), file),
                 platform::FerloException)
        << "a date test on a text value";
}

TEST_F(PredicateProxyTokenTest, DateTestsWorkOnTheCapturedDateButTheRankTestNeverHolds)
{
    const Captured token = customToken(QStringLiteral("Due"), dateToken);
    token.source->setObjectValue(Date(processTime - 100));
    EXPECT_TRUE(ferloEvaluateWithObject(condition(token.proxy, "ferloIsInTheLast:", 3600), file));
    EXPECT_FALSE(ferloEvaluateWithObject(condition(token.proxy, "ferloIsInTheLast:", 10), file));
    EXPECT_FALSE(ferloEvaluateWithObject(condition(token.proxy, "ferloIsInTheTop:", 100), file));
    EXPECT_EQ(token.proxy->compare(Value(Date(processTime))), -1);
    EXPECT_EQ(token.proxy->compare(Value(Date(processTime - 100))), 0);
    // Where another date lies against the captured one.
    EXPECT_EQ(token.proxy->compareDate(Date(processTime)), 1);
    EXPECT_EQ(token.proxy->compareDate(Date(processTime - 200)), -1);
    const auto before = Cmp::make(Expression::expressionForConstantValue(Value(token.proxy)),
                                  Expression::expressionForConstantValue(Value(Date(processTime))), Cmp::Direct,
                                  Cmp::LessThan, 0);
    EXPECT_TRUE(ferloEvaluateWithObject(before, file));

    const Captured text = customToken(QStringLiteral("Kind"), textToken);
    text.source->setObjectValue(QStringLiteral("Invoice"));
    EXPECT_FALSE(text.proxy->compareDate(Date(processTime)));
}

TEST_F(PredicateProxyTokenTest, DidChangeKeepsTheHistoryUnderTheIdentifier)
{
    const Captured token = customToken(QStringLiteral("Kind"), textToken, 42);
    EXPECT_EQ(token.proxy->identifier(), QStringLiteral("ferloattribute:42"));
    passContext().setValue(Keys::currentRule, Value(std::make_shared<TestRule>()));
    const auto changed = condition(token.proxy, "ferloDidChange:", Value());

    token.source->setObjectValue(QStringLiteral("Invoice"));
    EXPECT_FALSE(ferloEvaluateWithObject(changed, file)) << "the first look is no change";
    EXPECT_FALSE(token.proxy->fileData()) << "bound only while evaluated";
    EXPECT_FALSE(ferloEvaluateWithObject(changed, file));
    token.source->setObjectValue(QStringLiteral("Receipt"));
    EXPECT_TRUE(ferloEvaluateWithObject(changed, file));

    const Dictionary record = *file->ferloAttributes();
    const Dictionary cache
        = record.value(RecordKeys::valueCache).toDictionary().value(TestRule().identifierString()).toDictionary();
    EXPECT_EQ(cache.value(QStringLiteral("ferloattribute:42")), Value(QStringLiteral("Invoice")));
    EXPECT_EQ(record.value(RecordKeys::updatedCachedValues).toDictionary().value(QStringLiteral("ferloattribute:42")),
              Value(QStringLiteral("Receipt")));
    EXPECT_EQ(ferloMonitoredAttributes(*changed), QStringList{QStringLiteral("ferloattribute:42")});
}

TEST_F(PredicateProxyTokenTest, StandsForItselfAndComparesByName)
{
    const Captured token = customToken(QStringLiteral("Kind"), textToken);
    token.source->setObjectValue(QStringLiteral("Invoice"));
    EXPECT_EQ(token.proxy->tokenForPredicates(), token.proxy);
    EXPECT_TRUE(token.proxy->isReferencingToken());
    EXPECT_EQ(token.proxy->sourceObject(), std::static_pointer_cast<platform::Object>(token.source));

    const Captured sameName = customToken(QStringLiteral("Kind"), dateToken, 7);
    const Captured other = customToken(QStringLiteral("Amount"), textToken);
    EXPECT_TRUE(token.proxy->isEqual(*sameName.proxy));
    EXPECT_EQ(token.proxy->hash(), sameName.proxy->hash());
    EXPECT_FALSE(token.proxy->isEqual(*other.proxy));
    // Against anything else, the captured value decides.
    EXPECT_TRUE(token.proxy->isEqual(*ComVantorel_FerloString::ferloStringWithString(QStringLiteral("Invoice"))));
    EXPECT_FALSE(token.proxy->isEqual(*ComVantorel_FerloString::ferloStringWithString(QStringLiteral("Receipt"))));

    // Ordered for display by the custom tokens' display values.
    EXPECT_EQ(token.proxy->compareForDisplay(Value(other.proxy)), 1);
    EXPECT_EQ(other.proxy->compareForDisplay(Value(token.proxy)), -1);
    EXPECT_EQ(token.proxy->compareForDisplay(Value(sameName.proxy)), 0);
    EXPECT_EQ(token.proxy->compareForDisplay(Value(QStringLiteral("Kind"))), -1);

    const auto copied = std::dynamic_pointer_cast<Proxy>(token.proxy->copy());
    ASSERT_TRUE(copied);
    EXPECT_NE(copied, token.proxy);
    EXPECT_EQ(copied->sourceToken(), token.source);
    EXPECT_EQ(copied->value(), token.proxy->value());

    // Without its custom token it stands for nothing captured.
    const auto orphan = Proxy::initWithName(QStringLiteral("Lost"));
    EXPECT_EQ(orphan->type(), 0);
    EXPECT_EQ(orphan->identifier(), QStringLiteral("ferloattribute:"));
    EXPECT_EQ(ComVantorel_FerloValueWrapper::unwrapped(orphan->value()), Value(QStringLiteral("")));
}

TEST_F(PredicateProxyTokenTest, TextInConditions)
{
    const Captured text = customToken(QStringLiteral("Kind"), textToken);
    const Captured date = customToken(QStringLiteral("Due"), dateToken);
    EXPECT_EQ(text.proxy->description(), QStringLiteral("{Kind:sc0}"));
    EXPECT_EQ(date.proxy->description(), QStringLiteral("{Due}"));
    EXPECT_EQ(condition(text.proxy, "ferloContainsObject:", "voice")->predicateFormat(),
              QStringLiteral("{Kind:sc0} ferloContainsObject: \"voice\""));
    EXPECT_EQ(condition(date.proxy, "ferloIsInTheLast:", 259200)->predicateFormat(),
              QStringLiteral("{Due} ferloIsInTheLast: 259200"));
}

TEST_F(PredicateProxyTokenTest, ArchivesWithItsCustomTokenAsAConditionalReference)
{
    const Captured token = customToken(QStringLiteral("Due"), dateToken);
    const auto node = condition(token.proxy, "ferloIsInTheLast:", 3600);
    platform::Error error;

    // With the custom token in the same archive (as the rule's token table
    // holds it), the proxy token refers to the decoded one.
    const QByteArray both
        = platform::KeyedArchiver::archivedData(Value(platform::Array {Value(token.source), Value(node)}), &error);
    ASSERT_FALSE(both.isEmpty()) << error.description.toStdString();
    const Value decoded = platform::KeyedUnarchiver::unarchivedObject(both, ferloAllowedArchiveClasses(), &error);
    ASSERT_TRUE(decoded.isArray()) << error.description.toStdString();
    const auto decodedSource = decoded.toArray().at(0).as<TestMatchToken>();
    const auto decodedNode = decoded.toArray().at(1).as<Cmp>();
    ASSERT_TRUE(decodedSource && decodedNode);
    EXPECT_TRUE(decodedNode->isEqual(*node));
    const auto decodedProxy = decodedNode->leftExpression()->constantValue().as<Proxy>();
    ASSERT_TRUE(decodedProxy);
    EXPECT_EQ(decodedProxy->name(), QStringLiteral("Due"));
    EXPECT_EQ(decodedProxy->sourceObject(), std::static_pointer_cast<platform::Object>(decodedSource));
    EXPECT_EQ(decodedProxy->type(), 1);

    // Alone, the reference is not kept.
    const QByteArray alone = platform::KeyedArchiver::archivedData(Value(token.proxy), &error);
    const auto lone
        = platform::KeyedUnarchiver::unarchivedObject(alone, ferloAllowedArchiveClasses(), &error).as<Proxy>();
    ASSERT_TRUE(lone) << error.description.toStdString();
    EXPECT_EQ(lone->name(), QStringLiteral("Due"));
    EXPECT_FALSE(lone->sourceToken());

    // It decodes only where format tokens may.
    EXPECT_TRUE(platform::KeyedUnarchiver::unarchivedObject(alone, {QStringLiteral("NSArray")}, &error).isNull());
    EXPECT_TRUE(error.isSet());
}

} // namespace
