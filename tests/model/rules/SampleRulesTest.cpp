// The sample rules the build writes into the bundle: they read back with
// this build's classes, open in the editor as vocabulary rows, and each
// does its job on a real file of its kind.

#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSet.h"
#include "tests/model/files/FileTreeFixture.h"

#include <gtest/gtest.h>

using platform::Value;

// Reads the built sample rules file afresh in each test and checks it against the vocabulary,
// against real files from the tree fixture and against the user's home. The classes are registered
// once for the suite, before the first read, because decoding needs them. The order of the rules
// in the file matters, since the tests pick them by index: 0 takes the PDF, 1 the JPEG and 2 the
// zip.
class SampleRules : public FileTreeFixture {
protected:
    static void SetUpTestSuite()
    {
        ferloRegisterRuleClasses();
        ferloRegisterActionClasses();
        ComVantorel_FerloRuleSet::registerClasses();
    }

    // A desktop user's home has a Pictures folder (the XDG user folders).
    void SetUp() override
    {
        FileTreeFixture::SetUp();
        // mkpath also succeeds when the folder is already there.
        QDir().mkpath(home + QStringLiteral("/Pictures"));
    }

    ComVantorel_FerloRuleSetPtr read()
    {
        bool dirty = false;
        platform::Error error;
        ComVantorel_FerloRuleSetPtr set =
            ComVantorel_FerloRuleSet::readRuleSetFromFile(QStringLiteral(FERLO_SAMPLE_RULES_PATH), &dirty, &error);
        // Only records the failure, as a function that returns a value can't use ASSERT_TRUE;
        // callers must check for null themselves.
        EXPECT_TRUE(set) << error.toString().toStdString();
        return set;
    }

    std::shared_ptr<ComVantorel_FerloFileData> data(const QString& path)
    {
        auto file = ComVantorel_FerloFileData::fileDataWithPath(path);
        // Attributes and context both start out empty, so each match begins from the same state.
        file->setFerloAttributes(platform::Dictionary());
        file->setExecutionContext(platform::Dictionary());
        return file;
    }
};

TEST_F(SampleRules, ReadBackValidWithEveryConditionAVocabularyRow)
{
    const ComVantorel_FerloRuleSetPtr set = read();
    ASSERT_TRUE(set);
    const ComVantorel_FerloRuleSchema schema(QStringLiteral(FERLO_VOCABULARY_PATH));
    const std::vector<ComVantorel_FerloRulePtr> rules = set->ruleList();
    ASSERT_EQ(rules.size(), 4u);
    for (const ComVantorel_FerloRulePtr& rule : rules) {
        SCOPED_TRACE(rule->name().toStdString());
        EXPECT_TRUE(rule->isValid());
        for (const Value& condition : rule->criteria()) {
            // Gives null when the value holds no predicate, hence the check before it is
            // dereferenced.
            const auto node = condition.as<platform::Predicate>();
            ASSERT_TRUE(node);
            const QString attribute = ferloAttribute(*node).toString();
            // A condition has to come apart into attribute and operator again, and the pair must
            // have a row in the schema; a rule could be valid and still fail this.
            const auto op = ferloOperator(*node);
            ASSERT_TRUE(op) << attribute.toStdString();
            EXPECT_TRUE(schema.indexOfOperatorForAttribute(*op, attribute)) << attribute.toStdString();
        }
    }
}

TEST_F(SampleRules, EachRuleMatchesItsKindOfFileOnly)
{
    const ComVantorel_FerloRuleSetPtr set = read();
    ASSERT_TRUE(set);
    const std::vector<ComVantorel_FerloRulePtr> rules = set->ruleList();
    ASSERT_EQ(rules.size(), 4u);
    // Pointers to members let the table name files without a tree at hand; tree.*c.file looks up
    // the path.
    const struct {
        QString FileTree::*file;
        int rule; // the one rule that matches, or -1
    } cases[] = {{&FileTree::pdf, 0}, {&FileTree::jpeg, 1}, {&FileTree::zip, 2}, {&FileTree::plain, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE((tree.*c.file).toStdString());
        // Each file is tried on all four rules, 16 checks in total. For the plain file -1 equals
        // no index, so every rule must refuse it, and rule 3 must refuse all four files.
        for (int i = 0; i < int(rules.size()); ++i)
            EXPECT_EQ(rules[size_t(i)]->matchesObject(data(tree.*c.file)), i == c.rule) << rules[size_t(i)]->name().toStdString();
    }
}

TEST_F(SampleRules, PicturesGoToThePicturesFolderOfTheUsersOwnHome)
{
    const ComVantorel_FerloRuleSetPtr set = read();
    ASSERT_TRUE(set);
    // Rule 1 is the one that matches the JPEG above.
    const auto move = set->ruleList().at(1)->actions().at(0).as<ComVantorel_FerloAction>();
    ASSERT_TRUE(move);
    const auto folder = move->parameter().as<ComVantorel_FerloFolder>();
    ASSERT_TRUE(folder);
    // The home is the fixture's own, so the folder can't be a fixed path from the machine that
    // built the file.
    EXPECT_EQ(folder->path(), home + QStringLiteral("/Pictures"));
}
