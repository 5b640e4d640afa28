// The script files the rule editor's script pop-ups offer: gathered from
// the loaded rules of every folder for each opening of the editor, each file
// once, and shared by the pop-ups of one opening.

#include "pane/editor/rows/ReferencedScripts.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"
#include "tests/pemmet/SystemInfoFixture.h"

#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/files/Folder.h"
#include "model/rules/Operator.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSet.h"
#include "model/scripts/OSAScript.h"
#include "pemmet/FileAlias.h"

using namespace rowstest;
using Scripts = ComVantorel_FerloReferencedScripts;
using Language = Scripts::Language;
using Use = Scripts::Use;
using Set = ComVantorel_FerloRuleSet;

namespace {

// Sets up real script files and watched folders with rules that refer to them, then compares the
// lists a Scripts object gives for a language and a use. script writes a file and wraps it in an
// alias, passes and shellAction turn that into a condition or an action, and addRule stores them
// in a folder's rule set. One Scripts object stands for one opening of the editor: its lists stay
// as they are while it lives, and a new object gathers again from the rules loaded by then.
class ReferencedScriptsTest : public SystemInfoFixture {
protected:
    // Rules and actions are created by class here, and shellAction finds its class by name, so the
    // registration has to come before any test body.
    static void SetUpTestSuite()
    {
        ferloRegisterRuleClasses();
        ferloRegisterActionClasses();
    }
    // The rule sets are reached through static functions and outlive a test, so they are emptied
    // before and after each one. A leftover rule would add its scripts to the lists of the next
    // test.
    void SetUp() override
    {
        SystemInfoFixture::SetUp();
        Set::deleteAllRules();
    }
    void TearDown() override { Set::deleteAllRules(); }

    // A script file of the user's and a reference to it.
    Value script(const char* name)
    {
        const QString path = work + QStringLiteral("/scripts/") + QString::fromUtf8(name);
        // The file is written before the alias is made from its path. EXPECT is used because
        // ASSERT returns without a value and can't stand in a function that returns one.
        EXPECT_TRUE(writeFile(path, "#!/bin/sh\nexit 0\n"));
        platform::Error error;
        const auto alias = ComVantorel_PemmetFileAlias::fileAliasWithPath(path, &error);
        EXPECT_TRUE(alias) << error.toString().toStdString();
        return Value(alias);
    }

    // The loaded rules of a watched folder, with one more rule of these
    // conditions and actions.
    void addRule(const char* folderName, const std::vector<PredicatePtr>& conditions, const Array& actions)
    {
        const QString path = work + QLatin1Char('/') + QString::fromUtf8(folderName);
        // A failed ASSERT leaves this helper, not the test that called it, so the test would go on
        // without the rule.
        ASSERT_TRUE(QDir().mkpath(path));
        const Set::FolderPtr folder = ComVantorel_FerloFolder::folderWithPath(path);
        const auto set = Set::ruleSetForFolder(folder);
        ASSERT_TRUE(set);
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Scripts"));
        Array criteria;
        for (const PredicatePtr& condition : conditions)
            criteria.append(Value(condition));
        rule->setCriteria(criteria);
        rule->setActions(actions);
        // Reads the present rules, appends one and stores the whole list again, so calling this
        // twice for a folder adds a second rule instead of replacing the first.
        Array rules = set->rules();
        rules.append(Value(rule));
        set->setRules(rules);
    }

    // The condition names the selector that runs the script, with the script as its value. It is
    // built directly from an operator, so no vocabulary is needed.
    static PredicatePtr passes(const char* attribute, const char* selector, const Value& script)
    {
        const ComVantorel_FerloOperator op(ComVantorel_FerloOperator::customSelector,
                                           ComVantorel_FerloOperator::direct, QString::fromUtf8(selector));
        return ferloPredicateWithAttribute(Value(QString::fromUtf8(attribute)), op, script);
    }

    static Value shellAction(const Value& script)
    {
        auto action = ComVantorel_FerloAction::actionClassWithName(QStringLiteral("shellscript"))->make();
        action->setParameter(script);
        return Value(action);
    }
};

TEST_F(ReferencedScriptsTest, EachOpeningListsTheScriptsTheRulesUseNow)
{
    const Value clean = script("clean.sh");
    const Value sort = script("sort.sh");
    const Value filter = script("filter.js");
    // A JavaScript condition holds a script object made from the alias, while the shell ones hold
    // the alias itself. The expected list must therefore contain filterScript, not filter.
    const Value filterScript(ComVantorel_FerloOSAScript::scriptWithAlias(filter.as<ComVantorel_PemmetFileAlias>()));
    // clean.sh and sort.sh are used by both folders, so a plain collection would list each of them
    // twice.
    addRule("Downloads", {passes("shellScript", "passesShellScript:", clean)}, Array{shellAction(sort)});
    addRule("Desktop",
            {passes("shellScript", "passesShellScript:", clean),
             passes("javaScript", "passesJavaScript:", filterScript)},
            Array{shellAction(sort)});

    // Made after the rules are in place, so it stands for an editor opened at this moment.
    const Scripts first;
    const struct {
        const char* name;
        Language language;
        Use use;
        Array expected;
    } cases[] = {
        {"shell conditions, each file once", Language::shell, Use::condition, Array{clean}},
        {"shell actions, each file once", Language::shell, Use::action, Array{sort}},
        {"JavaScript conditions", Language::javaScript, Use::condition, Array{filterScript}},
        {"JavaScript actions", Language::javaScript, Use::action, Array{}},
        {"AppleScript conditions", Language::appleScript, Use::condition, Array{}},
        {"AppleScript actions", Language::appleScript, Use::action, Array{}},
    };
    // Language and use separate the lists: clean.sh is used in conditions alone and must not turn
    // up among the actions, nor filter.js among the JavaScript actions.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(first.scripts(c.language, c.use).isEqual(c.expected));
    }

    // A script another rule takes up reaches the next opening, not the one open now.
    const Value archive = script("archive.sh");
    addRule("Documents", {}, Array{shellAction(archive)});
    // This list was already asked for in the loop, and the rule added since must not change it.
    EXPECT_TRUE(first.scripts(Language::shell, Use::action).isEqual(Array{sort}));
    // A new object gathers again, with the script of the folder added last at the end.
    EXPECT_TRUE(Scripts().scripts(Language::shell, Use::action).isEqual(Array{sort, archive}));
}

TEST_F(ReferencedScriptsTest, ThePopUpsOfOneOpeningShareEachList)
{
    const Scripts opening;
    const Value chosen = script("chosen.sh");
    // The object is const, yet what is appended to the returned list must reach the next caller.
    // scripts has to hand out the shared list and not a copy, or a script chosen in one pop-up
    // would be unknown to the others.
    opening.scripts(Language::shell, Use::condition).append(chosen);
    EXPECT_TRUE(opening.scripts(Language::shell, Use::condition).isEqual(Array{chosen}));
    // The sharing stays within one pair of language and use.
    EXPECT_TRUE(opening.scripts(Language::shell, Use::action).isEmpty());
    // No rule refers to chosen.sh, so a new opening, which starts from the rules, doesn't know it.
    EXPECT_TRUE(Scripts().scripts(Language::shell, Use::condition).isEmpty());
}

} // namespace
