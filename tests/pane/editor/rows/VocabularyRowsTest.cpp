// The shipped vocabulary as the condition rows see it: every attribute with
// every operator it offers makes a row whose value area knows the operator's
// value type, builds a valid condition with a value filled in, and reopens
// from that condition as an editable row giving it back equal.

#include "pane/editor/rows/CriteriaController.h"
#include "pane/editor/rows/PreservedCriteriaController.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/rules/RuleSchemaEntry.h"
#include "model/tokens/MatchToken.h"

using namespace rowstest;
using Row = ComVantorel_FerloCriteriaController;
using Simple = ComVantorel_FerloSimpleCriteriaController;
using State = ComVantorel_FerloCriteriaValueState;

namespace {

// Puts a value of the row's value type into its value area, as a user
// would; false for a value type the value area does not know.
bool fillValue(Simple& row)
{
    const State::Context context = row.valueContext();
    State& state = row.valueState();
    state.prepare(context);
    const QString& type = context.valueType;
    if (type == QStringLiteral("string"))
        state.text = QStringLiteral("report");
    else if (type == QStringLiteral("number"))
        state.number = Value(3);
    else if (type == QStringLiteral("array"))
        state.listIndex = 0;
    else if (type == QStringLiteral("kind"))
        state.kind = context.valueTemplate.toArray().at(1);
    else if (type == QStringLiteral("time interval") || type == QStringLiteral("bytes"))
        state.amount = Value(7200);
    else if (type == QStringLiteral("color"))
        state.color = Value(2);
    else if (type == QStringLiteral("ranking")) {
        state.rankingCount = 3;
        state.rankingTag = -1;
    } else if (type == QStringLiteral("tags")) {
        state.tags = Value(Array{QStringLiteral("work")});
    } else if (type == QStringLiteral("recurrence")) {
        state.recurrence = Value(recurrence(8, 30, 1, {2, 4, 6}, {}, {1, 7}));
    } else if (type == QStringLiteral("pattern")) {
        state.pattern
            = Array{QStringLiteral("Invoice "), Value(ComVantorel_FerloMatchToken::tokenWithName(QStringLiteral("number")))};
        if (State::isContentPattern(context))
            state.occurrence = -1;
    }
    return state.value(context).has_value();
}

class VocabularyRowsTest : public RowsTest {};

TEST_F(VocabularyRowsTest, EveryOperatorOfEveryAttributeMakesARowThatReopensEqual)
{
    const Schema& schema = shippedSchema();
    int reopened = 0;
    for (qsizetype i = 1; i < schema.attributeCount(); ++i) {
        const QString attribute = schema.attributeAtIndex(i);
        for (const QString& key : schema.operatorKeysForAttribute(attribute).value_or(QStringList())) {
            SCOPED_TRACE((attribute + QLatin1Char(' ') + key).toStdString());
            const QString valueType
                = ComVantorel_FerloRuleSchemaEntry::ferloValueType(*schema.valueDictForOperatorKey(key)).toString();
            // Scripts and patterns have editors of their own.
            if (ComVantorel_FerloValueType::isScript(valueType) || Simple::pendingEditorValueTypes.contains(valueType))
                continue;
            Simple row(schema);
            ASSERT_TRUE(row.selectAttribute(attribute));
            ASSERT_TRUE(row.selectOperatorKey(key));
            EXPECT_EQ(row.valueType(), valueType);
            ASSERT_TRUE(fillValue(row)) << "value type the rows do not know: " << valueType.toStdString();
            ASSERT_TRUE(row.isValid());
            const PredicatePtr built = row.criteria();
            const Row::Ptr back = Row::controllerForCriteria(built, schema);
            EXPECT_FALSE(back->isPreserved()) << static_cast<const ComVantorel_FerloPreservedCriteriaController*>(
                                                     back.get())
                                                     ->reason()
                                                     .toStdString();
            ASSERT_TRUE(back->criteria());
            EXPECT_TRUE(back->criteria()->isEqual(*built)) << built->predicateFormat().toStdString();
            ++reopened;
        }
    }
    EXPECT_GT(reopened, 80);
}

} // namespace
