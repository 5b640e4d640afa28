// The action row: stored actions reopen and build again unchanged for
// every value type and option set, options belong to the kind they were
// made for, and the kinds that depend on the rest of the rule.

#include "tests/pane/editor/rows/ActionRowsTestSupport.h"

#include "model/files/TrashFolder.h"
#include "model/tokens/MatchToken.h"

#include <QTemporaryDir>

using namespace rowstest;
using Row = ComVantorel_FerloActionController;

namespace {

// Builds a fresh pattern value for each call, so comparing it through isEqual checks the token
// contents and not a shared object.
Value tokens(const QStringList& names)
{
    return filenameTokens(names);
}

// GoogleTest makes a new fixture object for each test, so each one gets its own temporary folder
// and nothing put there reaches the next test.
class ActionRowTest : public ActionRowsTest {
protected:
    // A fatal failure here keeps the test body from running, so no test builds a folder value from
    // an invalid path.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A destination that exists on disk for as long as the test runs.
    Value folder() const { return folderAt(dir_.path()); }

    // Removes the folder from disk when the fixture is destroyed, so a folder value must not be
    // expected to point at anything after the test.
    QTemporaryDir dir_;
};

// Takes each stored action through a full round trip: the action opens a row, the row builds an
// action, and the result must equal the one it started from. A kind added to storedActions() is
// covered here without further code.
TEST_F(ActionRowTest, StoredActionsBuildAgainUnchanged)
{
    for (const StoredAction& c : storedActions(dir_.path())) {
        // Names the case in each failure message, since all cases run through the same lines.
        SCOPED_TRACE(c.label.toStdString());
        ASSERT_TRUE(c.action);
        // Taken before the row opens and as a deep copy, so a row that wrote into the stored
        // action's options could not change the reference along with them.
        const Dictionary before = c.action->options().deepCopy();
        const Row::Ptr row = Row::controllerForAction(c.action, *c.schema);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->actionName(), c.action->name());
        EXPECT_EQ(row->optionsPanel(), c.panel);
        const ComVantorel_FerloActionPtr rebuilt = row->action();
        ASSERT_TRUE(rebuilt);
        EXPECT_TRUE(rebuilt->isEqual(*c.action)) << rebuilt->actionSignature().toStdString();
        // Equal in content but a different object: the row must build a new action and not hand
        // back the stored one.
        EXPECT_NE(rebuilt, c.action);
        EXPECT_TRUE(c.action->options().isEqual(before));
    }
}

// A null controller is the row's way to say that it cannot show an action without loss. Each case
// fails for another reason: the kind is unknown, its value type has no editor, or the value does
// not fit the page.
TEST_F(ActionRowTest, WhatTheRowCannotShowFaithfullyStaysPreserved)
{
    // In the small vocabulary the colour choices are 0, 2 and 5, so 4 matches none of them. The
    // keyword "a,b" is one word, but typed into a comma separated field it would come back as the
    // two words "a" and "b".
    const struct {
        const char* what;
        ComVantorel_FerloActionPtr action;
        const Schema* schema;
    } cases[] = {
        // The first kind of the list would replace it on saving.
        {"name the vocabulary lacks", makeAction("photos", Value("Album")), &shippedSchema()},
        {"media library", makeAction("itunes", Value("Playlist")), &smallActionSchema()},
        {"list value outside the choices", makeAction("color", Value(4)), &smallActionSchema()},
        {"text where a folder goes", makeAction("move", Value("/tmp")), &shippedSchema()},
        {"list of words with a comma in a word", makeAction("keyword", Value(Array{"a,b"})), &shippedSchema()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.action);
        EXPECT_FALSE(Row::controllerForAction(c.action, *c.schema));
    }
}

// Passing no action asks for a new row. It takes the first kind of the vocabulary and stays
// invalid until that kind has a value.
TEST_F(ActionRowTest, NewRowStartsAtTheFirstKindAndNeedsAValue)
{
    const Row::Ptr row = Row::controllerForAction(nullptr, shippedSchema());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->actionName(), "move");
    EXPECT_EQ(row->valueLabel(), "to folder:");
    EXPECT_FALSE(row->isValid());
    // Values are held under the name of their kind, so this one counts only while "move" is
    // chosen.
    row->valueState().held.insert("move", folder());
    EXPECT_TRUE(row->isValid());

    // Hidden and separator items are never chosen.
    EXPECT_FALSE(row->selectKind(Schema::separatorName));
    // A refused choice must leave the row as it was: the name is still "comment", the first kind
    // of the small vocabulary.
    const Row::Ptr media = Row::controllerForAction(nullptr, smallActionSchema());
    EXPECT_FALSE(media->selectKind("itunes"));
    EXPECT_EQ(media->actionName(), "comment");
}

// Typed text becomes a list of words: split at commas, trimmed at both ends, with empty pieces
// dropped. "  alpha ,  beta gamma , " gives "alpha" and "beta gamma"; the inner space stays and
// the last comma adds nothing. If no word is left, the parameter is an empty Value and the row is
// invalid.
TEST_F(ActionRowTest, WordsAreSplitAtCommas)
{
    const struct {
        const char* typed;
        Value stored;
        bool valid;
    } cases[] = {
        {"a,b", Value(Array{"a", "b"}), true},
        {"  alpha ,  beta gamma , ", Value(Array{"alpha", "beta gamma"}), true},
        {"", Value(), false},
        {" , ", Value(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // "Add Keywords" is never chosen anew: a stored one is edited.
        const Row::Ptr row = Row::controllerForAction(makeAction("keyword", Value(Array{"x"})), shippedSchema());
        ASSERT_TRUE(row);
        // The refusal holds even though "keyword" is already the row's kind, so a stored action of
        // a disabled kind can be opened but not chosen.
        EXPECT_FALSE(row->selectKind("keyword")) << "offered disabled";
        row->valueState().text = QString::fromUtf8(c.typed);
        EXPECT_TRUE(row->action()->parameter().isEqual(c.stored));
        EXPECT_EQ(row->isValid(), c.valid);
    }
}

// Each kind has its own starting pattern, used until a pattern is held for it. After "rename" is
// changed to the extension alone, going to "comment" and back must bring back that pattern and not
// the starting one of name and extension.
TEST_F(ActionRowTest, PatternsStartFromTheFileOnlyTheFirstTime)
{
    Row row(shippedSchema());
    ASSERT_TRUE(row.selectKind("rename"));
    EXPECT_TRUE(row.action()->parameter().isEqual(tokens({"name", "extension"})));
    row.valueState().held.insert("rename", tokens({"extension"}));
    ASSERT_TRUE(row.selectKind("comment"));
    EXPECT_TRUE(row.action()->parameter().isEqual(tokens({"finderComment"})));
    ASSERT_TRUE(row.selectKind("rename"));
    EXPECT_TRUE(row.action()->parameter().isEqual(tokens({"extension"})));
}

// Options are kept per kind while the row moves between kinds. What is set for "notify" or "copy"
// must not show up in another kind, and coming back to "move" must give its stored options again.
TEST_F(ActionRowTest, EachKindEditsItsOwnOptions)
{
    const ComVantorel_FerloActionPtr stored
        = makeAction("move", folder(), Dictionary{{"throwAwayDupes", true}, {"replaceExisting", 2}});
    const Row::Ptr row = Row::controllerForAction(stored, shippedSchema());
    ASSERT_TRUE(row);
    ASSERT_TRUE(row->selectKind("notify"));
    EXPECT_TRUE(row->options().isEqual(Dictionary{{"soundName", ""}}));
    row->options().setValue("soundName", "bell");
    ASSERT_TRUE(row->selectKind("copy"));
    // The defaults of "copy", not the true and 2 held for "move", although both kinds share the
    // same keys.
    EXPECT_TRUE(row->options().isEqual(Dictionary{{"throwAwayDupes", false}, {"replaceExisting", false}}));
    row->options().setValue("keepFolderStructure", 3);
    EXPECT_FALSE(row->action()->options().contains("soundName"));

    ASSERT_TRUE(row->selectKind("move"));
    // The folder structure option set on "copy" is absent here, which shows that the two kinds do
    // not share one dictionary.
    EXPECT_TRUE(row->action()->options().isEqual(Dictionary{{"throwAwayDupes", true}, {"replaceExisting", 2}}));
    EXPECT_TRUE(stored->options().isEqual(Dictionary{{"throwAwayDupes", true}, {"replaceExisting", 2}}));
    ASSERT_TRUE(row->selectKind("upload"));
    EXPECT_TRUE(row->options().isEmpty());
    ASSERT_TRUE(row->selectKind("rename"));
    EXPECT_EQ(row->optionsPanel(), Row::OptionsPanel::none);
    EXPECT_TRUE(row->action()->options().isEmpty());
}

TEST_F(ActionRowTest, OptionPanelsFollowTheKind)
{
    // The duplicates and structure columns are compared only for kinds with the move and copy
    // panel; in the other rows their values have no effect.
    const struct {
        const char* name;
        Row::OptionsPanel panel;
        bool duplicates;
        bool structure;
    } cases[] = {
        {"move", Row::OptionsPanel::moveCopy, true, true},   {"copy", Row::OptionsPanel::moveCopy, true, true},
        {"upload", Row::OptionsPanel::moveCopy, false, true}, {"createalias", Row::OptionsPanel::none, true, true},
        {"open", Row::OptionsPanel::openFile, true, true},   {"reveal", Row::OptionsPanel::openFile, true, true},
        {"notify", Row::OptionsPanel::notification, true, true}, {"archive", Row::OptionsPanel::none, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new row for each case, so no kind or option carries over from the case before.
        Row row(shippedSchema());
        ASSERT_TRUE(row.selectKind(c.name));
        EXPECT_EQ(row.optionsPanel(), c.panel);
        EXPECT_EQ(row.optionsEnabled(), c.panel != Row::OptionsPanel::none);
        if (c.panel == Row::OptionsPanel::moveCopy) {
            EXPECT_EQ(row.moveCopyShape().showsDuplicates, c.duplicates);
            EXPECT_EQ(row.moveCopyShape().showsFolderStructure, c.structure);
            EXPECT_EQ(row.moveCopyShape().keepExistingTitle, "keep existing");
        }
    }
}

// The same kind gives both answers, so whether options are enabled depends on the value held at
// the moment of asking and not only on the panel.
TEST_F(ActionRowTest, TheTrashAsDestinationDisablesOptions)
{
    Row row(shippedSchema());
    ASSERT_TRUE(row.selectKind("move"));
    row.valueState().held.insert("move", Value(platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder())));
    EXPECT_FALSE(row.optionsEnabled());
    row.valueState().held.insert("move", folder());
    EXPECT_TRUE(row.optionsEnabled());
}

// update() tells a row which rows to judge its kinds against. New rows start as "move", so each
// row in the list counts as a file moving one.
TEST_F(ActionRowTest, ContinueAndRecurseDependOnTheRule)
{
    Row first(shippedSchema());
    Row second(shippedSchema());
    Row other(shippedSchema());
    const auto continueItem = [](const Row& row) {
        for (const Row::KindItem& item : row.kindItems())
            if (item.name == Row::continueName)
                return item;
        return Row::KindItem();
    };
    // The third row is not in the list it is given, yet it is judged by it. For the first two, the
    // other row in the list is what blocks the kind.
    for (Row* row : {&first, &second, &other})
        row->update({&first, &second}, false);
    for (Row* row : {&first, &second, &other}) {
        EXPECT_FALSE(continueItem(*row).enabled);
        EXPECT_EQ(continueItem(*row).toolTip, "Cannot use this action in conjunction with file moving operations.");
    }
    EXPECT_FALSE(other.selectKind(Row::continueName));

    // With only the first row listed, that row may become "continue", since its own move does not
    // count against it. The other row still sees a move that is not its own.
    for (Row* row : {&first, &other})
        row->update({&first}, false);
    EXPECT_TRUE(continueItem(first).enabled);
    EXPECT_FALSE(continueItem(other).enabled);
    EXPECT_TRUE(first.selectKind(Row::continueName));

    // An empty list leaves no move to conflict with. The flag then decides "recurse": true refuses
    // it, false allows it.
    other.update({}, true);
    EXPECT_TRUE(continueItem(other).enabled);
    EXPECT_FALSE(other.selectKind(Row::recurseName));
    other.update({}, false);
    EXPECT_TRUE(other.selectKind(Row::recurseName));
    EXPECT_TRUE(other.isValid());
}

// Only the kind differs between the two checks: "move" stops what follows, while "copy" does not.
TEST_F(ActionRowTest, MovesStopLaterActions)
{
    Row row(shippedSchema());
    row.valueState().held.insert("move", folder());
    EXPECT_TRUE(row.precludesContinuation());
    ASSERT_TRUE(row.selectKind("copy"));
    EXPECT_FALSE(row.precludesContinuation());
}

TEST_F(ActionRowTest, CustomTokensAreThoseOfTheActionAsItStandsNow)
{
    using Token = ComVantorel_FerloMatchToken;
    const Token::MatchTokenPtr client = Token::initCustomTokenWithName(QStringLiteral("client"), Token::customText);
    client->setSubTokens(Array{Token::tokenWithName(QStringLiteral("word"))});
    const auto names = [](const ComVantorel_FerloTokenList& tokens) {
        QStringList list;
        for (const platform::ObjectPtr& token : tokens)
            list.append(std::dynamic_pointer_cast<ComVantorel_FerloConditionToken>(token)->name());
        return list;
    };
    // The pattern mixes a custom token with plain text; only the token may appear in the lists of
    // custom tokens.
    const Row::Ptr row = Row::controllerForAction(
        makeAction("rename", Value(Array{Value(client->tokenForFormatting()), Value("-invoice")})), shippedSchema());
    ASSERT_TRUE(row);
    EXPECT_EQ(names(row->usedCustomTokens()), QStringList({client->name()}));
    EXPECT_EQ(names(row->referencedCustomMatchTokens()), QStringList({client->name()}));
    EXPECT_TRUE(row->customTokenDefinitions().isEmpty());
    // A kind without a pattern empties the list at once, so the row must work it out from its
    // present action and not remember the tokens it opened with.
    ASSERT_TRUE(row->selectKind("archive"));
    EXPECT_TRUE(row->usedCustomTokens().isEmpty());
}

} // namespace
