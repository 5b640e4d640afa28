// The action row: stored actions reopen and build again unchanged for
// every value type and option set, options belong to the kind they were
// made for, and the kinds that depend on the rest of the rule.

#include "pane/editor/rows/ActionController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/actions/Registration.h"
#include "model/actions/ServerData.h"
#include "model/files/AppData.h"
#include "model/files/DefaultAppData.h"
#include "model/files/Folder.h"
#include "model/files/TrashFolder.h"
#include "model/scripts/ShellScript.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QTemporaryDir>
#include <QUrl>

using namespace rowstest;
using Row = ComVantorel_FerloActionController;
using Action = ComVantorel_FerloAction;

namespace {

ComVantorel_FerloActionPtr makeAction(const QString& name, const Value& parameter = Value(),
                                      const Dictionary& options = Dictionary())
{
    const std::optional<Action::Kind> kind = Action::actionClassWithName(name);
    EXPECT_TRUE(kind) << name.toStdString();
    if (!kind)
        return nullptr;
    ComVantorel_FerloActionPtr action = kind->make();
    action->setParameter(parameter);
    Dictionary stored = action->options();
    for (const auto& [key, value] : options)
        stored.setValue(key, value);
    return action;
}

Value tokens(const QStringList& names)
{
    Array list;
    for (const QString& name : names)
        list.append(Value(platform::ObjectPtr(ComVantorel_FerloFilenameFormatToken::tokenWithName(name))));
    return Value(list);
}

// Kinds the shipped vocabulary lacks: a text, a fixed list and a media library.
const Schema& smallActionSchema()
{
    static const Schema schema{Dictionary{
        {Schema::actionsKey,
         Array{Dictionary{{"Action", "comment"}, {"Display Name", "Note"}, {"Value Type", "string"}},
               Dictionary{{"Action", "color"},
                          {"Display Name", "Paint"},
                          {"Value Type", "array"},
                          {"Value Template", Array{0, 2, 5}},
                          {"Display Values", Array{"None", "Red", "Green"}}},
               Dictionary{{"Action", "itunes"}, {"Display Name", "Add to Music"}, {"Value Type", "itunes"}}}}}};
    return schema;
}

class ActionRowTest : public RowsTest {
protected:
    static void SetUpTestSuite()
    {
        RowsTest::SetUpTestSuite();
        ferloRegisterActionClasses();
    }
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    Value folder() const { return Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(dir_.path()))); }

    QTemporaryDir dir_;
};

TEST_F(ActionRowTest, StoredActionsBuildAgainUnchanged)
{
    auto script = std::make_shared<ComVantorel_FerloShellScript>();
    script->setScriptData("echo \"$1\"\n");
    const Value server(platform::ObjectPtr(ComVantorel_FerloServerData::serverDataWithURL(QUrl("sftp://host.test/up"))));
    const Value app(platform::ObjectPtr(ComVantorel_FerloAppData::defaultAppData()));
    const Value specifier(platform::ObjectPtr(std::make_shared<ComVantorel_FerloAbstractFileSpecifier>(
        ComVantorel_FerloFolder::folderWithPath(dir_.path()), tokens({"name"}).toArray())));
    const struct {
        const char* name;
        Value parameter;
        Dictionary options;
        const Schema* schema;
    } cases[] = {
        {"move", folder(), Dictionary{{"throwAwayDupes", true}, {"replaceExisting", 2}, {"keepFolderStructure", 1}}},
        {"copy", folder(), Dictionary{{"replaceExisting", 1}}},
        {"createalias", folder(), Dictionary()},
        {"sync", folder(), Dictionary()},
        {"upload", server, Dictionary{{"replaceExisting", 2}, {"keepFolderStructure", 3}}},
        {"rename", tokens({"name", "extension"}), Dictionary()},
        {"createfolder", tokens({"extension"}), Dictionary()},
        {"comment", tokens({"finderComment"}), Dictionary()},
        {"color", Value(3), Dictionary()},
        {"addtag", Value(Array{"work", "2026"}), Dictionary()},
        {"removetag", Value(Array{"draft"}), Dictionary()},
        {"keyword", Value(Array{"alpha", "beta gamma"}), Dictionary()},
        {"archive", Value(), Dictionary()},
        {"open", app, Dictionary{{"bringFront", 1}}},
        {"reveal", Value(), Dictionary{{"bringFront", 1}}},
        {"notify", tokens({"name"}), Dictionary{{"soundName", "bell"}, {"makeSticky", 1}}},
        {"notify", tokens({"name"}), Dictionary{{"soundName", "/gone/chime.oga"}}},
        {"retarget", specifier, Dictionary()},
        {"shellscript", Value(platform::ObjectPtr(script)), Dictionary()},
        {"recurse", Value(), Dictionary()},
        {"continue", Value(), Dictionary()},
        {"ignore", Value(), Dictionary()},
        {"comment", Value("typed note"), Dictionary(), &smallActionSchema()},
        {"color", Value(5), Dictionary(), &smallActionSchema()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + Value(c.options).description().toStdString());
        const ComVantorel_FerloActionPtr stored = makeAction(c.name, c.parameter, c.options);
        const Dictionary before = stored->options().deepCopy();
        const Row::Ptr row = Row::controllerForAction(stored, c.schema ? *c.schema : shippedSchema());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->actionName(), c.name);
        const ComVantorel_FerloActionPtr rebuilt = row->action();
        ASSERT_TRUE(rebuilt);
        EXPECT_TRUE(rebuilt->isEqual(*stored)) << rebuilt->actionSignature().toStdString();
        EXPECT_NE(rebuilt, stored);
        EXPECT_TRUE(stored->options().isEqual(before));
    }
}

TEST_F(ActionRowTest, WhatTheRowCannotShowFaithfullyStaysPreserved)
{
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

TEST_F(ActionRowTest, NewRowStartsAtTheFirstKindAndNeedsAValue)
{
    const Row::Ptr row = Row::controllerForAction(nullptr, shippedSchema());
    ASSERT_TRUE(row);
    EXPECT_EQ(row->actionName(), "move");
    EXPECT_EQ(row->valueLabel(), "to folder:");
    EXPECT_FALSE(row->isValid());
    row->valueState().held.insert("move", folder());
    EXPECT_TRUE(row->isValid());

    // Hidden and separator items are never chosen.
    EXPECT_FALSE(row->selectKind(Schema::separatorName));
    const Row::Ptr media = Row::controllerForAction(nullptr, smallActionSchema());
    EXPECT_FALSE(media->selectKind("itunes"));
    EXPECT_EQ(media->actionName(), "comment");
}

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
        Row row(shippedSchema());
        ASSERT_TRUE(row.selectKind("keyword"));
        row.valueState().text = QString::fromUtf8(c.typed);
        EXPECT_TRUE(row.action()->parameter().isEqual(c.stored));
        EXPECT_EQ(row.isValid(), c.valid);
    }
}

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
    EXPECT_TRUE(row->options().isEqual(Dictionary{{"throwAwayDupes", false}, {"replaceExisting", false}}));
    row->options().setValue("keepFolderStructure", 3);
    EXPECT_FALSE(row->action()->options().contains("soundName"));

    ASSERT_TRUE(row->selectKind("move"));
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

TEST_F(ActionRowTest, TheTrashAsDestinationDisablesOptions)
{
    Row row(shippedSchema());
    ASSERT_TRUE(row.selectKind("move"));
    row.valueState().held.insert("move", Value(platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder())));
    EXPECT_FALSE(row.optionsEnabled());
    row.valueState().held.insert("move", folder());
    EXPECT_TRUE(row.optionsEnabled());
}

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
    for (Row* row : {&first, &second, &other})
        row->update({&first, &second}, false);
    for (Row* row : {&first, &second, &other}) {
        EXPECT_FALSE(continueItem(*row).enabled);
        EXPECT_EQ(continueItem(*row).toolTip, "Cannot use this action in conjunction with file moving operations.");
    }
    EXPECT_FALSE(other.selectKind(Row::continueName));

    for (Row* row : {&first, &other})
        row->update({&first}, false);
    EXPECT_TRUE(continueItem(first).enabled);
    EXPECT_FALSE(continueItem(other).enabled);
    EXPECT_TRUE(first.selectKind(Row::continueName));

    other.update({}, true);
    EXPECT_TRUE(continueItem(other).enabled);
    EXPECT_FALSE(other.selectKind(Row::recurseName));
    other.update({}, false);
    EXPECT_TRUE(other.selectKind(Row::recurseName));
    EXPECT_TRUE(other.isValid());
}

TEST_F(ActionRowTest, MovesStopLaterActions)
{
    Row row(shippedSchema());
    row.valueState().held.insert("move", folder());
    EXPECT_TRUE(row.precludesContinuation());
    ASSERT_TRUE(row.selectKind("copy"));
    EXPECT_FALSE(row.precludesContinuation());
}

} // namespace
