/*
 * Checks what a smart folder does to rules whose conditions or actions look past the file itself.
 * The first test hands rules straight to the filter and reads its message. The other two go
 * through the rule list, once by insertion and once by export and import, and read the alerts
 * collected by the pane. Rules start as stamped ones whose criteria or actions are then replaced.
 * The filter is expected to edit a rule in place, and a batch with several altered rules to raise
 * a single warning.
 */
#include "tests/pane/lists/ListsFixture.h"

#include "model/actions/MoveAction.h"
#include "model/actions/Registration.h"
#include "model/actions/RecurseAction.h"
#include "model/rules/CompoundPredicate.h"
#include "pane/lists/FolderRuleFilter.h"
#include "pane/lists/RuleExchange.h"
#include "platform/core/KeyedArchiver.h"

namespace {

using Compound = ComVantorel_FerloCompoundPredicate;

// Criteria arrays hold values, so the predicate goes in as an object pointer that shares its
// ownership. The cast is not checked at run time.
platform::Value node(const platform::PredicatePtr& predicate)
{
    return platform::Value(std::static_pointer_cast<platform::Object>(predicate));
}

platform::PredicatePtr nameIs(const char* name)
{
    return ruletest::leaf("displayName", ruletest::equalTo(), platform::Value(QString::fromLatin1(name)));
}

} // namespace

class FolderRuleFilterTest : public ListsFixture {
protected:
    // Uses EXPECT because a fatal assertion cannot stand in a function that returns a value; a
    // failure is recorded and the test goes on.
    ComVantorel_FerloFolder::Ptr smartFolder()
    {
        const QString path = work + QStringLiteral("/Recent.savedSearch");
        EXPECT_TRUE(writeFile(path, "query"));
        auto folder = ComVantorel_FerloFolder::sourceFolderWithPath(path);
        EXPECT_TRUE(folder && folder->isSmartFolder());
        return folder;
    }
};

TEST_F(FolderRuleFilterTest, SmartFoldersDropWhatReachesBeyondTheFile)
{
    const struct {
        const char* name;
        platform::Array criteria;
        // Counts top-level entries only. In the nested case the outer group loses its parent group
        // but still holds the test for "e", so the count stays 1 and only the message shows the
        // change.
        int keptConditions;
        bool changed;
    } cases[] = {
        {"sub-file group", {node(Compound::make(Compound::And, Compound::anySubfile, {nameIs("a")}))}, 0, true},
        {"sibling group beside a plain test",
         {node(nameIs("b")), node(Compound::make(Compound::Or, Compound::anySibling, {nameIs("c")}))}, 1, true},
        {"empty group", {node(Compound::make(Compound::And, Compound::file, {})), node(nameIs("d"))}, 1, true},
        {"nested parent group",
         {node(Compound::make(Compound::And, Compound::file,
                              {nameIs("e"), Compound::make(Compound::And, Compound::parent, {nameIs("f")})}))},
         1, true},
        {"plain test", {node(nameIs("g"))}, 1, false},
    };
    const auto smart = smartFolder();
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        auto rule = ruletest::stampRule(QStringLiteral("r"), QStringLiteral("x"));
        rule->setCriteria(test.criteria);
        // Starts non-empty so that the plain test proves something: the filter has to clear the
        // message when it changes nothing, not merely leave it alone.
        QString message = QStringLiteral("stale");
        // Compares pointers: the caller gets back the rule it passed in, not a copy, so the
        // criteria read below are those of the filtered rule.
        EXPECT_EQ(ComVantorel_FerloFolderRuleFilter::filterRule(*smart, rule, &message), rule);
        EXPECT_EQ(rule->criteria().count(), test.keptConditions);
        EXPECT_EQ(!message.isEmpty(), test.changed);
    }
}

TEST_F(FolderRuleFilterTest, RecurseActionsLeaveSmartFoldersOnlyAndTheRuleArrivesOffWithOneWarning)
{
    const auto smart = smartFolder();
    folders.insertFolder(smart, -1);
    auto recursing = ruletest::stampRule(QStringLiteral("recursing"), QStringLiteral("x"));
    recursing->setActions(platform::Array{platform::Value(std::make_shared<ComVantorel_FerloRecurseAction>()),
                                          platform::Value(std::make_shared<ComVantorel_FerloMoveAction>())});
    auto subfiles = ruletest::stampRule(QStringLiteral("subfiles"), QStringLiteral("x"));
    subfiles->setCriteria(platform::Array{node(Compound::make(Compound::And, Compound::allSubfiles, {nameIs("a")}))});
    auto plain = ruletest::stampRule(QStringLiteral("plain"), QStringLiteral("x"));
    // Taken before the insertion and compared at the end of the test, so any change to the
    // archived form of the untouched rule would show.
    const QByteArray plainBefore = platform::KeyedArchiver::archivedData(platform::Value(plain));

    // All three rules go in with one call, so the single alert expected below stands for two
    // altered rules.
    rules.insertRules({recursing, subfiles, plain}, smart, -1);
    settle();
    // Two actions went in; the recurse action is gone and the move action remains. The fatal check
    // also guards the index on the next line.
    ASSERT_EQ(recursing->actionList().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloMoveAction>(recursing->actionList()[0]));
    EXPECT_TRUE(subfiles->criteria().isEmpty());
    const auto set = ComVantorel_FerloRuleSet::ruleSetForFolder(smart);
    // Only the altered rules are switched off; the plain one from the same batch stays active.
    EXPECT_FALSE(set->isRuleActive(*recursing));
    EXPECT_FALSE(set->isRuleActive(*subfiles));
    EXPECT_TRUE(set->isRuleActive(*plain));
    EXPECT_EQ(pane.alerts, QStringList{QStringLiteral("Rule Warning: ") + ComVantorel_FerloFolderRuleFilter::smartFolderMessage()});

    // An ordinary folder takes the same kind of rule unchanged and leaves it on.
    const auto ordinary = watchedFolder(QStringLiteral("Plain"));
    auto kept = ruletest::stampRule(QStringLiteral("kept"), QStringLiteral("x"));
    kept->setActions(platform::Array{platform::Value(std::make_shared<ComVantorel_FerloRecurseAction>())});
    rules.insertRules({kept}, ordinary, -1);
    settle();
    EXPECT_EQ(kept->actionList().size(), 1u);
    EXPECT_TRUE(ComVantorel_FerloRuleSet::ruleSetForFolder(ordinary)->isRuleActive(*kept));
    // Still the one alert from the smart folder, so the ordinary folder added none.
    EXPECT_EQ(pane.alerts.size(), 1);
    EXPECT_EQ(platform::KeyedArchiver::archivedData(platform::Value(plain)), plainBefore);
}

// Rules read from a file into a smart folder: those that reach into
// subfolders arrive changed and off, and one warning covers the import.
TEST_F(FolderRuleFilterTest, ImportingIntoASmartFolderWarnsOnceForTheWholeFile)
{
    ferloRegisterActionClasses();
    const auto ordinary = watchedFolder(QStringLiteral("Ordinary"));
    folders.insertFolder(ordinary, -1);
    auto subfiles = ruletest::stampRule(QStringLiteral("subfiles"), QStringLiteral("x"));
    subfiles->setCriteria(platform::Array{node(Compound::make(Compound::And, Compound::allSubfiles, {nameIs("a")}))});
    auto emptyGroup = ruletest::stampRule(QStringLiteral("empty group"), QStringLiteral("x"));
    emptyGroup->setCriteria(platform::Array{node(Compound::make(Compound::Or, 0, {}))});
    rules.insertRules({subfiles, emptyGroup, ruletest::stampRule(QStringLiteral("plain"), QStringLiteral("x"))},
                      ordinary, -1);
    settle();
    // An ordinary folder accepts these rules silently, so the alert checked after the import can
    // come only from the smart folder.
    ASSERT_TRUE(pane.alerts.isEmpty());
    ComVantorel_FerloRuleExchange exchange(rules, pane);
    const QString file = base + QStringLiteral("/three.ferlorules");
    ASSERT_TRUE(exchange.exportRulesOfFolder(ordinary, file));

    const auto smart = smartFolder();
    folders.insertFolder(smart, -1);
    ASSERT_TRUE(exchange.importRulesFromFile(file, smart, -1));
    settle();
    EXPECT_EQ(pane.alerts, QStringList{QStringLiteral("Rule Warning: ") + ComVantorel_FerloFolderRuleFilter::smartFolderMessage()});
    const auto imported = ComVantorel_FerloRuleSet::ruleSetForFolder(smart)->ruleList();
    // The rules come back in the order they were exported, which the indexes below depend on:
    // sub-file rule, empty group, plain rule.
    ASSERT_EQ(imported.size(), 3u);
    EXPECT_TRUE(imported[0]->criteria().isEmpty());
    EXPECT_TRUE(imported[1]->criteria().isEmpty());
    EXPECT_EQ(imported[2]->criteria().count(), 1);
}
