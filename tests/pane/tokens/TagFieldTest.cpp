// Ferlo's tag field and dynamic tag editor on real widgets (offscreen): the
// completion list's own rows, "Any Existing Tags", dynamic tag names, the
// editor's round trip, custom tokens deleted or renamed elsewhere, and
// stored values through the field.

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/DynamicTagEditorController.h"
#include "pane/tokens/ExistingTagsToken.h"
#include "pane/tokens/TagField.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using platform::Array;
using platform::ObjectPtr;
using platform::Value;
using DynamicTag = ComVantorel_FerloDynamicTagToken;
using Editor = ComVantorel_FerloDynamicTagEditorController;
using Match = ComVantorel_FerloMatchToken;

namespace {

// Drives a tag field through its calls and simulated keys, then compares its value with the
// expected one, mostly as the compact text describe() makes of it. Small builders make the dynamic
// tags, custom tokens and the pattern tokens that read them. A Sheet shows one field in a focused
// window and feeds it a fixed tag list and its own custom token list through callbacks, so a test
// changes that list first and then notifies the field. Table cases that need a field build a new
// Sheet each, so field state does not leak between them; the clipboard is shared, and carries
// values from one Sheet to another.
std::shared_ptr<DynamicTag> dynamicTag(const QString& name, const Array& subTokens = {})
{
    auto tag = DynamicTag::initWithName(name, name);
    tag->setSubTokens(subTokens);
    return tag;
}

// Stands for a token the user defined in the rule. The same object goes into Sheet::customTokens
// and, through reading(), into a dynamic tag as the source of a pattern token.
std::shared_ptr<Match> customToken(const QString& name)
{
    auto token = Match::initWithName(name, QString(), QString(), 0);
    token->setCaptureToken(true);
    token->setCustomTokenType(Match::customText);
    return token;
}

// A name pattern token that reads `source`, as the editor's palette inserts it.
Value reading(const std::shared_ptr<Match>& source)
{
    // Takes the source's name as it is now. The rename test relies on name() giving the new one
    // once the field has been told of the change.
    auto token = ComVantorel_FerloFilenameFormatToken::initWithName(source->name());
    token->setSourceToken(source);
    return Value(ObjectPtr(token));
}

// Tags as they stand, "*" for "Any Existing Tags", dynamic tags as
// {name: sub-tokens} with tokens by name.
QString describe(const Array& value)
{
    QString text;
    for (const Value& element : value) {
        if (element.isNull()) {
            text += QStringLiteral("*");
        } else if (element.isString()) {
            text += QStringLiteral("[%1]").arg(element.toString());
        } else if (const auto tag = element.as<DynamicTag>()) {
            // Each sub-token has to be a string or a format token, because the result of the cast
            // is used directly.
            QStringList parts;
            for (const Value& sub : tag->subTokens())
                parts.append(sub.isString() ? sub.toString()
                                            : QStringLiteral("<%1>").arg(sub.as<ComVantorel_FerloFormatToken>()->name()));
            // The two-argument arg() fills both places in one pass, so a "%2" inside a tag's name
            // is not replaced by the parts. A tag without sub-tokens reads "{B (empty):}".
            text += QStringLiteral("{%1:%2}").arg(tag->name(), parts.join(QString()));
        } else {
            // Keeps an element of an unexpected kind visible, so the comparison fails instead of
            // passing over it.
            text += QStringLiteral("?");
        }
    }
    return text;
}

struct Sheet {
    Sheet()
    {
        // Runs again for every Sheet, so registration has to bear being repeated within one
        // process.
        ferloRegisterTokenClasses();
        motion.setReduced(true);
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(60);
        // The layout makes the window the field's parent, so the field, created with a bare new,
        // is deleted with the window.
        layout->addWidget(field);
        layout->addStretch(1);
        // The completion test counts on this list: three tags, of which only "Work" contains "wo".
        // Adding a tag shifts its row counts.
        field->setTagSource([] {
            return QStringList{QStringLiteral("Invoices"), QStringLiteral("Work"), QStringLiteral("Home")};
        });
        // Reads the member at each call, so assigning customTokens later changes what the field is
        // told without setting the callback again.
        field->setCustomTokens([this] { return customTokens; });
        field->setMotionSetting(&motion);
        window.resize(700, 560);
        window.show();
        field->setFocus();
    }

    // The tag must already be in the field's value. For any other tag no editor opens and
    // dynamicTagEditor() may be null, which the return below would dereference. Events are
    // processed first because opening can wait for the event loop.
    Editor& openEditorOn(const ObjectPtr& tag)
    {
        field->editDynamicTag(tag);
        QApplication::processEvents();
        return *field->dynamicTagEditor();
    }

    // Stands before the window because members are destroyed in reverse order: the window, and the
    // field with it, goes while the motion setting it was given still exists.
    platform::ui::MotionSetting motion;
    QWidget window;
    ComVantorel_FerloTagField* field = new ComVantorel_FerloTagField;
    QList<ObjectPtr> customTokens;
};

} // namespace

TEST(FerloTagFieldTest, DynamicTagNamesAreUniqueInTheRule)
{
    const auto project = dynamicTag(QStringLiteral("Project"));
    const auto project1 = dynamicTag(QStringLiteral("Project 1"));
    const auto emptyProject = dynamicTag(QStringLiteral("Project (empty)"));
    const auto unnamed = dynamicTag(QStringLiteral("unnamed"));
    struct Case {
        const char* typed;
        bool hasTokens;
        QList<ObjectPtr> ruleTags;
        // The tag whose name is being edited, or null for a new one. Its own name does not count
        // as taken: with "Project" in the rule, editing that very tag keeps "Project", while a new
        // tag becomes "Project 1".
        ObjectPtr editing;
        const char* expected;
    };
    // Numbers count up from 1 until the name is free, so "Project" and "Project 1" lead to
    // "Project 2". A tag without tokens ends in " (empty)", which is not added twice when typed,
    // and the number goes before it: with "Project (empty)" taken, the result is "Project 1
    // (empty)". Blank text becomes "unnamed" before these steps.
    const QList<Case> cases{
        {"Project", true, {}, nullptr, "Project"},
        {"Project", true, {project}, nullptr, "Project 1"},
        {"Project", true, {project, project1}, nullptr, "Project 2"},
        {"Project", true, {project}, project, "Project"},
        {"Project", true, {project, project1}, project, "Project"},
        {"", true, {}, nullptr, "unnamed"},
        {"", true, {unnamed}, nullptr, "unnamed 1"},
        {"", false, {}, nullptr, "unnamed (empty)"},
        {"Project", false, {}, nullptr, "Project (empty)"},
        {"Project (empty)", false, {}, nullptr, "Project (empty)"},
        {"Project", false, {emptyProject}, nullptr, "Project 1 (empty)"},
        {"Client", true, {project}, nullptr, "Client"},
        // Markers in the user's text stay text.
        {"Cost %1", true, {dynamicTag(QStringLiteral("Cost %1"))}, nullptr, "Cost %1 1"},
        {"%2 %1", false, {dynamicTag(QStringLiteral("%2 %1 (empty)"))}, nullptr, "%2 %1 1 (empty)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Editor::validName(QString::fromUtf8(c.typed), c.hasTokens, c.ruleTags, c.editing),
                  QString::fromUtf8(c.expected))
            << c.typed << (c.hasTokens ? " with tokens" : " empty");
    }
}

TEST(FerloTagFieldTest, CompletionRowIndexesFollowTypingAndAnyExistingTags)
{
    struct Case {
        const char* what;
        bool usesExisting;
        bool showingExisting;
        bool offersDynamic;
        const char* typed;
        // Expected positions, with -1 for a row that is not in the list. The count includes the
        // divider and the extra rows.
        int dynamicRow, existingRow, divider, firstTagRow, count;
    };
    // The extra rows come first, then the divider, then the tags. With both extra rows they are 0
    // and 1, the divider is 2 and the tags are 3 to 5, six in all. Typed text takes away the extra
    // rows and the divider, so "wo" leaves one tag at row 0. With no extra row to set apart there
    // is no divider either.
    const QList<Case> cases{
        {"plain", false, false, true, "", 0, -1, 1, 2, 5},
        {"with Any Existing Tags", true, false, true, "", 0, 1, 2, 3, 6},
        {"Any Existing Tags already shown", true, true, true, "", 0, -1, 1, 2, 5},
        {"filtered", false, false, true, "wo", -1, -1, -1, 0, 1},
        {"filtered with Any Existing Tags", true, false, true, "wo", -1, -1, -1, 0, 1},
        {"no dynamic tags, Any Existing Tags", true, false, false, "", -1, 0, 1, 2, 5},
        {"no extra rows at all", false, false, false, "", -1, -1, -1, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet;
        sheet.field->setUsesExistingTagsToken(c.usesExisting);
        sheet.field->setOffersDynamicTags(c.offersDynamic);
        // A null element is "Any Existing Tags" in the value. Once the value holds it, its row is
        // no longer offered, even though the field still uses it.
        if (c.showingExisting)
            sheet.field->setObjectValue({Value()});
        // An empty string sends no keys, so those cases see the unfiltered list.
        QTest::keyClicks(sheet.field, QString::fromUtf8(c.typed));
        EXPECT_EQ(sheet.field->dynamicTagItemIndex(), c.dynamicRow);
        EXPECT_EQ(sheet.field->existingTagsItemIndex(), c.existingRow);
        EXPECT_EQ(sheet.field->dividerIndex(), c.divider);
        EXPECT_EQ(sheet.field->completionItemCount(), c.count);
        EXPECT_FALSE(sheet.field->tagForCompletionRow(c.firstTagRow).isEmpty());
        // The row before the first tag is the divider, or -1 when the tags start at row 0. Both
        // that row and the one past the end must give an empty tag rather than a neighbour's.
        EXPECT_TRUE(sheet.field->tagForCompletionRow(c.firstTagRow - 1).isEmpty());
        EXPECT_TRUE(sheet.field->tagForCompletionRow(c.count).isEmpty());
        // Cases without a divider have -1 here. Where there is one, at least one extra row stands
        // above it, so divider - 1 below is a real row.
        if (c.divider < 1)
            continue;
        // Down from the row above the divider lands on the first tag, and back.
        sheet.field->showCompletions();
        sheet.field->selectCompletionRow(c.divider - 1);
        QTest::keyClick(sheet.field, Qt::Key_Down);
        EXPECT_EQ(sheet.field->selectedCompletionRow(), c.firstTagRow);
        QTest::keyClick(sheet.field, Qt::Key_Up);
        EXPECT_EQ(sheet.field->selectedCompletionRow(), c.divider - 1);
    }
}

TEST(FerloTagFieldTest, AnyExistingTagsReplacesTagsAndGoesWhenATagIsTyped)
{
    Sheet sheet;
    sheet.field->setUsesExistingTagsToken(true);
    sheet.field->setObjectValue({Value(QStringLiteral("Red")), Value(QStringLiteral("Blue"))});
    sheet.field->showCompletions();
    // Choosing the row replaces both tags with a single null element instead of adding to them,
    // and the row then leaves the list.
    sheet.field->chooseCompletionRow(sheet.field->existingTagsItemIndex());
    EXPECT_EQ(describe(sheet.field->objectValue()), QStringLiteral("*"));
    EXPECT_EQ(sheet.field->existingTagsItemIndex(), -1);

    // The comma ends the tag, so "Green" is a finished element when the value is read.
    QTest::keyClicks(sheet.field, QStringLiteral("Green,"));
    EXPECT_EQ(describe(sheet.field->objectValue()), QStringLiteral("[Green]"));

    // Switching it off takes it out of the value; pastes lose it too.
    sheet.field->setObjectValue({Value()});
    sheet.field->setUsesExistingTagsToken(false);
    EXPECT_EQ(describe(sheet.field->objectValue()), QString());
    // The delegate is handed the token object, not the null that objectValue() uses for the same
    // choice. With the token switched off, only "x" may get through.
    const Array pasted{Value(ObjectPtr(ComVantorel_FerloExistingTagsToken::make())), Value(QStringLiteral("x"))};
    EXPECT_EQ(sheet.field->effectiveDelegate().displayText(
                  const_cast<platform::ui::TokenFieldDelegate&>(sheet.field->effectiveDelegate())
                      .elementsToInsert(pasted, 0)),
              QStringLiteral("x"));
}

TEST(FerloTagFieldTest, StoredValuesComeBackFromTheFieldUnchanged)
{
    const auto client = customToken(QStringLiteral("client"));
    // The flag switches "Any Existing Tags" on for the value that holds it. "a,b" is there because
    // a typed comma ends a tag, yet one inside a stored tag must not split it.
    const QList<std::pair<bool, Array>> values{
        {false, {}},
        {false, {Value(QStringLiteral("Invoices")), Value(QStringLiteral("a,b")), Value(QStringLiteral("Émoji 😀"))}},
        {true, {Value()}},
        {false, {Value(QStringLiteral("Paid")), Value(ObjectPtr(dynamicTag(QStringLiteral("Client"),
                                                                          {Value(QStringLiteral("c-")), reading(client)})))}},
    };
    for (const auto& [usesExisting, value] : values) {
        Sheet sheet;
        sheet.field->setUsesExistingTagsToken(usesExisting);
        sheet.field->setObjectValue(value);
        EXPECT_TRUE(sheet.field->objectValue().isEqual(value)) << describe(value).toStdString() << " came back as "
                                                              << describe(sheet.field->objectValue()).toStdString();
    }
}

TEST(FerloTagFieldTest, TheDynamicTagRowOpensTheEditorAndItsResultNamesTheTag)
{
    Sheet sheet;
    sheet.field->setObjectValue({Value(QStringLiteral("Paid"))});
    sheet.field->showCompletions();
    // The new tag joins the value at once, before its editor is open, which is why the count is
    // already 2 on the next check.
    sheet.field->chooseCompletionRow(sheet.field->dynamicTagItemIndex());
    // The editor opens on the next turn of the event loop, on the new tag.
    ASSERT_EQ(sheet.field->objectValue().count(), 2);
    // Kept so that the end of the edit can be checked for identity: the tag must be changed in
    // place, not replaced by an equal one.
    const auto added = sheet.field->objectValue().at(1).as<DynamicTag>();
    ASSERT_TRUE(added);
    // The editor may not exist yet, so the pointer is tested before isOpen().
    ASSERT_TRUE(ferlotest::processEventsUntil([&] {
        return sheet.field->dynamicTagEditor() && sheet.field->dynamicTagEditor()->isOpen();
    }, 5000));
    Editor* editor = sheet.field->dynamicTagEditor();
    EXPECT_FALSE(sheet.field->isShowingCompletions());
    editor->nameField()->setText(QStringLiteral("Year"));
    editor->insertToken(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")));
    editor->close();
    // Closing ends the edit, and the value is read only after the editor reports itself closed.
    // The editor object is still queried here, so it has to outlive the closing.
    ASSERT_TRUE(ferlotest::processEventsUntil([editor] { return !editor->isOpen(); }));
    // The field's own tag took the name and pattern: the same object.
    EXPECT_EQ(describe(sheet.field->objectValue()).toStdString(), "[Paid]{Year:<extension>}");
    EXPECT_EQ(sheet.field->objectValue().at(1).toObject(), ObjectPtr(added));

    // Reopened from its menu, a second tag of the same name gets a number.
    const auto second = dynamicTag(QStringLiteral("Other"), {Value(QStringLiteral("x"))});
    sheet.field->setObjectValue({Value(ObjectPtr(added)), Value(ObjectPtr(second))});
    Editor& again = sheet.openEditorOn(second);
    EXPECT_EQ(again.nameField()->text(), QStringLiteral("Other"));
    // "Year" is taken by the first tag, which the edit above renamed, so this one ends up as "Year
    // 1" and the first keeps its name.
    again.nameField()->setText(QStringLiteral("Year"));
    again.close();
    ASSERT_TRUE(ferlotest::processEventsUntil([&again] { return !again.isOpen(); }));
    EXPECT_EQ(describe(sheet.field->objectValue()).toStdString(), "{Year:<extension>}{Year 1:x}");
}

TEST(FerloTagFieldTest, DynamicTagsFollowCustomTokensDeletedOrRenamedElsewhere)
{
    const auto client = customToken(QStringLiteral("client"));
    const auto year = customToken(QStringLiteral("year"));
    struct Case {
        const char* what;
        // What the field is notified of, kept apart from the list its callback returns afterwards,
        // so the two can disagree.
        QList<ObjectPtr> deleted;
        QList<ObjectPtr> left; // the rule's custom tokens afterwards
        const char* expected;
    };
    // A loses its only token but keeps the text "x-", and so its name. B is made of tokens alone:
    // without client it still has year, but without both it has nothing left and becomes "B
    // (empty)". In the last case the notice names no token, so the field must find out from its
    // callback that client is gone.
    const QList<Case> cases{
        {"nothing of theirs", {}, {client, year}, "{A:x-<client>}{B:<year><client>}"},
        {"one token", {client}, {year}, "{A:x-}{B:<year>}"},
        {"both tokens", {client, year}, {}, "{A:x-}{B (empty):}"},
        {"gone from the rule without a notice", {}, {year}, "{A:x-}{B:<year>}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet;
        sheet.customTokens = {client, year};
        sheet.field->setObjectValue(
            {Value(ObjectPtr(dynamicTag(QStringLiteral("A"), {Value(QStringLiteral("x-")), reading(client)}))),
             Value(ObjectPtr(dynamicTag(QStringLiteral("B"), {reading(year), reading(client)})))});
        // The list changes before the notice, because the field may ask its callback for the
        // remaining tokens while handling it.
        sheet.customTokens = c.left;
        sheet.field->customTokensDeleted(c.deleted);
        EXPECT_EQ(describe(sheet.field->objectValue()), QString::fromUtf8(c.expected));
    }

    Sheet sheet;
    sheet.customTokens = {client, year};
    sheet.field->setObjectValue({Value(ObjectPtr(dynamicTag(QStringLiteral("A"), {reading(client)}))),
                                 Value(ObjectPtr(dynamicTag(QStringLiteral("B"), {reading(year), reading(client)})))});
    // The table above shares this object and expects "<client>", so the rename has to come after
    // the loop.
    client->setName(QStringLiteral("customer"));
    // The tags' own names, A and B, stay as they are; only the tokens inside them that read client
    // show the new name.
    sheet.field->customTokenModified(client);
    EXPECT_EQ(describe(sheet.field->objectValue()), QStringLiteral("{A:<customer>}{B:<year><customer>}"));
    // The chips show the new names.
    EXPECT_TRUE(sheet.field->displayText().contains(QStringLiteral("A")));
}

TEST(FerloTagFieldTest, ATagNoLongerInTheFieldIsNeitherEditedNorChangedBehindItsBack)
{
    Sheet sheet;
    const auto kept = dynamicTag(QStringLiteral("Kept"), {Value(QStringLiteral("k"))});
    const auto stray = dynamicTag(QStringLiteral("Stray"), {Value(QStringLiteral("s"))});
    sheet.field->setObjectValue({Value(ObjectPtr(kept))});
    // Editing a tag the field does not hold opens nothing.
    sheet.field->editDynamicTag(stray);
    // Either outcome will do: an editor that was never created, or one that exists but is closed.
    EXPECT_TRUE(!sheet.field->dynamicTagEditor() || !sheet.field->dynamicTagEditor()->isOpen());
    // An edit that ends after its tag left the field adds the result anew
    // and leaves the stray object alone.
    sheet.field->updateDynamicTag(stray, dynamicTag(QStringLiteral("New"), {Value(QStringLiteral("n"))}));
    EXPECT_EQ(describe(sheet.field->objectValue()).toStdString(), "{Kept:k}{New:n}");
    EXPECT_EQ(stray->name(), QStringLiteral("Stray"));
}

TEST(FerloTagFieldTest, AnyExistingTagsAndDynamicTagsPasteBackAsThemselves)
{
    const auto client = customToken(QStringLiteral("client"));
    struct Case {
        const char* what;
        Array value;
        // Varies only the receiving field. The copying one always uses the token, so that a null
        // element can be set and copied in the first place.
        bool targetUsesExisting;
        Array expected;
    };
    // Serves as both input and expected value, so the pattern token that reads client has to
    // survive the clipboard along with the text "c-".
    const Array dynamic{Value(QStringLiteral("Paid")),
                        Value(ObjectPtr(dynamicTag(QStringLiteral("Client"), {Value(QStringLiteral("c-")), reading(client)})))};
    const QList<Case> cases{
        {"any existing tags", {Value()}, true, {Value()}},
        {"into a field that does not take it", {Value()}, false, {}},
        {"a dynamic tag beside a tag", dynamic, false, dynamic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sheet sheet;
        sheet.field->setUsesExistingTagsToken(true);
        sheet.field->setObjectValue(c.value);
        // Copying works on the selection, so the whole value has to be selected first.
        sheet.field->selectAll();
        sheet.field->copy();
        Sheet other;
        other.field->setUsesExistingTagsToken(c.targetUsesExisting);
        other.field->setFocus();
        other.field->paste();
        EXPECT_TRUE(other.field->objectValue().isEqual(c.expected))
            << describe(other.field->objectValue()).toStdString();
    }
    // Another program's paste of the same words is tags of those words.
    auto* mime = new QMimeData;
    // Carries plain text only, so nothing marks "Client" as a dynamic tag and it must arrive as an
    // ordinary one.
    mime->setText(QStringLiteral("Paid, Client"));
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    Sheet plain;
    plain.field->paste();
    // The comma ends "Paid", but nothing follows "Client" to end it, so Return does.
    QTest::keyClick(plain.field, Qt::Key_Return);
    EXPECT_EQ(describe(plain.field->objectValue()), QStringLiteral("[Paid][Client]"));
}

TEST(FerloTagFieldTest, CopiedTagsPasteAsTheSameTags)
{
    Sheet sheet;
    sheet.field->setObjectValue({Value(QStringLiteral("Red")), Value(QStringLiteral("Two words"))});
    sheet.field->selectAll();
    sheet.field->copy();
    // Other programs get the tags joined by a comma and a space. The space inside "Two words" is
    // no separator, so pasting must give two tags, not three.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Red, Two words"));
    Sheet other;
    other.field->paste();
    QTest::keyClick(other.field, Qt::Key_Return);
    EXPECT_EQ(describe(other.field->objectValue()), QStringLiteral("[Red][Two words]"));
}
