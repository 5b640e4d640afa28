// The attribute pop-up of a single condition row offering the custom
// tokens of the rows above (offscreen, real widgets): the token items,
// picking one, a stored condition on a token shown again, and the row's
// answer to a token renamed or deleted elsewhere in the sheet.

#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "model/rules/ConditionTokens.h"
#include "model/rules/PredicateProxyToken.h"
#include "model/tokens/MatchToken.h"
#include "pane/common/pickers/PickerContext.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/tokens/CustomTokenNotifier.h"

#include <QLineEdit>

using namespace rowviewstest;
using Menus = ComVantorel_FerloConditionMenus;
using Token = ComVantorel_FerloMatchToken;
using Notifier = ComVantorel_FerloCustomTokenNotifier;
using Simple = ComVantorel_FerloSimpleCriteriaController;

namespace {

// What the sheet lends a row about its custom tokens: those of the rows
// above it and those of every row, with the sheet's notifier.
class TokenAttributeContentTest : public RowsTest {
protected:
    // The two functions read the fixture's lists when called, not when the context is made. A test
    // can therefore change above or defined after handing the context to a row, and the row sees
    // the new lists. They capture this, so the context must not be used after the fixture is gone.
    ComVantorel_FerloPickerContext context()
    {
        ComVantorel_FerloPickerContext lent;
        lent.tokenNotifier = &notifier;
        // The widget is ignored: whichever row asks gets the same list.
        lent.customTokensBefore = [this](const QWidget*) { return above; };
        lent.customTokens = [this] { return defined; };
        return lent;
    }

    // The titles of the attribute pop-up's custom token items, as it lists
    // them when about to be used.
    static QStringList tokenTitles(SimpleContent& content)
    {
        QComboBox& popUp = *content.attributePopUp();
        // Opening the list is what brings the token items up to date. Some tests call this helper
        // just for that, before choosing a token.
        popUp.showPopup();
        popUp.hidePopup();
        QStringList titles;
        for (int row = 0; row < popUp.count(); ++row)
            if (Menus::tokenOfValue(popUp.itemData(row)))
                titles.append(popUp.itemText(row));
        return titles;
    }

    std::shared_ptr<Token> customer = customToken(QStringLiteral("customer"), Token::customText);
    // The capital matters for sorting: "customer" comes before "Invoiced" only if case is ignored.
    std::shared_ptr<Token> invoiced = customToken(QStringLiteral("Invoiced"), Token::customDate);
    QList<platform::ObjectPtr> above;
    // Initialised from the two tokens, so it must be declared after them.
    QList<platform::ObjectPtr> defined{customer, invoiced};
    Notifier notifier;
};

// Checks the menu model without a widget. The menu without tokens serves as the reference, so the
// test needn't know the vocabulary's length.
TEST_F(TokenAttributeContentTest, TheMenuListsTheTokensSortedAfterTheVocabulary)
{
    const QStringList plain = Menus::attributeMenu(shippedSchema(), QStringLiteral("name")).shape();
    Menus::AttributeChoices choices;
    choices.currentKey = QStringLiteral("name");
    // Given in the opposite of the expected order, so that an unsorted menu would fail.
    choices.customTokens = {invoiced, customer};
    choices.catalogueKeys = {QStringLiteral("ferlospot:kMDItemAuthors")};
    const platform::ui::MenuModel menu = Menus::attributeMenu(shippedSchema(), choices);
    const QStringList shape = menu.shape();
    const qsizetype vocabulary = plain.count() - 2; // without "-", "Other…"
    EXPECT_EQ(shape.mid(0, vocabulary), plain.mid(0, vocabulary));
    // Tokens and catalogue attributes form separate groups, each set off by a separator, and
    // "Other…" stays last.
    EXPECT_EQ(shape.mid(vocabulary),
              (QStringList{"-", customer->displayValue(), invoiced->displayValue(), "-", "Authors", "-",
                           "Other\u2026"}))
        << "sorted by display value, whatever the case";
    const std::optional<qsizetype> item = menu.indexOfValue(Menus::tokenValue(customer));
    ASSERT_TRUE(item);
    EXPECT_EQ(Menus::tokenOfValue(menu.at(*item).value), platform::ObjectPtr(customer));
    // An ordinary attribute key must not be taken for a token, as tokenTitles relies on this to
    // pick out its items.
    EXPECT_FALSE(Menus::tokenOfValue(QVariant(QStringLiteral("name"))));
}

// The first part opens a new row per case; the second keeps one row and changes the list between
// two openings.
TEST_F(TokenAttributeContentTest, ThePopUpOffersWhatTheRowsAboveCaptureWhenOpened)
{
    const struct {
        const char* name;
        QList<platform::ObjectPtr> above;
        QStringList titles;
    } cases[] = {
        {"no row above captures", {}, {}},
        {"one row above", {customer}, {customer->displayValue()}},
        {"two tokens, listed by name", {invoiced, customer}, {customer->displayValue(), invoiced->displayValue()}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the row opens its list; the context made below reads it at that moment.
        above = c.above;
        const OpenRow open = openRow(nullptr);
        open.simple().setPickerContext(context());
        EXPECT_EQ(tokenTitles(open.simple()), c.titles);
        EXPECT_EQ(selected(*open.simple().attributePopUp()), "name") << "opening changes nothing";
    }
    // A row added above later is seen the next time the list opens.
    above.clear();
    const OpenRow open = openRow(nullptr);
    open.simple().setPickerContext(context());
    EXPECT_TRUE(tokenTitles(open.simple()).isEmpty());
    above = {customer};
    // The same row gave an empty list just before, so the tokens are fetched at each opening and
    // not kept from the first.
    EXPECT_EQ(tokenTitles(open.simple()), QStringList{customer->displayValue()});
}

// Goes full circle with a text token: pick it, type a value, build the condition, open a second
// row from it and build it again.
TEST_F(TokenAttributeContentTest, PickingATokenOffersItsOperatorsAndReopensAsBuilt)
{
    above = {customer, invoiced};
    const OpenRow open = openRow(nullptr);
    open.simple().setPickerContext(context());
    // Called for its effect: without opening the list, the token's item might not be there to
    // choose.
    tokenTitles(open.simple());
    QSignalSpy changed(&open.simple(), &Content::changed);
    ASSERT_TRUE(choose(*open.simple().attributePopUp(), Menus::tokenValue(customer)));
    // Exactly one signal, although the choice replaces both the operators and the value control.
    EXPECT_EQ(changed.count(), 1);
    QComboBox& operators = *open.simple().operatorPopUp();
    QStringList offered;
    for (int row = 0; row < operators.count(); ++row)
        offered.append(operators.itemData(row).toString());
    // The whole list in the schema's order: a text token is treated like an attribute of type
    // string.
    EXPECT_EQ(offered, *shippedSchema().operatorKeysForAttributeType(QStringLiteral("string")));
    EXPECT_EQ(open.area().pageName(), "String Field");
    EXPECT_FALSE(open.criteria()) << "nothing typed yet";
    open.area().stringField()->setText(QStringLiteral("ACME"));
    const PredicatePtr built = open.criteria();
    ASSERT_TRUE(built);
    // The condition refers to the token through a proxy. The source must be this very object, as a
    // copy would miss later renames.
    EXPECT_EQ(ferloAttribute(*built).as<ComVantorel_FerloPredicateProxyToken>()->sourceObject(),
              platform::ObjectPtr(customer));

    // Stored, then shown again: its token selected, the same condition built.
    const OpenRow again = openRow(built);
    ASSERT_TRUE(again.content);
    again.simple().setPickerContext(context());
    EXPECT_EQ(Menus::tokenOfValue(selected(*again.simple().attributePopUp())), platform::ObjectPtr(customer));
    EXPECT_EQ(again.simple().attributePopUp()->currentText(), customer->displayValue());
    EXPECT_EQ(selected(*again.simple().operatorPopUp()), "string is");
    EXPECT_EQ(again.area().stringField()->text(), "ACME");
    EXPECT_TRUE(sameCondition(again.criteria(), built));

    // A date token gives the date operators.
    tokenTitles(again.simple());
    // The second row moves from a text token to a date token, so its operators must be replaced by
    // those of the date type.
    ASSERT_TRUE(choose(*again.simple().attributePopUp(), Menus::tokenValue(invoiced)));
    EXPECT_EQ(again.simple().operatorPopUp()->itemData(0).toString(),
              shippedSchema().operatorKeysForAttributeType(QStringLiteral("date"))->first());
}

// Each case opens a row on a condition about customer, sends one notice and checks one of two
// outcomes: the row keeps its token and value, or it returns to the state of a new row.
TEST_F(TokenAttributeContentTest, ARenamedTokenStaysChosenAndADeletedOneStartsTheRowOver)
{
    const auto other = customToken(QStringLiteral("amount"), Token::customText);
    const struct {
        const char* name;
        // These functions read the customer member when they run, so they act on the token created
        // for their own case.
        std::function<void()> notice;
        bool startsOver;
    } cases[] = {
        {"renamed",
         [this] {
             customer->setName(Token::customTokenPrefix + QStringLiteral("client"));
             notifier.postModified(customer);
         },
         false},
        {"another token deleted",
         [this, other] { notifier.postDeleted({other}); }, false},
        {"deleted",
         [this] {
             // Updated before the notice is sent, because a row may ask for the defined tokens
             // while handling it.
             defined = {invoiced};
             notifier.postDeleted({customer});
         },
         true},
        {"deleted as the pattern's token that reads it, before the rows let go of it",
         [this] {
             const auto inPattern = Token::initCustomTokenWithName(QStringLiteral("customer"), Token::customText);
             // The deleted token is a different object that reads customer, and defined still
             // lists customer. The row has to follow the source token to see that its own is
             // meant.
             inPattern->setSourceToken(customer);
             notifier.postDeleted({inPattern});
         },
         true},
        {"defined by no row any more, whatever the notice",
         [this] {
             defined.clear();
             // An empty notice about added tokens names nothing, so the row can notice the loss
             // only by checking its token against the defined ones.
             notifier.postAdded({});
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh token and fresh lists for each case, since earlier notices rename the token or
        // shorten the lists.
        customer = customToken(QStringLiteral("customer"), Token::customText);
        above = {customer};
        defined = {customer, invoiced};
        const auto proxy = ComVantorel_FerloConditionTokens::tokenForPredicates(customer);
        // Built directly from a proxy, so this test doesn't depend on picking a token in the
        // pop-up.
        const OpenRow open = openRow(ferloPredicateWithAttribute(
            Value(proxy), *shippedSchema().operatorForKey(QStringLiteral("string is")), Value(QStringLiteral("ACME"))));
        ASSERT_TRUE(open.content);
        open.simple().setPickerContext(context());
        // Created after the context is set, so only the notice is counted.
        QSignalSpy changed(&open.simple(), &Content::changed);
        QComboBox& attributes = *open.simple().attributePopUp();

        c.notice();
        if (c.startsOver) {
            EXPECT_EQ(changed.count(), 1) << "the sheet learns of it";
            EXPECT_EQ(selected(attributes), "name");
            EXPECT_EQ(selected(*open.simple().operatorPopUp()), "string is");
            EXPECT_EQ(open.area().pageName(), "String Field");
            // The old value goes too: "ACME" was meant for the deleted token and must not become a
            // condition on "name".
            EXPECT_TRUE(open.area().stringField()->text().isEmpty());
            EXPECT_FALSE(open.row->isValid()) << "it waits for a value, as a new row does";
            // The item must be gone without the list being opened again; the above list still
            // holds the token here.
            EXPECT_EQ(attributes.findData(Menus::tokenValue(customer)), -1);
        } else {
            // A rename changes the title but not what the condition refers to, so it isn't
            // reported as an edit.
            EXPECT_EQ(changed.count(), 0);
            EXPECT_EQ(Menus::tokenOfValue(selected(attributes)), platform::ObjectPtr(customer));
            EXPECT_EQ(attributes.currentText(), customer->displayValue());
            EXPECT_EQ(open.area().stringField()->text(), "ACME");
            ASSERT_TRUE(open.criteria());
            // The format shows the token's current name, so the condition follows the renamed
            // object and doesn't keep the old text.
            EXPECT_TRUE(open.criteria()->predicateFormat().contains(customer->name()))
                << open.criteria()->predicateFormat().toStdString();
        }
    }
}

} // namespace
