// Tab and Shift+Tab through every kind of row the vocabulary offers, as a
// keyboard user meets them: on Qt's X platform under Xvfb, with real key
// presses (xdotool). Each action kind, each shape of condition value, a
// group and a row kept as stored: the focus visits every control the row
// shows once, in the order they are drawn (a date field's sections take a
// press each, as Qt's do), then leaves the row; Shift+Tab walks back the
// same way; and every object the focus lands on has a name for a screen
// reader.

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/RealInput.h"

#include "model/rules/CompoundPredicate.h"
#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/SimpleRowContent.h"

#include <QComboBox>

#include <algorithm>

using namespace sheettest;
using ferlotest::RealInput;
using platform::Value;

namespace {

constexpr const char* childVariable = "FERLO_RULE_SHEET_ROW_FOCUS_CHILD";

QString filter(const char* test)
{
    return QStringLiteral("RuleSheetRowFocusXvfbTest.") + QLatin1String(test);
}

class RuleSheetRowFocusXvfbTest : public SheetTest {
protected:
    void openWithKeyboard(const RulePtr& rule)
    {
        open(rule);
        sheet().move(20, 20);
        sheet().show();
        ASSERT_TRUE(RealInput::focusWindow(&sheet()));
        settle();
    }

    // Walks `row` from its first control with Tab until the focus leaves
    // it, and back with Shift+Tab; `what` names the case in failures.
    void walk(const QString& what, Row* row)
    {
        settle(10);
        QWidget* view = row->rowView();
        const QList<QWidget*> controls = ferlotest::tabStopsAsDrawn(view);
        ASSERT_GE(controls.size(), 3) << what.toStdString(); // a pop-up, minus and plus at least
        controls.first()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(RealInput::waitFor([&] { return controls.first()->hasFocus(); })) << what.toStdString();

        QList<QWidget*> forward;
        for (qsizetype step = 1; step <= controls.size(); ++step)
            forward.append(ferlotest::moveFocusWithRealKey(QStringLiteral("Tab")));
        QWidget* after = forward.takeLast();
        const QList<QWidget*> rest = controls.mid(1);
        EXPECT_EQ(forward, rest) << what.toStdString() << ": Tab went\n    " << ferlotest::describeEach(forward).toStdString()
                                 << "\n  drawn:\n    " << ferlotest::describeEach(rest).toStdString();
        EXPECT_TRUE(after && !view->isAncestorOf(after))
            << what.toStdString() << ": Tab stays in the row at " << ferlotest::describeEach({after}).toStdString();

        QList<QWidget*> backward;
        for (qsizetype step = 1; step <= controls.size(); ++step)
            backward.append(ferlotest::moveFocusWithRealKey(QStringLiteral("shift+Tab")));
        QList<QWidget*> reversed = controls;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(backward, reversed) << what.toStdString() << ": Shift+Tab went\n    "
                                      << ferlotest::describeEach(backward).toStdString() << "\n  drawn, backwards:\n    "
                                      << ferlotest::describeEach(reversed).toStdString();

        for (QWidget* focused : forward + backward)
            if (focused)
                EXPECT_FALSE(ferlotest::accessibleName(focused).isEmpty())
                    << what.toStdString() << ": the focus is on an object without a name, "
                    << ferlotest::describe(focused).toStdString();
    }

    // Each shape a condition's value controls take: every attribute and
    // operator of the vocabulary, and each choice of the date pop-up, the
    // first time its controls differ from those seen.
    void walkConditionShapes()
    {
        openWithKeyboard(ruleWith(QStringLiteral("Shapes"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                                  {actionNamed(QStringLiteral("color"), Value(2))}));
        Row* row = conditionRows().front();
        auto* content = row->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ASSERT_TRUE(content);
        const ComVantorel_FerloRuleSchema& schema = shippedSchema();
        QSet<QString> seen;
        const auto walkNewShape = [&](const QString& what) {
            settle(10);
            QStringList shape{content->valueArea()->pageName()};
            for (const QWidget* control : ferlotest::tabStopsAsDrawn(row->rowView()))
                shape.append(QString::fromLatin1(control->metaObject()->className()));
            if (seen.contains(shape.join(u',')))
                return;
            seen.insert(shape.join(u','));
            walk(what, row);
        };
        for (qsizetype i = 1; i < schema.attributeCount(); ++i) {
            const QString attribute = schema.attributeAtIndex(i);
            if (content->attributePopUp()->findData(attribute) < 0)
                continue; // not offered here
            ASSERT_TRUE(rowviewstest::choose(*content->attributePopUp(), attribute)) << attribute.toStdString();
            for (const QString& key : schema.operatorKeysForAttribute(attribute).value_or(QStringList())) {
                if (content->operatorPopUp()->isHidden() || content->operatorPopUp()->findData(key) < 0)
                    continue;
                ASSERT_TRUE(rowviewstest::choose(*content->operatorPopUp(), key)) << key.toStdString();
                const QString what = attribute + QLatin1Char(' ') + key;
                walkNewShape(what);
                QComboBox* dates = content->valueArea()->datePopUp();
                for (int item = 0; dates && dates->isVisible() && item < dates->count(); ++item) {
                    if (!(dates->model()->flags(dates->model()->index(item, 0)) & Qt::ItemIsEnabled))
                        continue;
                    dates->setCurrentIndex(item);
                    walkNewShape(what + QStringLiteral(", ") + dates->itemText(item));
                }
            }
        }
        EXPECT_GE(seen.size(), 10);
    }

    // Every kind of action the row's pop-up offers.
    void walkActionKinds()
    {
        // Two actions, so that the walked one's minus is on (the only
        // action's is off, as the only condition's).
        openWithKeyboard(ruleWith(QStringLiteral("Kinds"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                                  {actionNamed(QStringLiteral("color"), Value(2)),
                                   actionNamed(QStringLiteral("color"), Value(3))}));
        Row* row = actionRows().front();
        ComVantorel_FerloActionController* controller = row->editableAction();
        ASSERT_TRUE(controller);
        int walked = 0;
        for (const ComVantorel_FerloActionController::KindItem& item : controller->kindItems()) {
            if (item.separator || item.hidden || !item.enabled)
                continue;
            ASSERT_TRUE(rowviewstest::choose(*row->actionContent()->kindPopUp(), item.name)) << item.name.toStdString();
            walk(item.title, row);
            ++walked;
        }
        EXPECT_GE(walked, 20);
    }

    void walkGroupRow()
    {
        openWithKeyboard(ruleWith(QStringLiteral("Group"),
                                  {any({leaf("extension", "string is", QStringLiteral("pdf")),
                                        leaf("name", "string contains", QStringLiteral("invoice"))})},
                                  {actionNamed(QStringLiteral("color"), Value(2))}));
        const QList<Row*> rows = conditionRows();
        ASSERT_EQ(rows.size(), 3);
        for (Row* row : rows)
            walk(row->summary(), row);
    }

    // Groups nested deeper than the rows show: the deepest is kept as
    // stored, its text read by a screen reader like any value.
    void walkPreservedRow()
    {
        platform::PredicatePtr nested = leaf("name", "string contains", QStringLiteral("deep"));
        for (int level = 0; level < 5; ++level)
            nested = (level % 2 ? any : all)({nested, leaf("extension", "string is", QStringLiteral("pdf"))},
                                             ComVantorel_FerloCompoundPredicate::file);
        openWithKeyboard(stored(ruleWith(QStringLiteral("Deep"), {nested}, {actionNamed(QStringLiteral("color"), Value(2))})));
        int preserved = 0;
        for (Row* row : conditionRows()) {
            preserved += row->criteriaController()->isPreserved() ? 1 : 0;
            walk(row->summary(), row);
        }
        EXPECT_GE(preserved, 1);
    }
};

TEST_F(RuleSheetRowFocusXvfbTest, EveryActionKindIsWalkedAsDrawnAndEveryStopIsNamed)
{
    ferlotest::runWithRealInput(childVariable, [this] { walkActionKinds(); },
                                filter("EveryActionKindIsWalkedAsDrawnAndEveryStopIsNamed"));
}

TEST_F(RuleSheetRowFocusXvfbTest, EveryConditionValueShapeIsWalkedAsDrawnAndEveryStopIsNamed)
{
    ferlotest::runWithRealInput(childVariable, [this] { walkConditionShapes(); },
                                filter("EveryConditionValueShapeIsWalkedAsDrawnAndEveryStopIsNamed"));
}

TEST_F(RuleSheetRowFocusXvfbTest, AGroupAndItsMembersAreWalkedAsDrawn)
{
    ferlotest::runWithRealInput(childVariable, [this] { walkGroupRow(); },
                                filter("AGroupAndItsMembersAreWalkedAsDrawn"));
}

TEST_F(RuleSheetRowFocusXvfbTest, ARowKeptAsStoredIsWalkedAsDrawn)
{
    ferlotest::runWithRealInput(childVariable, [this] { walkPreservedRow(); }, filter("ARowKeptAsStoredIsWalkedAsDrawn"));
}

} // namespace
