// A rules file as a user's folder holds it, written and read back through
// the real rules file: every rule opened into condition rows (its actions
// kept as the stored objects, as the action rows keep them until edited)
// and rebuilt without an edit keeps its signature, its conditions archive
// and its whole archive byte for byte, so opening a rule and pressing OK
// never re-runs its actions or changes the file.

#include "pane/editor/rows/CriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/files/Folder.h"
#include "model/rules/ConditionTokens.h"
#include "model/rules/Operator.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSet.h"
#include "model/rules/RulesFile.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/ShellScript.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "platform/predicates/ValuePredicate.h"

#include <QTemporaryDir>

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Rule = ComVantorel_FerloRule;
using Operator = ComVantorel_FerloOperator;
using Token = ComVantorel_FerloMatchToken;

namespace {

// Looks the action class up by name, makes an instance and fills it in. The lookup result is
// dereferenced at once, so the action classes must be registered first, which RulesFileRowsTest
// does in SetUpTestSuite.
Value action(const char* name, const Value& parameter, const Dictionary& options = Dictionary())
{
    auto made = ComVantorel_FerloAction::actionClassWithName(QString::fromUtf8(name))->make();
    made->setParameter(parameter);
    // Options are set one key at a time on the dictionary the new action already has, so entries
    // under keys the caller does not name stay as make() left them.
    for (const auto& [key, value] : options)
        made->options().setValue(key, value);
    return Value(made);
}

// Makes its operator on the spot from a selector name, where leaf() looks one up by key. That lets
// a condition use a selector the vocabulary has no key for, which leaf() would report as a
// failure.
PredicatePtr custom(const char* attribute, const char* selector, const Value& value)
{
    const Operator op(Operator::customSelector, Operator::direct, QString::fromUtf8(selector));
    return ferloPredicateWithAttribute(Value(QString::fromUtf8(attribute)), op, value);
}

// The conditions keep the order of the vector, since rows are later opened and rebuilt in that
// order. The predicate type is passed through as a bare number; folderRules uses 0, 1 and 2.
std::shared_ptr<Rule> rule(const char* name, quint64 type, const std::vector<PredicatePtr>& conditions,
                           const Array& actions)
{
    auto made = Rule::initWithName(QString::fromUtf8(name));
    made->setPredicateType(type);
    Array criteria;
    for (const PredicatePtr& condition : conditions)
        criteria.append(Value(condition));
    made->setCriteria(criteria);
    made->setActions(actions);
    // A constant in place of the current time gives each run the same input. It is set after the
    // criteria and actions, so it holds whatever those setters do.
    made->setDateLastModified(platform::Date(780000000.0));
    return made;
}

// Seven rules over everything a folder's rules hold: groups on every kind
// of target down to level 3, dates, sizes, rankings, kinds, tags, a capture
// and its use, a script condition, a condition of an AppleScript the
// system cannot run, operators the vocabulary does not offer, and move,
// copy, rename, tag, label, script, notify and continue actions.
std::vector<std::shared_ptr<Rule>> folderRules(const QString& archiveFolder)
{
    // One folder value serves the two move actions and the copy action below, so the same object
    // is reached from several rules.
    const Value archive(ComVantorel_FerloFolder::folderWithPath(archiveFolder));
    // This token is used twice in "Filed by year": in the name pattern that captures it and,
    // through tokenForFormatting(), in the rename action. Both must refer to this one object for
    // the rule to hang together.
    const auto year = Token::initCustomTokenWithName(QStringLiteral("year"), Token::customText);
    year->setSubTokens(Array{Token::tokenWithName(QStringLiteral("number"))});
    // Defined by autodetection instead of sub-tokens, so the pattern holds both ways of defining a
    // custom token. The modificationDate condition uses it again through tokenForPredicates().
    const auto when = Token::initCustomTokenWithName(QStringLiteral("when"), Token::customDate);
    when->setAutodetect(true);
    const Value yearPattern(ComVantorel_FerloPattern::patternWithArray(
        Array{QStringLiteral("Invoice "), year, QStringLiteral(" "), when,
              Token::tokenWithName(QStringLiteral("anything"))}));
    // The length is given because the data ends in two zero bytes: 16 characters, then 0x0e and
    // the zeros, make 19. Without it QByteArray would stop at the first zero and keep only 17
    // bytes.
    const Value appleScript(ComVantorel_FerloOSAScript::scriptWithData(QByteArray("FasdUAS 1.101.10\x0e\x00\x00", 19)));
    const Value shell(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"), QByteArray("exit 0")));

    // An "any" group inside an "all" group; the fourth rule wraps both in a further group, which
    // gives the third level. The ranking values 3 and -2 cover both signs, and SimpleRowTest shows
    // how a row splits such a number into a sign and a count.
    const PredicatePtr deep = all({any({leaf("sizeObject", "bytes among the largest", 3),
                                        leaf("dateAdded", "date among the latest", -2)},
                                       Group::anySibling),
                                   leaf("extension", "string is", "jpg")},
                                  Group::parent);
    return {
        rule("Invoices to Finance", 1,
             {leaf("typeObject", "kind is", "com.adobe.pdf"), leaf("name", "string contains", "invoice"),
              leaf("dateAdded", "date in the last", 604800)},
             Array{action("move", archive, Dictionary{{QStringLiteral("replaceExisting"), true}}),
                   action("addtag", Array{QStringLiteral("Finance"), QStringLiteral("2026")})}),
        rule("Large downloads", 2,
             {leaf("sizeObject", "bytes greater", 104857600),
              any({leaf("extension", "string is", "iso"), leaf("extension", "string is", "dmg")}, Group::anySubfile)},
             Array{action("color", 2), action("continue", Value())}),
        rule("Nothing old", 0,
             {leaf("creationDate", "date before", keyPath("today")),
              leaf("typeObject", "kind is not", "ferlokind:Screenshot"),
              leaf("tags", "tags contain", Array{QStringLiteral("keep")}),
              leaf("accessDate", "date after", platform::Date(700000000.0))},
             Array{action("copy", archive), action("shellscript", shell)}),
        rule("Photos by their neighbours", 1,
             {all({deep, leaf("subfolderLevel", "level less", 3)}, Group::allSubfiles),
              none({leaf("isInvisible", "boolean is true", true)}, Group::allSiblings)},
             Array{action("notify", Array{QStringLiteral("Photo found")})}),
        rule("Scripts and strangers", 2,
             {custom("appleScript", "passesAppleScript:", appleScript),
              custom("name", "ferloIsPalindrome:", QStringLiteral("level")),
              ferloPredicateWithAttribute(Value(QStringLiteral("name")), Operator(Operator::like, Operator::direct),
                                          Value(QStringLiteral("draft*"))),
              leaf("shellScript", "shell script passes", shell)},
             Array{action("move", archive)}),
        rule("Filed by year", 1,
             {leaf("name", "string matches", yearPattern),
              leaf("modificationDate", "date after",
                   Value(ComVantorel_FerloConditionTokens::tokenForPredicates(when)))},
             Array{action("rename", Array{year->tokenForFormatting(), QStringLiteral(" invoice")})}),
        rule("Everything else", 1, {platform::ValuePredicate::predicateWithValue(true)},
             Array{action("continue", Value())}),
    };
}

// Archives the whole criteria array at once, so the order of the conditions counts in a
// comparison. It uses EXPECT because gtest's ASSERT macros need a function returning void; a
// failed archive therefore returns empty data, but the test is already marked as failed.
QByteArray conditionsArchive(const Rule& rule)
{
    platform::Error error;
    const QByteArray data = platform::KeyedArchiver::archivedData(Value(rule.criteria()), &error);
    EXPECT_FALSE(data.isEmpty()) << error.description.toStdString();
    return data;
}

class RulesFileRowsTest : public RowsTest {
protected:
    // gtest calls only the SetUpTestSuite of the most derived fixture, and this one hides the base
    // version. Without the explicit call the rule classes would not be registered here.
    static void SetUpTestSuite()
    {
        RowsTest::SetUpTestSuite();
        ferloRegisterActionClasses();
        ComVantorel_FerloRuleSet::registerClasses();
    }
};

// Writes the rules, reads them back, opens each top-level condition in a row, puts the rebuilt
// conditions into the same rule and compares it with what was recorded before the change.
TEST_F(RulesFileRowsTest, EveryRuleOpenedIntoRowsAndRebuiltIsUnchanged)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Archive")));
    const auto written = std::make_shared<ComVantorel_FerloRuleSet>();
    Array rules;
    for (const auto& made : folderRules(home.filePath(QStringLiteral("Archive"))))
        rules.append(Value(made));
    written->setRules(rules);
    const QString path = home.filePath(QStringLiteral("Downloads.ferlorules"));
    platform::Error error;
    const QByteArray file = ComVantorel_FerloRulesFile::fileData(*written, &error);
    ASSERT_FALSE(file.isEmpty()) << error.toString().toStdString();
    ASSERT_TRUE(ComVantorel_FerloRulesFile::write(path, file, &error)) << error.toString().toStdString();

    bool dirty = false;
    const auto read = ComVantorel_FerloRulesFile::read(path, &dirty, &error);
    ASSERT_TRUE(read) << error.toString().toStdString();
    // The loop below visits only the rules that were read, so a rule lost on the way would go
    // unnoticed without this count.
    ASSERT_EQ(read->rules().count(), rules.count());
    // The baseline is the archive of the set as read, not the bytes first written. A difference at
    // the end then comes from rebuilding the rules and not from the write and read before it.
    const QByteArray fileBefore = ComVantorel_FerloRulesFile::archiveData(*read, &error);
    int preserved = 0;
    for (const Value& stored : read->rules()) {
        const auto ruleRead = stored.as<Rule>();
        SCOPED_TRACE(ruleRead->name().toStdString());
        // Both are recorded before the setters run, because the rule is changed in place; taken
        // later, they would compare the rebuilt rule with itself.
        const QString signature = ruleRead->ruleSignature();
        const QByteArray conditions = conditionsArchive(*ruleRead);

        std::vector<Row::Ptr> rows;
        Array rebuilt;
        // A group is opened as one row together with everything nested in it, so preserved counts
        // top-level conditions and not the leaves inside a group.
        for (const PredicatePtr& condition : ruleRead->criteriaList()) {
            rows.push_back(Row::controllerForCriteria(condition, shippedSchema()));
            preserved += rows.back()->isPreserved() ? 1 : 0;
            // Checked before criteria() is used, since a row that is not valid may build no
            // condition at all, as SimpleRowTest shows for a new row.
            ASSERT_TRUE(rows.back()->isValid());
            rebuilt.append(Value(rows.back()->criteria()));
        }
        Array actions;
        for (const auto& kept : ruleRead->actionList())
            actions.append(Value(kept));
        // The rebuilt arrays go into the rule that the read set holds, which is what lets the
        // final archive comparison see them.
        ruleRead->setCriteria(rebuilt);
        ruleRead->setActions(actions);

        EXPECT_EQ(ruleRead->ruleSignature(), signature);
        EXPECT_EQ(conditionsArchive(*ruleRead), conditions);
    }
    // At least the AppleScript condition and the two operators outside the
    // vocabulary can only be kept as stored (scripts and patterns too, until
    // their editors come).
    EXPECT_GE(preserved, 3);
    // Covers what the checks on each rule leave out, for example a modification date moved by one
    // of the setters.
    EXPECT_EQ(ComVantorel_FerloRulesFile::archiveData(*read, &error), fileBefore);
}

} // namespace
