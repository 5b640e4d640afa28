// A condition on a value captured by the condition above it, made in the
// rule editor sheet by its widgets only: "Name matches Invoice <customer>
// . <anything>", then "customer is ACME" chosen from the second row's
// attribute pop-up, and a rename. The rule the sheet hands over is saved
// and run by the real worker program: only the invoice of ACME is renamed.

#include "model/rules/PredicateExtensions.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionMenus.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "tests/pane/editor/endtoend/SheetRunFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using platform::Array;
using Token = ComVantorel_FerloMatchToken;
using sheettest::settle;

namespace {

class TokenConditionTest : public sheettest::SheetRunTest {
protected:
    // "Name matches Invoice <customer> . <anything>".
    void buildCapture(Row& condition)
    {
        ComVantorel_FerloMatchPatternEditorController* patterns = openMatchPattern(condition, QStringLiteral("Name"));
        ASSERT_NE(patterns, nullptr);
        captureBetween(*patterns, QStringLiteral("Invoice "), QStringLiteral("customer"), QStringLiteral("word"));
    }

    // A second condition, added below the first: "customer is ACME".
    void buildTokenCondition(Row& first)
    {
        first.rowView()->addButton()->click();
        settle();
        Row* second = conditionRow(1);
        ASSERT_NE(second, nullptr);
        auto* content = second->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ASSERT_NE(content, nullptr);
        QComboBox* attributes = content->attributePopUp();
        attributes->showPopup();
        attributes->hidePopup();
        int customer = -1;
        for (int row = 0; row < attributes->count(); ++row)
            if (ComVantorel_FerloConditionMenus::tokenOfValue(attributes->itemData(row)))
                customer = row;
        ASSERT_GE(customer, 0) << "the customer captured above is offered";
        EXPECT_TRUE(attributes->itemText(customer).endsWith(QStringLiteral("customer")))
            << attributes->itemText(customer).toStdString();
        attributes->setCurrentIndex(customer);
        QComboBox* operators = content->operatorPopUp();
        const int is = operators->findData(QStringLiteral("string is"));
        ASSERT_GE(is, 0);
        operators->setCurrentIndex(is);
        ASSERT_NE(content->valueArea()->stringField(), nullptr);
        QTest::keyClicks(content->valueArea()->stringField(), QStringLiteral("ACME"));
    }

    // Rename to "Acted on.pdf".
    void buildRename(Row& action)
    {
        ComVantorel_FerloFilenamePatternEditorController* names = openRenamePattern(action);
        ASSERT_NE(names, nullptr);
        names->editField()->setElements(Array{QStringLiteral("Acted on")});
        sheettest::typeAtEnd(*names->editField(), QStringLiteral(".pdf"));
        names->close();
        settle();
    }
};

TEST_F(TokenConditionTest, OnlyTheInvoiceWhoseCapturedCustomerIsAcmeIsActedOn)
{
    makeFile(watched + QStringLiteral("/Invoice ACME.pdf"));
    makeFile(watched + QStringLiteral("/Invoice Birch.pdf"));
    makeFile(watched + QStringLiteral("/Receipt ACME.pdf"));

    makeRule(
        QStringLiteral("ACME invoices"),
        [this](Row& condition) {
            buildCapture(condition);
            if (!HasFatalFailure())
                buildTokenCondition(condition);
        },
        [this](Row& action) { buildRename(action); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(int(made->criteriaList().size()), 2) << describeMade();
    EXPECT_TRUE(ferloAttribute(*made->criteriaList().at(1)).as<ComVantorel_FerloPredicateProxyToken>())
        << describeMade();

    runMadeRule();
    QStringList names = QDir(watched).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Acted on.pdf"), QStringLiteral("Invoice Birch.pdf"),
                                  QStringLiteral("Receipt ACME.pdf")}))
        << describeMade();
}

} // namespace
