// Tab and Shift+Tab through every kind of row the vocabulary offers, as a
// keyboard user meets them: on Qt's X platform under Xvfb, with real key
// presses (xdotool). Each action kind, each shape of condition value, a
// group and a row kept as stored: the focus visits every control the row
// shows once, in the order they are drawn (a date field's sections take a
// press each, as Qt's do), then leaves the row; Shift+Tab walks back the
// same way; and a screen reader (AT-SPI) hears every object the focus
// lands on by that control's name. Rows that hold a value walk too: "Act
// on" with a name pattern, a chosen script, "Any File" and a condition on a
// custom token.

#include "tests/pane/editor/RuleSheetTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/pane/editor/rows/ActionRowsTestSupport.h"
#include "tests/support/widgets/AccessibleFocusListener.h"
#include "tests/support/widgets/FocusChain.h"
#include "tests/support/widgets/RealInput.h"

#include "model/rules/CompoundPredicate.h"
#include "model/rules/ConditionTokens.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rows/ActionController.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionMenus.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/SimpleRowContent.h"

#include <QComboBox>
#include <QTemporaryDir>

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

// Runs `cases` in a copy under Xvfb with AT-SPI on.
void runWithScreenReader(const std::function<void()>& cases, const char* test)
{
    if (!qEnvironmentVariableIsSet(childVariable))
        ferlotest::AccessibilityTree::enableForChildren();
    ferlotest::runWithRealInput(childVariable, cases, filter(test));
}

class RuleSheetRowFocusXvfbTest : public SheetTest {
protected:
    // Opens `rule` with the keyboard, a screen reader listening.
    void openListened(const RulePtr& rule)
    {
        if (!listener_) {
            ASSERT_TRUE(reader_.start()) << reader_.errorString().toStdString();
            listener_ = std::make_unique<ferlotest::AccessibleFocusListener>(reader_);
            ASSERT_TRUE(listener_->start()) << reader_.errorString().toStdString();
        }
        openWithKeyboard(rule);
    }

    // Moves the focus with `key` (a real press) and expects a screen reader
    // to hear the control it went to by that control's name.
    QWidget* pressAndHear(const QString& key, const QString& what)
    {
        const int before = listener_->heard();
        QWidget* now = ferlotest::moveFocusWithRealKey(key);
        ferlotest::expectFocusHeardAs(*listener_, before, now, what + QStringLiteral(", ") + key);
        return now;
    }

    // Walks `row` from its first control with Tab until the focus leaves
    // it, and back with Shift+Tab; `what` names the case in failures.
    void walk(const QString& what, Row* row)
    {
        settle(10);
        QWidget* view = row->rowView();
        const QList<QWidget*> controls = ferlotest::tabStopsAsDrawn(view);
        // A pop-up and plus at least ("Any File" as the only condition, whose minus is off).
        ASSERT_GE(controls.size(), 2) << what.toStdString();
        const bool moves = !controls.first()->hasFocus();
        const int before = listener_->heard();
        controls.first()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(RealInput::waitFor([&] { return controls.first()->hasFocus(); })) << what.toStdString();
        if (moves)
            ferlotest::expectFocusHeardAs(*listener_, before, controls.first(), what);

        QList<QWidget*> forward;
        for (qsizetype step = 1; step <= controls.size(); ++step)
            forward.append(pressAndHear(QStringLiteral("Tab"), what));
        QWidget* after = forward.takeLast();
        const QList<QWidget*> rest = controls.mid(1);
        EXPECT_EQ(forward, rest) << what.toStdString() << ": Tab went\n    " << ferlotest::describeEach(forward).toStdString()
                                 << "\n  drawn:\n    " << ferlotest::describeEach(rest).toStdString();
        EXPECT_TRUE(after && !view->isAncestorOf(after))
            << what.toStdString() << ": Tab stays in the row at " << ferlotest::describeEach({after}).toStdString();

        QList<QWidget*> backward;
        for (qsizetype step = 1; step <= controls.size(); ++step)
            backward.append(pressAndHear(QStringLiteral("shift+Tab"), what));
        QList<QWidget*> reversed = controls;
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(backward, reversed) << what.toStdString() << ": Shift+Tab went\n    "
                                      << ferlotest::describeEach(backward).toStdString() << "\n  drawn, backwards:\n    "
                                      << ferlotest::describeEach(reversed).toStdString();
    }

    // Each shape a condition's value controls take: "Any File", every
    // attribute and operator of the vocabulary, and each choice of the date
    // pop-up, the first time its controls differ from those seen.
    void walkConditionShapes()
    {
        openListened(ruleWith(QStringLiteral("Shapes"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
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
        ASSERT_TRUE(rowviewstest::choose(*content->attributePopUp(), ComVantorel_FerloConditionMenus::anyFileValue()));
        walkNewShape(QStringLiteral("Any File"));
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
        openListened(ruleWith(QStringLiteral("Kinds"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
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
        openListened(ruleWith(QStringLiteral("Group"),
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
        openListened(stored(ruleWith(QStringLiteral("Deep"), {nested}, {actionNamed(QStringLiteral("color"), Value(2))})));
        int preserved = 0;
        for (Row* row : conditionRows()) {
            preserved += row->criteriaController()->isPreserved() ? 1 : 0;
            walk(row->summary(), row);
        }
        EXPECT_GE(preserved, 1);
    }

    // Rows whose value shows more than their kind's empty one: a condition
    // on a custom token an earlier row captures, "Act on" with a folder and
    // a name pattern, a chosen shell script.
    void walkRowsHoldingValues()
    {
        using Token = ComVantorel_FerloMatchToken;
        const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
        const platform::Value invoice(ComVantorel_FerloPattern::patternWithArray(
            platform::Array{QStringLiteral("Invoice "), Value(platform::ObjectPtr(client))}));
        QTemporaryDir dir;
        const auto storedAction = [&dir](const char* label) {
            for (const rowstest::StoredAction& held : rowstest::storedActions(dir.path()))
                if (held.label == QLatin1String(label))
                    return held.action;
            return ComVantorel_FerloActionPtr();
        };
        RulePtr rule = ruleWith(QStringLiteral("Held"), {leaf("name", "string matches", invoice)},
                                {storedAction("retarget"), storedAction("shellscript")});
        rule->fixCustomMatchTokens();
        appendTokenCondition(rule, client, QStringLiteral("string is"), Value(QStringLiteral("ACME")));
        rule->fixCustomMatchTokens();
        openListened(stored(rule));
        const QList<Row*> conditions = conditionRows();
        ASSERT_EQ(conditions.size(), 2);
        auto* onToken = conditions.back()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ASSERT_TRUE(onToken);
        EXPECT_TRUE(ComVantorel_FerloConditionMenus::tokenOfValue(onToken->attributePopUp()->currentData()))
            << "the second condition is on the token";
        for (Row* row : conditions + actionRows())
            walk(row->summary(), row);
        const QList<Row*> actions = actionRows();
        ASSERT_EQ(actions.size(), 2);
        EXPECT_EQ(actions.front()->actionContent()->valueArea()->pageName(), QStringLiteral("FileSpecifier"));
        EXPECT_EQ(actions.back()->actionContent()->valueArea()->pageName(), QStringLiteral("Script"));
    }

    ferlotest::AccessibilityTree reader_;
    std::unique_ptr<ferlotest::AccessibleFocusListener> listener_;
};

TEST_F(RuleSheetRowFocusXvfbTest, EveryActionKindIsWalkedAsDrawnAndEveryStopIsHeardByName)
{
    runWithScreenReader([this] { walkActionKinds(); }, "EveryActionKindIsWalkedAsDrawnAndEveryStopIsHeardByName");
}

TEST_F(RuleSheetRowFocusXvfbTest, EveryConditionValueShapeIsWalkedAsDrawnAndEveryStopIsHeardByName)
{
    runWithScreenReader([this] { walkConditionShapes(); },
                        "EveryConditionValueShapeIsWalkedAsDrawnAndEveryStopIsHeardByName");
}

TEST_F(RuleSheetRowFocusXvfbTest, AGroupAndItsMembersAreWalkedAsDrawn)
{
    runWithScreenReader([this] { walkGroupRow(); }, "AGroupAndItsMembersAreWalkedAsDrawn");
}

TEST_F(RuleSheetRowFocusXvfbTest, ARowKeptAsStoredIsWalkedAsDrawn)
{
    runWithScreenReader([this] { walkPreservedRow(); }, "ARowKeptAsStoredIsWalkedAsDrawn");
}

TEST_F(RuleSheetRowFocusXvfbTest, RowsHoldingATokenAPatternOrAScriptAreWalkedAsDrawn)
{
    runWithScreenReader([this] { walkRowsHoldingValues(); }, "RowsHoldingATokenAPatternOrAScriptAreWalkedAsDrawn");
}

} // namespace
