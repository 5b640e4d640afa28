// The words of the rules loaded for the rule editor sheet, which its value
// fields complete.
#include "pane/editor/SheetReferencedLists.h"

#include "model/actions/Registration.h"
#include "model/files/Folder.h"
#include "model/rules/RuleSet.h"
#include "tests/pane/editor/RuleSheetTestSupport.h"

#include <QTemporaryDir>

namespace sheettest {
namespace {

class SheetReferencedListsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ferloRegisterActionClasses();
        ComVantorel_FerloRule::registerClasses();
    }
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    void TearDown() override { ComVantorel_FerloRuleSet::deleteAllRules(); }

    QTemporaryDir dir;
};

// The words of the loaded rules: a condition's text through its value
// template, and what the actions offer; a condition the vocabulary does not
// know gives none.
TEST_F(SheetReferencedListsTest, TheLoadedRulesGiveTheirConditionsTextsAndTheirActionsWords)
{
    using Lists = ComVantorel_FerloSheetReferencedLists;
    const auto rule = ruleWith(QStringLiteral("Clients"),
                               {leaf("name", "string ends with", QStringLiteral("quarterly")),
                                leaf("name", "string contains", QStringLiteral("\"Acme Corp\" ab"))},
                               {actionNamed(QStringLiteral("addtag"), platform::Array{QStringLiteral("billing")})});
    const auto folder = ComVantorel_FerloFolder::folderWithPath(dir.path());
    ComVantorel_FerloRuleSet::generateNewRuleSetForFolder(folder)->setRules(platform::Array{platform::Value(rule)});
    const QStringList found = Lists::ruleWords(rowstest::shippedSchema());
    EXPECT_TRUE(found.contains(QStringLiteral("quarterly"))) << found.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(found.contains(QStringLiteral("Acme Corp")));
    EXPECT_FALSE(found.contains(QStringLiteral("ab"))) << "words of two letters are left out";
    EXPECT_TRUE(found.contains(QStringLiteral("billing"))) << "the actions' words";

    const auto unknown = leaf("name", "string contains", QStringLiteral("x"));
    EXPECT_FALSE(Lists::stringValueFromPredicate(ComVantorel_FerloRuleSchema(), *unknown))
        << "a vocabulary without the attribute gives nothing";
}

} // namespace
} // namespace sheettest
