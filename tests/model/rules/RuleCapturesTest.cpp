// What a rule's match patterns capture reaches its later conditions and its
// actions, over real files, real patterns and real tokens.

#include "tests/model/engine/ScopedZone.h"
#include "tests/model/rules/RuleCaseSupport.h"

#include "model/actions/Registration.h"
#include "model/actions/RenameAction.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"

#include "platform/core/Clock.h"

using namespace rulecase;
using Token = ComVantorel_FerloMatchToken;

namespace {

// An action that renders its pattern for the file it runs on, as the rename
// and sort actions do, and keeps what it rendered.
class RenderAction final : public ComVantorel_FerloAction {
public:
    static QString archivedClassName() { return QStringLiteral("FerloTestRenderAction"); }
    QString className() const override { return archivedClassName(); }
    QString actionName() const override { return QStringLiteral("testrender"); }
    bool usesPatterns() const override { return true; }
    bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file, Dictionary*) override
    {
        rendered << ComVantorel_FerloFilenameFormatToken::formattedStringFromTokens(parameter().toArray(), Value(file), 0);
        return true;
    }

    QStringList rendered;
};

Token::MatchTokenPtr customToken(const char* name, const Array& subTokens, quint64 type = Token::customText)
{
    auto token = Token::initCustomTokenWithName(QString::fromUtf8(name), type);
    token->setSubTokens(subTokens);
    token->setAutodetect(type == Token::customDate && subTokens.isEmpty());
    return token;
}

PredicatePtr matches(const Array& elements, const char* selector = "ferloMatchesPattern:")
{
    return ruletest::leaf("displayName", ruletest::custom(selector), Value(elements));
}

class RuleCaptures : public RuleTest {
protected:
    ferlotest::ScopedZone zone{"Europe/Berlin", "en_US"};
    platform::ManualClock clock{zone.at(2026, 6, 15, 12)};
    platform::ScopedClock installedClock{clock};
};

} // namespace

TEST_F(RuleCaptures, ACaptureFeedsALaterConditionAndTheActions)
{
    const auto year = customToken("year", Array{Token::tokenWithName(QStringLiteral("number"))});
    const auto client = customToken("client", Array{Token::tokenWithName(QStringLiteral("word"))});
    const auto anything = Token::tokenWithName(QStringLiteral("anything"));

    // year "-" client "." anything; then the same year must read 2024; then
    // the name must hold the captured client a second time.
    const RulePtr rule = Rule::initWithName(QStringLiteral("Invoices"));
    rule->setCriteria(Array{
        Value(matches(Array{year, QStringLiteral("-"), client, QStringLiteral("."), anything})),
        Value(ferloPredicateWithAttribute(Value(year), ruletest::equalTo(), Value(QStringLiteral("2024")), nullptr)),
        Value(matches(Array{anything, QStringLiteral("copy of "), std::static_pointer_cast<Token>(client->copy())},
                      "ferloMatchesPattern:")),
    });
    auto render = std::make_shared<RenderAction>();
    render->setParameter(Array{client->tokenForFormatting(), QStringLiteral(" "), year->tokenForFormatting()});
    rule->setActions(Array{Value(render)});
    rule->fixCustomMatchTokens();
    ASSERT_EQ(tableNames(*rule), (QStringList{"ferlocustomtoken:year", "ferlocustomtoken:client"}));

    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"2024-Acme.pdf copy of Acme", true},
        {"2024-Acme.pdf copy of Beta", false}, // the later pattern wants the captured client
        {"2023-Acme.pdf copy of Acme", false}, // the later condition wants 2024
        {"2024-Beta.txt copy of beta", true},
        {"Acme-2024.pdf", false},
    };
    QStringList processed;
    for (const Case& c : cases) {
        EXPECT_EQ(rule->processObject(file(QString::fromUtf8(c.name))), c.matches) << c.name;
        if (c.matches)
            processed << QString::fromUtf8(c.name);
    }
    EXPECT_EQ(render->rendered, (QStringList{"Acme 2024", "Beta 2024"}));
    // Each evaluation starts from cleared tokens: a failed file leaves nothing behind.
    EXPECT_FALSE(rule->matchesObject(file(QStringLiteral("nothing.txt"))));
    EXPECT_TRUE(Token::tokenWithNameInPattern(QStringLiteral("ferlocustomtoken:year"), Array{year})
                    ->objectValue()
                    .isNull());
}

TEST_F(RuleCaptures, ADetectedDateIsRenderedByTheActionAndOccurrencesPickTheDate)
{
    const auto when = customToken("when", Array{}, Token::customDate);
    const RulePtr rule = Rule::initWithName(QStringLiteral("Dated"));
    const Array scan{QStringLiteral("Scan "), when, QStringLiteral(" "), Token::tokenWithName(QStringLiteral("anything"))};
    rule->setCriteria(Array{Value(matches(scan))});
    auto render = std::make_shared<RenderAction>();
    render->setParameter(Array{when->tokenForFormatting()});
    rule->setActions(Array{Value(render)});
    rule->fixCustomMatchTokens();

    // The text after the date runs to the end of the name, past later dates.
    EXPECT_TRUE(rule->processObject(file(QStringLiteral("Scan 12.03.2024 and 2024-05-01"))));
    EXPECT_FALSE(rule->processObject(file(QStringLiteral("Scan of 12.03.2024"))));

    // Only a date: the occurrence picks which date of the name counts.
    auto last = ComVantorel_FerloPattern::patternWithArray(Array{when});
    last->options().setValue(ComVantorel_FerloPattern::matchOccurrenceOption, -1);
    rule->setCriteria(Array{Value(ruletest::leaf("displayName", ruletest::custom("ferloMatchesPattern:"), Value(last)))});
    rule->fixCustomMatchTokens();
    EXPECT_TRUE(rule->processObject(file(QStringLiteral("a 12.03.2024 b 2024-05-01 c"))));
    EXPECT_EQ(render->rendered, (QStringList{"2024-12-03", "2024-05-01"}));
}

TEST_F(RuleCaptures, APatternThatRunsOutOfTimeFailsItsConditionWithThePatternException)
{
    Array elements;
    for (int i = 0; i < 12; ++i)
        elements.append(Token::tokenWithName(QStringLiteral("anything")));
    elements.append(Token::tokenWithName(QStringLiteral("digit")));
    const QString name = QString(200, QLatin1Char('a'));
    try {
        ComVantorel_FerloPattern::patternWithArray(elements)->matchesString(name, false);
        FAIL() << "no exception";
    } catch (const platform::FerloException& exception) {
        EXPECT_EQ(exception.name(), QStringLiteral("FerloPatternMatchException"));
    }
    // In a rule the evaluation reports the failure for this file and rule.
    const RulePtr rule = Rule::initWithName(QStringLiteral("Hostile"));
    rule->setCriteria(Array{Value(matches(elements))});
    rule->setActions(Array{Value(stamp("never"))});
    EXPECT_THROW(rule->matchesObject(file(name)), platform::FerloException);
}

TEST_F(RuleCaptures, ARuleReadBackFromItsArchiveCapturesAsBefore)
{
    const auto year = customToken("year", Array{Token::tokenWithName(QStringLiteral("number"))});
    const RulePtr rule = Rule::initWithName(QStringLiteral("Archived"));
    const auto pattern = ComVantorel_FerloPattern::patternWithArray(
        Array{year, QStringLiteral("-"), Token::tokenWithName(QStringLiteral("anything"))});
    rule->setCriteria(Array{
        Value(ruletest::leaf("displayName", ruletest::custom("ferloMatchesPattern:"), Value(pattern))),
        Value(ferloPredicateWithAttribute(Value(year), ruletest::equalTo(), Value(QStringLiteral("2024")), nullptr)),
    });
    rule->setActions(Array{Value(stamp("one"))});

    platform::Error error;
    const RulePtr read = decoded(archived(Value(rule)), &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    EXPECT_EQ(read->ruleSignature(), rule->ruleSignature());
    EXPECT_TRUE(read->matchesObject(file(QStringLiteral("2024-report.txt"))));
    EXPECT_FALSE(read->matchesObject(file(QStringLiteral("2023-report.txt"))));
    EXPECT_FALSE(read->matchesObject(file(QStringLiteral("report.txt"))));
}

// A copy of a rule whose rename uses captured tokens is a rule of its own:
// no token is shared, its condition reads what its own pattern captured,
// and a token renamed in the copy is renamed in the copy's rename only.
TEST_F(RuleCaptures, ACopyCapturesIntoItsOwnTokensAndRenamesItsOwnTokens)
{
    ferloRegisterActionClasses();
    const auto year = customToken("year", Array{Token::tokenWithName(QStringLiteral("number"))});
    const auto client = customToken("client", Array{Token::tokenWithName(QStringLiteral("word"))});
    const RulePtr rule = Rule::initWithName(QStringLiteral("Invoices"));
    rule->setCriteria(Array{
        Value(matches(Array{year, QStringLiteral("-"), client, QStringLiteral("."),
                            Token::tokenWithName(QStringLiteral("anything"))})),
        Value(ferloPredicateWithAttribute(Value(year), ruletest::equalTo(), Value(QStringLiteral("2024")), nullptr)),
    });
    auto rename = std::make_shared<ComVantorel_FerloRenameAction>();
    rename->setParameter(Array{client->tokenForFormatting(), QStringLiteral(" "), year->tokenForFormatting()});
    rule->setActions(Array{Value(rename)});
    rule->fixCustomMatchTokens();
    const auto copy = std::dynamic_pointer_cast<Rule>(rule->copy());
    ASSERT_TRUE(copy);

    QSet<const platform::Object*> original;
    for (const Rule::TokenList& tokens : {rule->allTokens(), rule->customAttributes()})
        for (const platform::ObjectPtr& token : tokens)
            original.insert(token.get());
    for (const Rule::TokenList& tokens : {copy->allTokens(), copy->customAttributes()})
        for (const platform::ObjectPtr& token : tokens)
            EXPECT_FALSE(original.contains(token.get())) << token->className().toStdString();

    // Evaluated in turns, each rule reads only what its own pattern captured.
    const struct {
        const RulePtr& rule;
        const char* name;
        const char* renamed; // none: no match
    } turns[] = {
        {rule, "2023-Beta.pdf", nullptr},
        {copy, "2024-Acme.pdf", "Acme 2024"},
        {rule, "2024-Cleo.txt", "Cleo 2024"},
        {copy, "2023-Dora.txt", nullptr},
    };
    for (const auto& turn : turns) {
        const bool matched = turn.rule->processObject(file(QString::fromUtf8(turn.name)));
        EXPECT_EQ(matched, turn.renamed != nullptr) << turn.name;
        if (turn.renamed) {
            EXPECT_TRUE(QFile::exists(work + QLatin1Char('/') + QString::fromUtf8(turn.renamed))) << turn.name;
        }
    }

    // The user renames the client token in the copy (through its pattern).
    for (const platform::ObjectPtr& token : copy->customMatchTokens()) {
        if (const auto match = std::dynamic_pointer_cast<Token>(token); match && match->name() == client->name())
            match->setName(QStringLiteral("ferlocustomtoken:customer"));
    }
    const auto renamedIn = [](const Rule& owner) {
        return registry(owner.actionList().front()->parameter().toArray().at(0).toObject())->name();
    };
    EXPECT_EQ(tableNames(*copy), (QStringList{year->name(), QStringLiteral("ferlocustomtoken:customer")}));
    EXPECT_EQ(renamedIn(*copy), QStringLiteral("ferlocustomtoken:customer"));
    EXPECT_EQ(tableNames(*rule), (QStringList{year->name(), client->name()}));
    EXPECT_EQ(renamedIn(*rule), client->name());
}
