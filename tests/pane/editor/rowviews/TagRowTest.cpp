// Tag values of condition and action rows: the row shows them in the tag
// field, an unchanged field builds the stored row again, typed tags reach
// the row, only a removal takes "Any Existing Tags", and a dynamic tag
// without tokens keeps the row from being built.

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/RowTagField.h"

#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace rowviewstest;

namespace {

// Opens "addtag" and "removetag" action rows and checks the way from the stored tags through the
// tag field and back to the row's action. TagRow places the opened row in a shown window, so that
// tests can focus the field and type into it. Each test then compares the field's value or the
// row's action with the expected one. The last test changes the tokens behind a dynamic tag and
// watches whether the row stays valid.
class TagRowTest : public ActionRowsTest {};

// Builds a tag whose text is put together from sub-tokens, using one name for both of the token's
// name arguments. The tag is wrapped as an ObjectPtr so that the Value holds the object itself.
Value dynamicTag(const QString& name, const platform::Array& subTokens)
{
    auto tag = ComVantorel_FerloDynamicTagToken::initWithName(name, name);
    tag->setSubTokens(subTokens);
    return Value(platform::ObjectPtr(tag));
}

// Shows one action row in a real window. The action must be one whose content has a tag field,
// since the accessors dereference without checking.
struct TagRow {
    explicit TagRow(const ComVantorel_FerloActionPtr& stored) : open(openAction(stored))
    {
        auto* layout = new QVBoxLayout(&window);
        // Adding the content to the layout makes the window its parent, although open still holds
        // it.
        layout->addWidget(open.content.get());
        layout->addStretch(1);
        window.resize(700, 400);
        window.show();
    }
    ComVantorel_FerloActionValueArea& area() { return *open.content->valueArea(); }
    ComVantorel_FerloRowTagField& field() { return *area().tagField(); }

    // Must stay declared before open. Members are destroyed in reverse order, so the content goes
    // first and leaves its parent; the other way round, the window would delete a widget that open
    // still holds.
    QWidget window;
    OpenAction open;
};

// Types after the existing tags, with key events as a user would cause them.
void typeAtEnd(ComVantorel_FerloRowTagField& field, const QString& typed)
{
    field.setFocus();
    QTextCursor cursor = field.textCursor();
    cursor.movePosition(QTextCursor::End);
    // textCursor returns a copy, so moving it has no effect on the field until it is set back.
    field.setTextCursor(cursor);
    QTest::keyClicks(&field, typed);
}

} // namespace

// Nothing is edited here: opening a row must be enough to rebuild an equal action.
TEST_F(TagRowTest, StoredTagsShowInTheFieldAndBuildTheStoredActionAgain)
{
    const Value extension(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")));
    struct Case {
        const char* action;
        Value tags;
        bool takesExistingTags;
    };
    // The second case mixes plain text and a token inside one dynamic tag. The empty Value in the
    // third stands for "Any Existing Tags". The flag follows the action and not the tags: it is
    // true for both removals, even the one with an ordinary tag.
    const QList<Case> cases{
        {"addtag", Value(platform::Array{Value(QStringLiteral("Finance")), Value(QStringLiteral("2026"))}), false},
        {"addtag", Value(platform::Array{Value(QStringLiteral("Paid")), dynamicTag(QStringLiteral("Kind"),
                                                                                    {Value(QStringLiteral("ext ")),
                                                                                     extension})}),
         false},
        {"removetag", Value(platform::Array{Value()}), true},
        {"removetag", Value(platform::Array{Value(QStringLiteral("Inbox"))}), true},
    };
    for (const Case& c : cases) {
        const auto stored = makeAction(c.action, c.tags);
        SCOPED_TRACE(stored->actionSignature().toStdString());
        TagRow row(stored);
        ASSERT_EQ(row.area().pageName(), QStringLiteral("Tags"));
        EXPECT_EQ(row.field().usesExistingTagsToken(), c.takesExistingTags);
        EXPECT_TRUE(row.field().objectValue().isEqual(c.tags.toArray()));
        EXPECT_TRUE(row.open.row->isValid());
        EXPECT_TRUE(row.open.row->action()->isEqual(*stored)) << row.open.row->action()->actionSignature().toStdString();
    }
}

TEST_F(TagRowTest, TypedTagsReachTheAction)
{
    TagRow row(makeAction("addtag", Value(platform::Array{Value(QStringLiteral("Finance"))})));
    QSignalSpy edited(&row.area(), &ComVantorel_FerloActionValueArea::edited);
    // The trailing comma completes the tag; the expected action has it after the stored "Finance".
    typeAtEnd(row.field(), QStringLiteral("Paid,"));
    EXPECT_GE(edited.count(), 1);
    EXPECT_TRUE(row.open.row->action()->isEqual(
        *makeAction("addtag", Value(platform::Array{Value(QStringLiteral("Finance")), Value(QStringLiteral("Paid"))}))));
    EXPECT_TRUE(row.area().valueText().contains(QStringLiteral("Paid")));
}

TEST_F(TagRowTest, ADynamicTagWithoutTokensKeepsTheRowInvalidUntilItHasOne)
{
    auto client = ComVantorel_FerloMatchToken::initWithName(QStringLiteral("client"), QString(), QString(), 0);
    client->setCaptureToken(true);
    client->setCustomTokenType(ComVantorel_FerloMatchToken::customText);
    auto reading = ComVantorel_FerloFilenameFormatToken::initWithName(QStringLiteral("client"));
    // The format token takes its text from client, which ties the tag to that custom token.
    reading->setSourceToken(client);
    TagRow row(makeAction("addtag", Value(platform::Array{dynamicTag(QStringLiteral("Client"), {Value(reading)})})));
    // Valid beforehand, so the later failure can be put down to the deletion.
    ASSERT_TRUE(row.open.row->isValid());
    // The custom token it read is deleted elsewhere: the tag keeps no token.
    row.field().customTokensDeleted({client});
    // The tag itself stays in the field; it has lost its single token, and its name now says that
    // it is empty.
    const auto tag = row.field().objectValue().at(0).as<ComVantorel_FerloDynamicTagToken>();
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->name(), QStringLiteral("Client (empty)"));
    EXPECT_FALSE(row.open.row->isValid());
    // This changes the tag directly, behind the field's back, so the edit signal has to be sent by
    // hand for the row to look again.
    tag->setSubTokens({Value(QStringLiteral("x"))});
    emit row.field().valueEdited();
    EXPECT_TRUE(row.open.row->isValid());
}
