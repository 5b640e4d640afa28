// What a new user builds to tag invoices by their customer: from an empty
// rule, a "Contents" condition whose match pattern captures the word after
// "Customer: " in a custom token made in the pattern editor, and "Add tags"
// with a dynamic tag built from that token in the tag field. Only widgets
// and editors are touched; the rule the sheet hands over is saved and run
// by the real worker program, which writes "user.xdg.tags".

#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/tokens/DynamicTagEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "tests/pane/editor/MatchPatternSteps.h"
#include "tests/pane/editor/endtoend/SheetRunFixture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using sheettest::settle;

namespace {

class CustomerTagTest : public sheettest::SheetRunTest {
protected:
    QStringList tagsOf(const QString& name) const { return tagsAt(watched + QLatin1Char('/') + name); }

    // "Contents matches Customer: <customer>", the customer a custom token
    // capturing a word.
    void buildCondition(Row& condition)
    {
        ComVantorel_FerloMatchPatternEditorController* patterns =
            openMatchPattern(condition, QStringLiteral("Contents"));
        ASSERT_NE(patterns, nullptr);
        QTest::keyClicks(patterns->editField(), QStringLiteral("Customer: "));
        sheettest::addWordToken(*patterns, QStringLiteral("customer"), settle);
        ASSERT_FALSE(patterns->isOpen());
    }

    // "Add tags" with one dynamic tag, "Customer", made of the captured token.
    void buildAddTags(Row& action)
    {
        QComboBox* kinds = action.actionContent()->kindPopUp();
        const int addTags = kinds->findData(QStringLiteral("addtag"));
        ASSERT_GE(addTags, 0);
        kinds->setCurrentIndex(addTags);
        settle();
        ComVantorel_FerloRowTagField* field = action.actionContent()->valueArea()->tagField();
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->showCompletions();
        ASSERT_GE(field->dynamicTagItemIndex(), 0);
        field->chooseCompletionRow(field->dynamicTagItemIndex());
        ASSERT_TRUE(ferlotest::processEventsUntil(
            [field] { return field->dynamicTagEditor() && field->dynamicTagEditor()->isOpen(); }, 5000));
        ComVantorel_FerloDynamicTagEditorController* tag = field->dynamicTagEditor();
        tag->nameField()->setText(QStringLiteral("Customer"));
        ASSERT_EQ(tag->customTokenView()->count(), 1) << "the captured customer is offered";
        tag->insertToken(tag->customTokenView()->field(0)->elements().at(0).toObject());
        tag->close();
        ASSERT_TRUE(ferlotest::processEventsUntil([tag] { return !tag->isOpen(); }));
    }
};

TEST_F(CustomerTagTest, TheCustomerNamedInAnInvoicesTextBecomesItsTag)
{
    if (!keepsTags())
        GTEST_SKIP() << "the file system here keeps no user attributes";
    makeFile(watched + QStringLiteral("/first.txt"), "Invoice 17\nCustomer: Acme\nTotal: 120 EUR\n");
    makeFile(watched + QStringLiteral("/second.txt"), "Invoice 18\nCustomer: Birch\nTotal: 80 EUR\n");
    makeFile(watched + QStringLiteral("/notes.txt"), "Invoice 19\nNo one to bill yet\n");

    makeRule(
        QStringLiteral("Customers"), [this](Row& condition) { buildCondition(condition); },
        [this](Row& action) { buildAddTags(action); });
    ASSERT_FALSE(HasFatalFailure());

    runMadeRule();
    const std::string rule = describeMade();
    EXPECT_EQ(tagsOf(QStringLiteral("first.txt")), QStringList{QStringLiteral("Acme")}) << rule;
    EXPECT_EQ(tagsOf(QStringLiteral("second.txt")), QStringList{QStringLiteral("Birch")}) << rule;
    EXPECT_EQ(tagsOf(QStringLiteral("notes.txt")), QStringList()) << rule;
}

} // namespace
