// Tag actions in the rule editor sheet: a dynamic tag reading a condition's
// custom token loses it when the user deletes that condition, and its row
// stays invalid until the tag has a token again; the tag field's dynamic
// tag names are unique across the sheet's action rows.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Pattern.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"
#include "pane/tokens/DynamicTagEditorController.h"

#include <QLineEdit>
#include <QToolButton>

namespace sheettest {
namespace {

using Token = ComVantorel_FerloMatchToken;
using DynamicTag = ComVantorel_FerloDynamicTagToken;
using platform::Array;
using platform::Value;

// The name serves as both arguments of initWithName(). The parts may be empty, as for a tag that
// invoiceRule() fills in later.
std::shared_ptr<DynamicTag> dynamicTag(const QString& name, const Array& subTokens)
{
    auto tag = DynamicTag::initWithName(name, name);
    tag->setSubTokens(subTokens);
    return tag;
}

class RuleSheetTagsTest : public SheetTest {
protected:
    // "Name matches Invoice <client>", a second condition, and "Add tags"
    // with a dynamic tag built from the client.
    RulePtr invoiceRule(const std::shared_ptr<DynamicTag>& tag, const std::shared_ptr<DynamicTag>& other = nullptr,
                        bool withText = true)
    {
        auto client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
        client->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
        const auto definer = leaf("name", "string matches",
                                  Value(ComVantorel_FerloPattern::patternWithArray(
                                      Array{QStringLiteral("Invoice "), Value(platform::ObjectPtr(client))})));
        // Replaces whatever parts the caller gave the tag. With text it has two parts and without
        // it one, so losing the client leaves one or none.
        tag->setSubTokens(withText ? Array{QStringLiteral("client "), client->tokenForFormatting()}
                                   : Array{client->tokenForFormatting()});
        // The plain tag comes first, which puts the dynamic tag at index 1, where the deletion
        // test looks for it.
        Array tags{Value(QStringLiteral("Invoices")), Value(platform::ObjectPtr(tag))};
        std::vector<ComVantorel_FerloRule::ActionPtr> actions{actionNamed(QStringLiteral("addtag"), Value(tags))};
        // A second action row exists only when another tag is passed. That tag keeps its own parts
        // and stands alone, at index 0.
        if (other)
            actions.push_back(actionNamed(QStringLiteral("addtag"), Value(Array{Value(platform::ObjectPtr(other))})));
        RulePtr rule = ruleWith(QStringLiteral("Invoices"),
                                {definer, leaf("name", "string contains", QStringLiteral("2026"))}, actions);
        rule->fixCustomMatchTokens();
        return rule;
    }

    ComVantorel_FerloRowTagField* tagFieldOf(Row* row)
    {
        ComVantorel_FerloActionRowContent* content = row->actionContent();
        return content ? content->valueArea()->tagField() : nullptr;
    }
};

} // namespace

// Each case states what remains after the deletion. A tag of text and client goes from two parts
// to one, keeps its name and leaves the row valid; a tag of the client alone goes from one to
// none, shows as "Client (empty)" and makes the row invalid.
TEST_F(RuleSheetTagsTest, DeletingTheConditionThatCapturesATokenEmptiesTheDynamicTagsBuiltFromIt)
{
    struct Case {
        const char* what;
        bool withText;
        const char* name;
        qsizetype left;
        bool valid;
    };
    for (const Case& c : {Case{"text and the client", true, "Client", 1, true},
                          Case{"the client alone", false, "Client (empty)", 0, false}}) {
        SCOPED_TRACE(c.what);
        // A new rule and a new tag for each case, so the deletion in the first does not carry over
        // into the second.
        open(invoiceRule(dynamicTag(QStringLiteral("Client"), {}), nullptr, c.withText));
        ASSERT_EQ(actionRows().size(), 1);
        ComVantorel_FerloRowTagField* field = tagFieldOf(actionRows().front());
        ASSERT_TRUE(field);
        // Checked before the deletion too, so an invalid row later can only come from losing the
        // token.
        EXPECT_TRUE(actionRows().front()->isValid());

        // The answer has to be queued before the click, which sets off the question.
        alerts.queueAnswer(0); // "Delete"
        conditionRows().front()->rowView()->removeButton()->click();
        settle();
        // The rule began with two conditions; the one left captures no token.
        ASSERT_EQ(conditionRows().size(), 1);
        const auto left = field->objectValue().at(1).as<DynamicTag>();
        ASSERT_TRUE(left);
        EXPECT_EQ(left->subTokens().count(), c.left);
        EXPECT_EQ(left->name(), QString::fromUtf8(c.name));
        EXPECT_EQ(actionRows().front()->isValid(), c.valid);
        // Closes this case's sheet before the loop opens the next one.
        editor.cancelRuleSheet();
    }
}

// The name is already taken by the tag in the first action row, so the edited tag in the second
// row has to be compared across rows, not just within its own field.
TEST_F(RuleSheetTagsTest, ADynamicTagNamedLikeOneOfAnotherActionRowGetsANumber)
{
    // Left without parts because invoiceRule() sets them; the second tag needs its own, since it
    // is used as given.
    const auto first = dynamicTag(QStringLiteral("Client"), {});
    const auto second = dynamicTag(QStringLiteral("Project"), {Value(QStringLiteral("p"))});
    open(invoiceRule(first, second));
    ASSERT_EQ(actionRows().size(), 2);
    ComVantorel_FerloRowTagField* field = tagFieldOf(actionRows().at(1));
    ASSERT_TRUE(field);
    const platform::ObjectPtr shown = field->objectValue().at(0).toObject();
    field->editDynamicTag(shown);
    ComVantorel_FerloDynamicTagEditorController* tagEditor = field->dynamicTagEditor();
    ASSERT_TRUE(tagEditor && tagEditor->isOpen());
    // Setting the text from code does not emit editingFinished, so the name check is called
    // directly. "Client" is in use, which turns it into "Client 1".
    tagEditor->nameField()->setText(QStringLiteral("Client"));
    EXPECT_EQ(tagEditor->validateName(), QStringLiteral("Client 1"));
    tagEditor->close();
}
} // namespace sheettest
