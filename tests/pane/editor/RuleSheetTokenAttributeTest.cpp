// Custom tokens as the attributes of condition rows in the rule editor
// sheet (offscreen, real rows): each row's attribute pop-up offers what the
// rows above it capture, never its own or a later row's; a stored condition
// on a token reopens on it and comes back unchanged; renaming the token in
// its match pattern editor renames the item, deleting it there starts the
// row over.

#include "model/rules/ConditionTokens.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rowviews/ConditionMenus.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "tests/pane/editor/MatchPatternSteps.h"
#include "tests/pane/editor/RuleSheetTestSupport.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QToolButton>

using namespace sheettest;
using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using Menus = ComVantorel_FerloConditionMenus;

namespace {

platform::PredicatePtr nameMatches(const QString& text, const std::shared_ptr<Token>& token)
{
    // The pattern is a fixed text followed by the token, so the token is element 1 of the array.
    // The renaming test relies on that position.
    return leaf("name", "string matches",
                Value(ComVantorel_FerloPattern::patternWithArray(Array{text, Value(platform::ObjectPtr(token))})));
}

// 0 "Name matches Invoice <client>", 1 "Name contains x",
// 2 "Name matches Paid <amount>", 3 "client is ACME"; one action. The
// last condition reads the rule's own entry for "client", as the sheet
// writes it.
RulePtr clientRule()
{
    // The same token object goes into the match pattern and into the later condition, which ties
    // the condition to what the pattern captures.
    const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
    const auto amount = rowstest::customToken(QStringLiteral("amount"), Token::customText);
    RulePtr rule = ruleWith(QStringLiteral("Clients"),
                            {nameMatches(QStringLiteral("Invoice "), client),
                             leaf("name", "string contains", QStringLiteral("x")),
                             nameMatches(QStringLiteral("Paid "), amount)},
                            {actionNamed(QStringLiteral("color"), Value(2))});
    // Needed on both sides of the append: first for the tokens in the patterns, before a condition
    // refers to one of them, then again because appendTokenCondition() replaces the rule's
    // criteria with a longer list.
    rule->fixCustomMatchTokens();
    appendTokenCondition(rule, client, QStringLiteral("string is"), Value(QStringLiteral("ACME")));
    rule->fixCustomMatchTokens();
    // Encoding and decoding gives the tests a rule as it would come from a rules file, not one
    // whose parts are still the objects built above.
    return stored(rule);
}

class RuleSheetTokenAttributeTest : public SheetTest {
protected:
    // Null for a row that has no simple content, such as a group or a preserved condition, so
    // callers check the result before using it.
    static ComVantorel_FerloSimpleRowContent* contentOf(Row* row)
    {
        return row->rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
    }

    // The labels of the custom tokens the row's attribute pop-up lists when opened.
    QStringList offeredTokens(int row)
    {
        ComVantorel_FerloSimpleRowContent* content = contentOf(conditionRows().at(row));
        // Reported as a text of its own. An empty list would look like a row that offers no
        // tokens, which is a correct result for the first row.
        if (!content)
            return {QStringLiteral("(no content)")};
        QComboBox* popUp = content->attributePopUp();
        // The pop-up is opened and closed again before it is read, so that the items are those a
        // user would see now and not those from an earlier state of the rows above.
        popUp->showPopup();
        popUp->hidePopup();
        QStringList labels;
        // Items for ordinary attributes carry no match token, so the cast gives null and they are
        // passed over. The tokens keep the order of the pop-up.
        for (int item = 0; item < popUp->count(); ++item)
            if (const auto token = std::dynamic_pointer_cast<Token>(Menus::tokenOfValue(popUp->itemData(item))))
                labels.append(token->labelText());
        return labels;
    }

    // Returns null if the row has no pattern page. Otherwise the editor is left open, and the
    // caller closes it once the change is made.
    ComVantorel_FerloMatchPatternEditorController* openPattern(int row)
    {
        ComVantorel_FerloSimpleRowContent* content = contentOf(conditionRows().at(row));
        ComVantorel_FerloPatternValuePage* page = content ? content->valueArea()->patternPage() : nullptr;
        if (!page)
            return nullptr;
        page->openEditor();
        return page->editor();
    }
};

TEST_F(RuleSheetTokenAttributeTest, EachRowOffersTheTokensOfTheRowsAboveIt)
{
    open(clientRule());
    ASSERT_EQ(conditionRows().size(), 4);
    // Row 2 captures "amount" itself and so may offer only "client". Row 3 offers both, with
    // "amount" first although "client" is captured higher up, which shows that the order is by
    // name and not by row.
    const struct {
        const char* name;
        int row;
        QStringList offered;
    } cases[] = {
        {"the first row: nothing above", 0, {}},
        {"below the client's row", 1, {QStringLiteral("client")}},
        {"its own token is not offered", 2, {QStringLiteral("client")}},
        {"below both, by name", 3, {QStringLiteral("amount"), QStringLiteral("client")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(offeredTokens(c.row), c.offered);
    }

    // A row added below the first sees only what lies above it.
    conditionRows().at(0)->rowView()->addButton()->click();
    settle();
    ASSERT_EQ(conditionRows().size(), 5);
    // The new row took index 1 and pushed the later ones down. The row that captures "amount" is
    // now at 3, below it, so only "client" is on offer.
    EXPECT_EQ(offeredTokens(1), QStringList{QStringLiteral("client")});
    EXPECT_EQ(offeredTokens(0), QStringList()) << "nor does a row above gain what was added below it";
}

TEST_F(RuleSheetTokenAttributeTest, AStoredConditionOnATokenReopensOnItAndComesBackUnchanged)
{
    const RulePtr rule = clientRule();
    open(rule);
    ComVantorel_FerloSimpleRowContent* user = contentOf(conditionRows().at(3));
    ASSERT_TRUE(user) << "an editable row, not a preserved one";
    // Reads the token behind the selected item and not its title, so the test shows that the
    // pop-up stands on the token itself and not on an item that merely looks like it.
    const auto chosen = std::dynamic_pointer_cast<Token>(Menus::tokenOfValue(user->attributePopUp()->currentData()));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->labelText(), QStringLiteral("client"));
    EXPECT_EQ(user->operatorPopUp()->currentData().toString(), QStringLiteral("string is"));
    EXPECT_EQ(user->valueArea()->stringField()->text(), QStringLiteral("ACME"));

    // Ends the sheet the way OK does, with nothing edited, so any difference found below was made
    // by loading or writing the rows.
    editor.confirmRuleSheet();
    settle();
    ASSERT_TRUE(finished);
    ASSERT_EQ(int(finished->criteriaList().size()), 4);
    EXPECT_EQ(finished->criteriaList().at(3)->predicateFormat(), rule->criteriaList().at(3)->predicateFormat());
    // The format above covers the one condition on the token. The archive takes in all four,
    // including the tokens inside the two match patterns.
    EXPECT_EQ(archived(Value(finished->criteria())), archived(Value(rule->criteria())))
        << "an unchanged rule is written as it was read";
}

TEST_F(RuleSheetTokenAttributeTest, RenamingTheTokenRenamesTheItemAndDeletingItStartsTheRowOver)
{
    open(clientRule());
    // Fetched once and used to the end of the test: both the renaming and the deletion must update
    // this row in place, not swap its content for another.
    ComVantorel_FerloSimpleRowContent* user = contentOf(conditionRows().at(3));
    ASSERT_TRUE(user);
    ComVantorel_FerloMatchPatternEditorController* patterns = openPattern(0);
    ASSERT_TRUE(patterns);
    // Index 1 is the token, after the text "Invoice " at 0. The callback lets the helper run the
    // event loop between its steps.
    ASSERT_TRUE(renameToken(*patterns, 1, QStringLiteral("customer"), [this] { settle(); }));
    patterns->close();
    settle();
    const auto renamed = std::dynamic_pointer_cast<Token>(Menus::tokenOfValue(user->attributePopUp()->currentData()));
    ASSERT_TRUE(renamed) << "still on the token";
    EXPECT_EQ(renamed->labelText(), QStringLiteral("customer"));
    // Checks the visible title too, because an item could carry the renamed token and still show
    // the old text.
    EXPECT_EQ(user->attributePopUp()->currentText(), renamed->displayValue());
    EXPECT_TRUE(conditionRows().at(3)->isValid());

    // Deleting the token, which a condition uses, asks first.
    patterns = openPattern(0);
    ASSERT_TRUE(patterns);
    alerts.queueAnswer(0); // "Delete"
    ComVantorel_FerloTokenField* field = patterns->editField();
    // Replaces everything in the field, text and token alike, with plain text. The pattern stays
    // usable but no longer captures "client".
    field->replaceRange(0, field->stringLength(), Array{QStringLiteral("Invoice")});
    settle();
    patterns->close();
    settle();
    // One alert in the whole test: the renaming, which keeps the condition working, must not have
    // asked anything.
    ASSERT_EQ(alerts.asked().count(), 1);
    // The row does not vanish with its token. It falls back to the "name" attribute with an empty
    // value, as a new row would, and that makes it invalid.
    EXPECT_EQ(user->attributePopUp()->currentData().toString(), QStringLiteral("name"));
    EXPECT_TRUE(user->valueArea()->stringField()->text().isEmpty());
    EXPECT_FALSE(conditionRows().at(3)->isValid()) << "the row waits for a new condition";
    // Row 2 still captures "amount", so that token remains on offer; only the deleted one is gone.
    EXPECT_EQ(offeredTokens(3), QStringList{QStringLiteral("amount")});

    editor.confirmRuleSheet();
    settle();
    // The fixture sets this pointer only in its handler, so null means the handler never ran.
    EXPECT_FALSE(finished) << "OK is refused while a row is invalid";
}

// 0 "Name matches Invoice <client> <when>" (a text and a date token),
// 1 "Date Modified is before <when>", 2 "Date Created is before today".
RulePtr dueDateRule()
{
    // One token of each kind in a single pattern, so that a list of dates offering "when" but not
    // "client" must have chosen by kind and not by row.
    const auto client = rowstest::customToken(QStringLiteral("client"), Token::customText);
    const auto when = rowstest::customToken(QStringLiteral("when"), Token::customDate);
    const Value pattern(ComVantorel_FerloPattern::patternWithArray(
        Array{QStringLiteral("Invoice "), Value(platform::ObjectPtr(client)), QStringLiteral(" "),
              Value(platform::ObjectPtr(when))}));
    RulePtr rule = ruleWith(QStringLiteral("Due"), {leaf("name", "string matches", pattern)},
                            {actionNamed(QStringLiteral("color"), Value(2))});
    // Done while the rule holds only the match condition, before the comparison that refers to
    // "when" is added.
    rule->fixCustomMatchTokens();
    platform::Array criteria = rule->criteria();
    // Built without leaf(), since the value here is a token in the form predicates use and not a
    // plain date.
    criteria.append(Value(ferloPredicateWithAttribute(
        Value(QStringLiteral("modificationDate")), *shippedSchema().operatorForKey(QStringLiteral("date before")),
        Value(ComVantorel_FerloConditionTokens::tokenForPredicates(when)))));
    // Starts on a built-in choice, so the test can switch this row to the token and see the
    // difference.
    criteria.append(Value(leaf("creationDate", "date before", Value(platform::Expression::expressionForKeyPath(
                                                                        QStringLiteral("today"))))));
    rule->setCriteria(criteria);
    rule->fixCustomMatchTokens();
    return stored(rule);
}

class RuleSheetDateTokenTest : public RuleSheetTokenAttributeTest {
protected:
    // The date pop-up's items, as opened by the user: token items by their label.
    static QStringList dateItems(ComVantorel_FerloSimpleRowContent& content)
    {
        QComboBox* popUp = content.valueArea()->datePopUp();
        popUp->showPopup();
        popUp->hidePopup();
        QStringList items;
        for (int item = 0; item < popUp->count(); ++item) {
            const auto token = std::dynamic_pointer_cast<Token>(Menus::tokenOfValue(popUp->itemData(item)));
            // The angle brackets keep a token apart from an ordinary item with the same wording.
            items.append(token ? QStringLiteral("<%1>").arg(token->labelText()) : popUp->itemText(item));
        }
        return items;
    }
};

TEST_F(RuleSheetDateTokenTest, ADateIsComparedWithTheDateTokensOfEarlierRowsOnly)
{
    const RulePtr rule = dueDateRule();
    open(rule);
    ASSERT_EQ(conditionRows().size(), 3);
    ComVantorel_FerloSimpleRowContent* due = contentOf(conditionRows().at(1));
    ComVantorel_FerloSimpleRowContent* created = contentOf(conditionRows().at(2));
    ASSERT_TRUE(due && created);

    // A stored comparison with the token reopens on it; text tokens are not dates.
    const QStringList items = dateItems(*due);
    EXPECT_TRUE(items.contains(QStringLiteral("<when>"))) << items.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("<client>")));
    // A distance of 2 leaves room for exactly one item between them. If the token is at 4, the
    // specific date has to be at 6. The token's presence was checked first, as a missing one would
    // give -1 and a misleading sum.
    EXPECT_EQ(items.indexOf(QStringLiteral("<when>")) + 2, items.indexOf(QStringLiteral("specific date")))
        << "the tokens come after a separator, before the specific date";
    const auto shown = std::dynamic_pointer_cast<Token>(Menus::tokenOfValue(due->valueArea()->datePopUp()->currentData()));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->labelText(), QStringLiteral("when"));

    // Another row picks the token instead of "today".
    QComboBox* popUp = created->valueArea()->datePopUp();
    // Also opens the pop-up once through dateItems(), so the search below runs over the list as a
    // user would find it.
    ASSERT_TRUE(dateItems(*created).contains(QStringLiteral("<when>")));
    int whenItem = -1;
    // Looks for the item by its token's label. The fallback to the previous value keeps a match
    // already found when another token follows it.
    for (int item = 0; item < popUp->count(); ++item)
        if (const auto token = std::dynamic_pointer_cast<Token>(Menus::tokenOfValue(popUp->itemData(item))))
            whenItem = token->labelText() == QStringLiteral("when") ? item : whenItem;
    ASSERT_GE(whenItem, 0);
    popUp->setCurrentIndex(whenItem);
    settle();
    // Asks for the picker's own hidden state, which does not depend on whether the windows around
    // it are shown. A comparison with a token needs no fixed date.
    EXPECT_TRUE(created->valueArea()->datePicker()->isHidden());

    editor.confirmRuleSheet();
    settle();
    ASSERT_TRUE(finished);
    ASSERT_EQ(int(finished->criteriaList().size()), 3);
    EXPECT_EQ(finished->criteriaList().at(1)->predicateFormat(), rule->criteriaList().at(1)->predicateFormat())
        << "the unchanged row is written as it was read";
    const QString picked = finished->criteriaList().at(2)->predicateFormat();
    // Row 1 already compares its date with "when" by the same operator. With the attribute
    // swapped, its text is exactly what the newly picked condition must read, so no format has to
    // be spelled out here.
    EXPECT_EQ(picked, rule->criteriaList().at(1)->predicateFormat().replace(QStringLiteral("modificationDate"),
                                                                         QStringLiteral("creationDate")))
        << picked.toStdString();
}

} // namespace
