// The rule vocabulary: lookups over a small vocabulary written for each case,
// and a walk of the vocabulary the bundle ships, against real files, so that
// every attribute, operator and action it offers works with the rest of the
// system.

#include "model/actions/Action.h"
#include "model/actions/Registration.h"
#include "model/actions/UnavailableKindAction.h"
#include "model/files/FileData.h"
#include "model/rules/Operator.h"
#include "model/rules/PredicateExtensions.h"
#include "model/rules/Registration.h"
#include "model/rules/RuleSchema.h"
#include "model/rules/RuleSchemaEntry.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/scripts/ShellScript.h"
#include "model/tokens/Pattern.h"
#include "model/tokens/TimeRecurrence.h"
#include "platform/core/FerloException.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/PropertyList.h"
#include "platform/predicates/Expression.h"
#include "tests/model/files/FileTreeFixture.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using platform::Array;
using platform::Dictionary;
using platform::Value;
using Op = ComVantorel_FerloOperator;
using Schema = ComVantorel_FerloRuleSchema;
using namespace ComVantorel_FerloRuleSchemaEntry;

namespace {

// Builds one operator record under the keys the schema reads. The selector key is added only when
// a selector is given, so plain operators lack the key altogether. The modifier is fixed at 0,
// which the equality lookups below expect to match Op::direct.
Dictionary operatorEntry(qint64 type, const QString& name, const QString& valueType, const QString& selector = QString(),
                         bool negate = false)
{
    Dictionary entry{{QStringLiteral("Operator Type"), type},
                     {QStringLiteral("Display Name"), name},
                     {QStringLiteral("Value Type"), valueType},
                     {QStringLiteral("Operator Negate"), negate},
                     {QStringLiteral("Operator Modifier"), 0}};
    if (!selector.isEmpty())
        entry.setValue(QStringLiteral("Operator Selector"), selector);
    return entry;
}

// The separator row passes an empty type here, which is why the lookups by name and type below use
// the rows at index 1 and 2.
Dictionary attributeEntry(const QString& keyPath, const QString& name, const QString& typeClass)
{
    return Dictionary{{QStringLiteral("Attribute"), keyPath},
                      {QStringLiteral("Display Name"), name},
                      {QStringLiteral("Type Class"), typeClass}};
}

// Carries the name and nothing else, so the lookups also meet actions without a display name,
// value type or interface flag.
Dictionary actionEntry(const QString& name) { return Dictionary{{QStringLiteral("Action"), name}}; }

// Two attributes, one type with three operators (one of them named like an
// attribute key path) and five actions of which two are separators.
Dictionary smallVocabulary()
{
    // Positions matter to the tests. The separator takes attribute index 0, leaving "name" at 1
    // and "extension" at 2; within the string type, "is" is 0, "matches" is 1 and the key "name"
    // is 2.
    return Dictionary{
        {Schema::criteriaKey, Array{attributeEntry("-separator-", "Any File", QString()),
                                    attributeEntry("name", "Name", "string"),
                                    attributeEntry("extension", "Extension", "string")}},
        {Schema::attributeTypesKey, Dictionary{{QStringLiteral("string"), Array{"is", "matches", "name"}}}},
        {Schema::operatorsKey,
         Dictionary{{QStringLiteral("is"), operatorEntry(Op::equalTo, "is", "string")},
                    {QStringLiteral("matches"), operatorEntry(Op::customSelector, "matches", "pattern",
                                                              QStringLiteral("ferloMatchesPattern:"))},
                    {QStringLiteral("name"), operatorEntry(Op::equalTo, "is not", "string", QString(), true)}}},
        {Schema::actionsKey, Array{actionEntry("move"), actionEntry("-separator-"), actionEntry("copy"),
                                   actionEntry("-separator-"), actionEntry("rename")}},
    };
}

} // namespace

TEST(RuleSchema, AnswersLookupsByPositionAndKey)
{
    const Schema schema(smallVocabulary());
    // Separators count as rows, so two real attributes and one separator give 3.
    EXPECT_EQ(schema.attributeCount(), 3);
    EXPECT_EQ(schema.attributeAtIndex(1), QStringLiteral("name"));
    EXPECT_EQ(schema.attributeDisplayNameAtIndex(2), QStringLiteral("Extension"));
    EXPECT_EQ(schema.attributeTypeClassAtIndex(2), QStringLiteral("string"));
    EXPECT_EQ(schema.indexOfAttribute(QStringLiteral("extension")), 2);
    // A key the vocabulary lacks gives no value instead of an index such as -1, so callers have to
    // test the result before using it.
    EXPECT_EQ(schema.indexOfAttribute(QStringLiteral("size")), std::nullopt);
    EXPECT_EQ(schema.attributeDictionaryForAttribute(QStringLiteral("size")), std::nullopt);
    EXPECT_EQ(schema.operatorKeysForAttribute(QStringLiteral("name")), (QStringList{"is", "matches", "name"}));
    // No attribute type called "date" is defined in this vocabulary. That is told apart from a
    // type with an empty list of operators.
    EXPECT_EQ(schema.operatorKeysForAttributeType(QStringLiteral("date")), std::nullopt);
    EXPECT_EQ(schema.operatorCountForAttribute(QStringLiteral("name")), 3);
    EXPECT_EQ(schema.operatorDisplayNameForAttribute(QStringLiteral("name"), 1), QStringLiteral("matches"));
    // The type has three operators at 0, 1 and 2, so 3 is one past the end and has to be answered
    // with no value.
    EXPECT_EQ(schema.operatorNameForAttribute(QStringLiteral("name"), 3), std::nullopt);

    EXPECT_EQ(schema.actionCount(), 5);
    // Five rows less two separators leave 3 real actions.
    EXPECT_EQ(schema.realActionCount(), 3);
    // Action positions count separators as well: "move" is 0, the separator 1 and "copy" 2. An
    // index taken from here therefore fits actionDictionaryAtIndex, but not a list of real actions
    // alone.
    EXPECT_EQ(schema.indexOfAction(QStringLiteral("copy")), 2);
    EXPECT_EQ(schema.indexOfAction(QStringLiteral("sync")), std::nullopt);
    EXPECT_EQ(schema.actionDictionaryForName(QStringLiteral("sync")), std::nullopt);
    // The entry has no flag for the expanded interface, and an absent flag has to read as false.
    EXPECT_FALSE(ferloActionNeedsExpandedUI(schema.actionDictionaryAtIndex(0)));
}

TEST(RuleSchema, OperatorsAreBuiltOnceAndFoundByEquality)
{
    const Schema schema(smallVocabulary());
    const Schema::OperatorPtr matches = schema.operatorForKey(QStringLiteral("matches"));
    ASSERT_TRUE(matches);
    // Comparing the raw pointers shows that the second lookup returns the object built by the
    // first, not an equal copy.
    EXPECT_EQ(matches.get(), schema.operatorForKey(QStringLiteral("matches")).get());
    // The index is the operator's place in the type's own list of keys (is, matches, name), not in
    // the table of operators, which is a dictionary.
    EXPECT_EQ(schema.indexOfOperator(*matches, QStringLiteral("string")), 1);
    // An equal operator taken from a stored condition finds the same entry.
    EXPECT_EQ(schema.indexOfOperator(Op(Op::customSelector, Op::direct, QStringLiteral("ferloMatchesPattern:")),
                                     QStringLiteral("string")),
              1);
    // Two ways to find nothing: an operator that no entry describes, and below it a known operator
    // asked for under a type the vocabulary lacks.
    EXPECT_EQ(schema.indexOfOperator(Op(Op::beginsWith, Op::direct), QStringLiteral("string")), std::nullopt);
    EXPECT_EQ(schema.indexOfOperator(*matches, QStringLiteral("date")), std::nullopt);

    const Schema::OperatorPtr is = schema.operatorForKey(QStringLiteral("is"));
    ASSERT_TRUE(is);
    EXPECT_TRUE(is->operatorSelector().isEmpty());
    EXPECT_FALSE(is->isNegated());
    // Lookups that return a shared operator report an unknown key with a null pointer, where the
    // index lookups use an empty optional.
    EXPECT_EQ(schema.operatorForKey(QStringLiteral("nothing")), nullptr);

    // The description is found from the operator itself, as when a stored condition is shown again
    // and its operator key is not at hand.
    const auto description = schema.valueDescriptionForAttribute(QStringLiteral("name"), *matches);
    ASSERT_TRUE(description);
    EXPECT_EQ(description->valueType, QStringLiteral("pattern"));
    // The "matches" entry lists no values to choose from, so the template stays null while the
    // value type is still filled in.
    EXPECT_TRUE(description->valueTemplate.isNull());
    EXPECT_EQ(schema.valueDescriptionForAttributeType(QStringLiteral("string"), Op(Op::lessThan, Op::direct)),
              std::nullopt);
}

TEST(RuleSchema, AnOperatorKeySpelledLikeAnAttributeLeavesTheAttributeItsExpression)
{
    const Schema schema(smallVocabulary());
    // The expression is asked for before the operator of the same key. If both kinds were kept in
    // one table under "name", the later lookup could meet the earlier object, so the order here
    // exercises that clash.
    const platform::ExpressionPtr expression = schema.expressionForAttribute(QStringLiteral("name"));
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->keyPath(), QStringLiteral("name"));
    // This expression is newly made and is not the one returned above, so the attribute has to be
    // found by comparing expressions, not by identity.
    EXPECT_EQ(schema.indexOfAttributeForPredicateEntity(*platform::Expression::expressionForKeyPath(QStringLiteral("name"))),
              1);
    const Schema::OperatorPtr isNot = schema.operatorForKey(QStringLiteral("name"));
    ASSERT_TRUE(isNot);
    // Negation is what marks this as the operator entry: its type is equalTo, the same as "is",
    // and only the negate flag differs.
    EXPECT_TRUE(isNot->isNegated());
    EXPECT_EQ(schema.indexOfAttributeForPredicateEntity(*platform::Expression::expressionForKeyPath(QStringLiteral("size"))),
              std::nullopt);
}

TEST(RuleSchema, AMissingOrDamagedFileGivesAnEmptyVocabulary)
{
    QTemporaryDir folder;
    const QString damaged = folder.filePath(QStringLiteral("FilingRulesConfig.plist"));
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The text stops after the first key with its dictionary and plist elements still open, so it
    // cannot be parsed as XML.
    file.write("<?xml version=\"1.0\"?><plist><dict><key>Criteria</key>");
    // Closing flushes the buffered bytes to disk; the schema opens the path by itself and would
    // otherwise find an incomplete or empty file.
    file.close();
    const QString notADictionary = folder.filePath(QStringLiteral("array.plist"));
    QFile array(notADictionary);
    ASSERT_TRUE(array.open(QIODevice::WriteOnly));
    // This one is a well-formed property list. Parsing succeeds, and it is the array at the root,
    // where a dictionary is needed, that makes it unusable.
    array.write(platform::PropertyList::write(Value(Array{1, 2}), platform::PropertyListFormat::Xml));
    array.close();

    for (const QString& path : {folder.filePath(QStringLiteral("missing.plist")), damaged, notADictionary}) {
        // The constructor takes a path and hands back no error, so the counts and lookups are the
        // only sign that loading failed. They have to answer as for an empty vocabulary.
        const Schema schema(path);
        EXPECT_EQ(schema.attributeCount(), 0);
        EXPECT_EQ(schema.actionCount(), 0);
        EXPECT_EQ(schema.indexOfAttribute(QStringLiteral("name")), std::nullopt);
        EXPECT_EQ(schema.operatorForKey(QStringLiteral("is")), nullptr);
    }
}

// ---------------------------------------------------------------- the shipped vocabulary

namespace {

// A value type in the shipped vocabulary that is not listed here fails the test. A new one also
// needs a branch in sampleValue, or its conditions are tried with a null value only.
const QStringList conditionValueTypes{"string", "number", "boolean", "array",   "kind",        "time interval",
                                      "date",   "bytes",  "color",   "pattern", "recurrence",  "ranking",
                                      "tags",   "none",   "shellscript", "applescript", "javascript"};
// The value types an action entry may name. They are kept apart from the condition types because
// the two sets overlap only in part: "folder" is for actions, "recurrence" for conditions.
const QStringList actionValueTypes{"none",         "color",           "folder",          "url",
                                   "string",       "array string",    "array",           "application",
                                   "itunes",       "iphoto",          "aperture",        "photos",
                                   "applescript",  "javascript",      "automator",       "shellscript",
                                   "file pattern", "folder pattern",  "comment pattern", "message pattern",
                                   "item or pattern", "tags"};
// Compared with type classes, not with value types: an attribute of one of these types may offer a
// single operator, where the others need at least two.
const QStringList scriptValueTypes{"shellscript", "applescript", "javascript"};

// Runs the shipped vocabulary against a tree of real files. GoogleTest builds a new fixture object
// for each test, so the schema member is read from disk again every time, while the registrations
// below are made once for the suite.
class ShippedVocabulary : public FileTreeFixture {
protected:
    // JavaScript conditions need the application object.
    static void SetUpTestSuite()
    {
        // Runs once, before any test of the suite reads an archive or looks up an action kind by
        // name.
        ferlotest::ensureCoreApplication("test_model_rules");
        ferloRegisterRuleClasses();
        ferloRegisterActionClasses();
    }

    // Text conditions read the PDF through the real text tool.
    void SetUp() override
    {
        // GoogleTest calls only the most derived SetUp, so the base one has to be called by hand.
        // It goes first because the importer is installed into what it prepares.
        FileTreeFixture::SetUp();
        installImporter(ferlotest::binaryDir() + QStringLiteral("/tools/ferloimporter/ferloimporter"));
    }

    const Schema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};

    // One file of each kind the attributes read: text with and without
    // annotations, a PDF, a photo with EXIF data, an archive, an empty file,
    // a link, a hidden file and two folders. Attributes a kind lacks (a date
    // taken of a folder) still answer.
    QStringList fixtureFiles() const
    {
        // Ten paths. The lower bound on evaluations further down depends on this number.
        return {tree.plain, tree.tagged, tree.pdf,    tree.jpeg,   tree.zip,
                tree.empty, tree.link,   tree.hidden, tree.folder, tree.emptyFolder};
    }

    std::shared_ptr<ComVantorel_FerloFileData> data(const QString& path)
    {
        // Attributes and execution context are set to empty dictionaries on every call, so no
        // condition sees what an earlier evaluation put there.
        auto file = ComVantorel_FerloFileData::fileDataWithPath(path);
        file->setFerloAttributes(Dictionary());
        file->setExecutionContext(Dictionary());
        return file;
    }

    // `condition` written into an archive and read back as a rules file's
    // conditions are; null (with a failure) when it does not read.
    static platform::PredicatePtr storedAndRead(const platform::PredicatePtr& condition)
    {
        // The checks are EXPECT and not ASSERT because ASSERT returns without a value and cannot
        // be used in a function that returns one. Callers therefore have to test the result for
        // null themselves.
        platform::Error error;
        const QByteArray archive = platform::KeyedArchiver::archivedData(Value(condition), &error);
        EXPECT_FALSE(archive.isEmpty()) << error.toString().toStdString();
        const platform::PredicatePtr read = ferloUnarchiveConditions(archive, &error).as<platform::Predicate>();
        EXPECT_TRUE(read) << error.toString().toStdString();
        return read;
    }

    // A value of the kind the rows would put into a condition of `valueType`.
    static Value sampleValue(const QString& valueType, const Value& valueTemplate)
    {
        if (valueType == QStringLiteral("string"))
            return QStringLiteral("pla");
        // For a ranking, 1 is one of the two values the vocabulary may offer, 1 and -1.
        if (valueType == QStringLiteral("number") || valueType == QStringLiteral("color")
            || valueType == QStringLiteral("ranking"))
            return 1;
        if (valueType == QStringLiteral("boolean"))
            return true;
        if (valueType == QStringLiteral("time interval"))
            return 3600;
        if (valueType == QStringLiteral("bytes"))
            return 1024;
        // Takes the first choice the entry itself offers, so the condition holds a value a user
        // could have picked. This needs a list that is not empty.
        if (valueType == QStringLiteral("array") || valueType == QStringLiteral("kind"))
            return valueTemplate.toArray().at(0);
        // A date choice is a key path, not a date. It is wrapped in an expression so that the
        // condition looks it up when it runs instead of comparing with the text of the key path.
        if (valueType == QStringLiteral("date"))
            return Value(platform::Expression::expressionForKeyPath(valueTemplate.toArray().at(0).toString()));
        if (valueType == QStringLiteral("pattern"))
            return Value(ComVantorel_FerloPattern::patternWithArray(Array{QStringLiteral("pla")}));
        if (valueType == QStringLiteral("recurrence"))
            return Value(ComVantorel_FerloTimeRecurrence::timeRecurrence());
        if (valueType == QStringLiteral("tags"))
            return Value(Array{QStringLiteral("Red")});
        if (valueType == QStringLiteral("shellscript"))
            return Value(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/bin/sh"), QByteArray("exit 0")));
        // The script has to define this function with these two parameters; the condition calls it
        // for the file under test.
        if (valueType == QStringLiteral("javascript"))
            return Value(ComVantorel_FerloOSAScript::scriptWithText(
                QStringLiteral("function ferloMatchFile(file, inputAttributes) { return true; }"),
                ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName()));
        // Reached by "none", which takes no value, and by "applescript", whose operators are then
        // built with a null value.
        return Value();
    }
};

} // namespace

TEST_F(ShippedVocabulary, EveryAttributeAnswersOnRealFiles)
{
    // A missing vocabulary file loads as an empty one without an error. Without this bound the
    // loop below would have nothing to walk and the test would pass.
    ASSERT_GT(schema.attributeCount(), 10);
    EXPECT_EQ(schema.attributeAtIndex(0), Schema::separatorName);
    // Starts at 1 because index 0 holds the separator, which has no key path to read.
    for (qsizetype i = 1; i < schema.attributeCount(); ++i) {
        const QString keyPath = schema.attributeAtIndex(i);
        SCOPED_TRACE(keyPath.toStdString());
        EXPECT_FALSE(schema.attributeDisplayNameAtIndex(i).isEmpty());
        EXPECT_TRUE(schema.operatorKeysForAttributeType(schema.attributeTypeClassAtIndex(i)));
        for (const QString& path : fixtureFiles()) {
            try {
                // The value is dropped on purpose: null is a fair answer for a file that lacks the
                // attribute, and only an exception counts as a failure.
                data(path)->valueForKey(keyPath);
            } catch (const platform::FerloException& exception) {
                // Records the failure and goes on, so that one run names every failing pair of
                // attribute and file.
                ADD_FAILURE() << path.toStdString() << ": " << exception.what();
            }
        }
        const Value& direct = ferloAttributeDirectValueKey(schema.attributeDictionaryAtIndex(i));
        // The direct value key is optional, so entries without one are passed over.
        if (direct.isString()) {
            EXPECT_NO_THROW(data(tree.plain)->valueForKey(direct.toString()));
        }
    }
}

TEST_F(ShippedVocabulary, EveryTypeOffersKnownOperatorsWithKnownValues)
{
    for (const QString& typeClass : schema.attributeTypeClasses()) {
        SCOPED_TRACE(typeClass.toStdString());
        // A type without operators becomes an empty list and fails the size check below, instead
        // of dereferencing an empty optional.
        const QStringList keys = schema.operatorKeysForAttributeType(typeClass).value_or(QStringList());
        EXPECT_GE(keys.size(), scriptValueTypes.contains(typeClass) ? 1 : 2);
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            const std::optional<Dictionary> entry = schema.valueDictForOperatorKey(key);
            ASSERT_TRUE(entry);
            EXPECT_TRUE(schema.operatorDisplayNameForKey(key));
            const QString valueType = ferloValueType(*entry).toString();
            EXPECT_TRUE(conditionValueTypes.contains(valueType)) << valueType.toStdString();
            // Titles and values are parallel lists in which an index picks one from each, hence
            // the equal counts asked for below.
            const Array titles = ferloDisplayValues(*entry).toArray();
            const Array values = ferloValues(*entry).toArray();
            if (valueType == QStringLiteral("ranking")) {
                // The order counts as well as the content: the same two values the other way round
                // would fail.
                EXPECT_TRUE(values.isEqual(Array{1, -1}));
            }
            // These types let the user choose from a list. Without values there would be nothing
            // to choose, and sampleValue would have no first item for three of them.
            if (valueType == QStringLiteral("array") || valueType == QStringLiteral("kind")
                || valueType == QStringLiteral("ranking") || valueType == QStringLiteral("date")) {
                EXPECT_FALSE(values.isEmpty());
                EXPECT_EQ(titles.count(), values.count());
            }
            const Schema::OperatorPtr op = schema.operatorForKey(key);
            ASSERT_TRUE(op);
            // The way back from operator to position has to land on the same key. If two operators
            // of one type were equal, say at 1 and 4, both would give the same index and one of
            // them would fail here.
            EXPECT_EQ(schema.indexOfOperator(*op, typeClass), keys.indexOf(key));
        }
    }
}

TEST_F(ShippedVocabulary, EveryOperatorBuildsAConditionThatEvaluates)
{
    int evaluated = 0;
    for (qsizetype i = 1; i < schema.attributeCount(); ++i) {
        const QString keyPath = schema.attributeAtIndex(i);
        const QString typeClass = schema.attributeTypeClassAtIndex(i);
        for (const QString& key : schema.operatorKeysForAttributeType(typeClass).value_or(QStringList())) {
            SCOPED_TRACE((keyPath + QLatin1Char(' ') + key).toStdString());
            const Dictionary entry = *schema.valueDictForOperatorKey(key);
            const Value value = sampleValue(ferloValueType(entry).toString(), ferloValues(entry));
            platform::Error error;
            // Building may fail and give null with an error, so the condition is asserted before
            // it is archived.
            const platform::PredicatePtr condition =
                ferloPredicateWithAttribute(keyPath, *schema.operatorForKey(key), value, &error);
            ASSERT_TRUE(condition) << error.toString().toStdString();
            // What the editor saves must read back as a condition that runs:
            // a selector outside the secure list would leave it disabled.
            const platform::PredicatePtr stored = storedAndRead(condition);
            ASSERT_TRUE(stored);
            // A condition read from an archive has to be enabled before it can be evaluated, so
            // this comes ahead of the loop over the files.
            EXPECT_TRUE(ferloEnableDecodedCondition(stored, QStringLiteral("vocabulary")));
            for (const QString& path : fixtureFiles()) {
                try {
                    // The stored and the original condition each get their own call to data, which
                    // clears the attributes, so the first run cannot influence the second.
                    const bool saved = ferloEvaluateWithObject(stored, data(path));
                    EXPECT_EQ(saved, ferloEvaluateWithObject(condition, data(path))) << path.toStdString();
                    // Counts only the pairs in which both evaluations finished without an
                    // exception.
                    ++evaluated;
                } catch (const platform::FerloException& exception) {
                    ADD_FAILURE() << condition->predicateFormat().toStdString() << " on " << path.toStdString() << ": "
                                  << exception.what();
                }
            }
        }
    }
    // With ten files per condition, passing 1000 takes at least 101 pairs of attribute and
    // operator. This catches a vocabulary that loads but has lost most of its content.
    EXPECT_GT(evaluated, 1000);
}

TEST_F(ShippedVocabulary, EveryActionIsARegisteredKindWithAKnownValue)
{
    // As with the attributes, an empty vocabulary must not pass by giving the loop nothing to do.
    ASSERT_GT(schema.realActionCount(), 10);
    for (qsizetype i = 0; i < schema.actionCount(); ++i) {
        const Dictionary entry = schema.actionDictionaryAtIndex(i);
        const QString name = ferloActionName(entry).toString();
        // Separators are rows of the menu with no action kind behind them, so looking one up would
        // fail the assertion below.
        if (name == Schema::separatorName)
            continue;
        SCOPED_TRACE(name.toStdString());
        const std::optional<ComVantorel_FerloAction::Kind> kind = ComVantorel_FerloAction::actionClassWithName(name);
        ASSERT_TRUE(kind);
        EXPECT_TRUE(actionValueTypes.contains(ferloActionValueType(entry).toString()));
        EXPECT_FALSE(ferloActionDisplayName(entry).toString().isEmpty());
        // Kinds that cannot run here are not offered (stored ones still open).
        const auto action = kind->make();
        EXPECT_FALSE(std::dynamic_pointer_cast<ComVantorel_FerloUnavailableKindAction>(action));
    }
}
