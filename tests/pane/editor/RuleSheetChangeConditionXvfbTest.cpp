// The question a condition change asks, met as a user meets it (on an X
// server, Xvfb, the pointer moved by xdotool): the operator pop-up of a
// condition whose pattern captures a token the rename uses is opened and
// "is" chosen; the sheet's real alert asks; "Cancel" keeps the condition
// and its pop-up as they were, "Delete" changes it and the rename drops
// the token.

#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/TokenField.h"
#include "tests/pane/editor/ClientRenameRule.h"
#include "tests/support/widgets/RealInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

namespace sheettest {
namespace {

constexpr const char* childVariable = "FERLO_CHANGE_CONDITION_XVFB_CHILD";

using platform::Value;

class RuleSheetChangeConditionXvfbTest : public SheetTest {
protected:
    ComVantorel_FerloSimpleRowContent* content()
    {
        return conditionRows().front()->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    }
    QString operatorKey()
    {
        const auto* row = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(
            conditionRows().front()->criteriaController());
        return row ? row->operatorKey().value_or(QString()) : QString();
    }
    // Opens the operator pop-up and clicks "is" in its list, as a user does.
    void chooseIs()
    {
        QComboBox* operators = content()->operatorPopUp();
        ASSERT_TRUE(ferlotest::RealInput::click(operators));
        QAbstractItemView* list = operators->view();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return list->isVisible(); }));
        const int row = operators->findData(QStringLiteral("string is"));
        ASSERT_GE(row, 0);
        const QModelIndex item = list->model()->index(row, operators->modelColumn(), list->rootIndex());
        list->scrollTo(item);
        QApplication::processEvents();
        const QPoint at = ferlotest::RealInput::screenPoint(list->viewport(), list->visualRect(item).center());
        ASSERT_TRUE(ferlotest::RealInput::click(at));
    }
    // Clicks the button titled `title` of the alert the sheet shows.
    void answer(const QString& title)
    {
        QMessageBox* box = nullptr;
        ASSERT_TRUE(ferlotest::processEventsUntil([&] {
            box = sheet().findChild<QMessageBox*>();
            return box && box->isVisible();
        }, 10000));
        EXPECT_EQ(box->text(), QStringLiteral("Change Condition"));
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : box->buttons())
            if (candidate->text() == title)
                button = candidate;
        ASSERT_TRUE(button);
        const QPointer<QMessageBox> shown(box);
        ASSERT_TRUE(ferlotest::RealInput::click(button));
        // The alert deletes itself once answered.
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !shown || !shown->isVisible(); }));
        settle();
    }
    QStringList renameTokens()
    {
        QStringList names;
        const auto* area = actionRows().front()->actionContent()->valueArea();
        for (const Value& element : area->patternField()->elements())
            if (const auto token = element.as<ComVantorel_FerloFormatToken>())
                names.append(token->name());
        return names;
    }

    void runCases()
    {
        editor.setAlertService(nullptr);
        open(clientRenameRule());
        sheet().move(0, 0);
        sheet().show();
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return sheet().isVisible(); }));
        settle();
        ASSERT_EQ(renameTokens().size(), 1);

        chooseIs();
        answer(QStringLiteral("Cancel"));
        EXPECT_EQ(operatorKey(), QStringLiteral("string matches"));
        EXPECT_EQ(content()->operatorPopUp()->currentData().toString(), QStringLiteral("string matches"));
        EXPECT_EQ(renameTokens().size(), 1);

        chooseIs();
        answer(QStringLiteral("Delete"));
        EXPECT_EQ(operatorKey(), QStringLiteral("string is"));
        EXPECT_EQ(content()->operatorPopUp()->currentData().toString(), QStringLiteral("string is"));
        EXPECT_TRUE(renameTokens().isEmpty()) << renameTokens().join(QLatin1Char(' ')).toStdString();
        editor.setAlertService(&alerts);
        editor.cancelRuleSheet();
        settle();
    }
};

TEST_F(RuleSheetChangeConditionXvfbTest, ThePointerMeetsTheQuestionAndItsAnswersHold)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return runCases();
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xdotool is not installed";
    const ferlotest::XvfbRun run = ferlotest::runThisProgramUnderXvfb(
        childVariable, QStringLiteral("RuleSheetChangeConditionXvfbTest.ThePointerMeetsTheQuestionAndItsAnswersHold"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}

} // namespace
} // namespace sheettest
