/*
 * Builds the stored actions that the action row tests open, each paired with the vocabulary, value
 * page and options panel expected for it. Small helpers turn names and paths into values,
 * makeAction() turns a kind name and a value into an action, and storedActions() combines them
 * into one table. The action classes are registered in the fixture's suite setup, so tests that
 * build actions by name should derive from it. The vocabularies are passed by pointer and shared
 * by the cases.
 */
#pragma once

// Shared pieces of the action row tests: stored actions as the rule model
// holds them, one of each value type and option set of the shipped
// vocabulary (and of a small one for the kinds it lacks).

#include "pane/editor/rows/ActionController.h"
#include "tests/pane/editor/rows/RowsTestSupport.h"

#include "model/actions/Registration.h"
#include "model/actions/ServerData.h"
#include "model/files/DefaultAppData.h"
#include "model/files/Folder.h"
#include "model/files/ParentFolder.h"
#include "model/files/TrashFolder.h"
#include "model/scripts/ShellScript.h"
#include "model/tokens/AbstractFileSpecifier.h"
#include "model/tokens/FilenameFormatToken.h"

#include <QUrl>

#include <vector>

namespace rowstest {

using ActionRow = ComVantorel_FerloActionController;

// Makes an action of the kind registered under the name. An unknown name fails the running test
// and gives null, so callers check the pointer before they use it.
inline ComVantorel_FerloActionPtr makeAction(const QString& name, const Value& parameter = Value(),
                                             const Dictionary& options = Dictionary())
{
    const std::optional<ComVantorel_FerloAction::Kind> kind = ComVantorel_FerloAction::actionClassWithName(name);
    // EXPECT and not ASSERT, because GoogleTest's fatal assertions return without a value and so
    // cannot stand in a function that returns one. The early return below does the stopping.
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

// Wraps one token per name into a list value, in the order given, which is also the order of the
// pattern: {"name", "extension"} puts the name first.
inline Value filenameTokens(const QStringList& names)
{
    Array list;
    for (const QString& name : names)
        list.append(Value(platform::ObjectPtr(ComVantorel_FerloFilenameFormatToken::tokenWithName(name))));
    return Value(list);
}

// Wraps a folder object for the path, as a destination parameter holds it, and not the path text,
// which a row refuses for "move".
inline Value folderAt(const QString& path)
{
    return Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(path)));
}

// Kinds the shipped vocabulary lacks: a text, a fixed list and a media library.
inline const Schema& smallActionSchema()
{
    // Built on the first call and kept until the program ends, so the pointers stored in the test
    // cases stay valid. Template values and display values pair up by position: 0 is "None", 2 is
    // "Red" and 5 is "Green". A value such as 4 has no partner and cannot be shown.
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

// One stored action, the value page its row shows and its options panel.
struct StoredAction {
    // Tells cases apart in failure messages. It differs from the kind name where one kind occurs
    // more than once, as in "move" and "move to Trash".
    QString label;
    ComVantorel_FerloActionPtr action;
    // Not owned: the vocabulary must outlive the case, which holds for the function's static one.
    const Schema* schema;
    QString page;
    ActionRow::OptionsPanel panel;
};

// Every value type and options panel the rows show, the destinations in
// `folderPath`.
inline std::vector<StoredAction> storedActions(const QString& folderPath)
{
    using Panel = ActionRow::OptionsPanel;
    // Objects for the parameters are made first, one for each value type that is more than a text,
    // number or list.
    auto script = std::make_shared<ComVantorel_FerloShellScript>();
    script->setScriptData("echo \"$1\"\n");
    const Value server(
        platform::ObjectPtr(ComVantorel_FerloServerData::serverDataWithURL(QUrl("sftp://host.test/uploads"))));
    const Value app{platform::ObjectPtr(ComVantorel_FerloAppData::defaultAppData())};
    // Joins a folder with a pattern. The helper returns a Value, so toArray() takes the token list
    // out of it again.
    const Value specifier(platform::ObjectPtr(std::make_shared<ComVantorel_FerloAbstractFileSpecifier>(
        ComVantorel_FerloFolder::folderWithPath(folderPath), filenameTokens({"name"}).toArray())));
    const Value folder = folderAt(folderPath);
    const Value trash{platform::ObjectPtr(ComVantorel_FerloFolder::trashFolder())};
    const Value parent{platform::ObjectPtr(ComVantorel_FerloFolder::parentFolder())};
    const Schema* shipped = &shippedSchema();
    // Kinds repeat where the value or the vocabulary changes the outcome. "comment" takes a
    // pattern in the shipped vocabulary but plain text in the small one, and "color" is shown on
    // the Color page in one and as a list in the other. The number 5 fits the small vocabulary
    // because it is among its choices. A sound path such as "/gone/chime.oga" must also survive
    // being opened and built again.
    return {
        {"move", makeAction("move", folder, {{"throwAwayDupes", true}, {"replaceExisting", 2}, {"keepFolderStructure", 1}}),
         shipped, "Folder", Panel::moveCopy},
        {"copy", makeAction("copy", folder, {{"replaceExisting", 1}}), shipped, "Folder", Panel::moveCopy},
        {"createalias", makeAction("createalias", folder), shipped, "Folder", Panel::none},
        {"sync", makeAction("sync", folder), shipped, "Folder", Panel::none},
        {"upload", makeAction("upload", server, {{"replaceExisting", 2}, {"keepFolderStructure", 3}}), shipped,
         "Server", Panel::moveCopy},
        {"rename", makeAction("rename", filenameTokens({"name", "extension"})), shipped, "Pattern", Panel::none},
        {"createfolder", makeAction("createfolder", filenameTokens({"extension"})), shipped, "Pattern", Panel::none},
        {"comment", makeAction("comment", filenameTokens({"finderComment"})), shipped, "Pattern", Panel::none},
        {"color", makeAction("color", 3), shipped, "Color", Panel::none},
        {"addtag", makeAction("addtag", Array{"work", "2026"}), shipped, "Tags", Panel::none},
        {"removetag", makeAction("removetag", Array{"draft"}), shipped, "Tags", Panel::none},
        {"keyword", makeAction("keyword", Array{"alpha", "beta gamma"}), shipped, "Field", Panel::none},
        {"archive", makeAction("archive"), shipped, "Blank", Panel::none},
        {"open", makeAction("open", app, {{"bringFront", 1}}), shipped, "Application", Panel::openFile},
        {"move to Trash", makeAction("move", trash), shipped, "Folder", Panel::moveCopy},
        {"copy to parent", makeAction("copy", parent), shipped, "Folder", Panel::moveCopy},
        {"reveal", makeAction("reveal", Value(), {{"bringFront", 1}}), shipped, "Blank", Panel::openFile},
        {"notify sticky", makeAction("notify", filenameTokens({"name"}), {{"soundName", "bell"}, {"makeSticky", 1}}),
         shipped, "Pattern", Panel::notification},
        {"notify gone sound", makeAction("notify", filenameTokens({"name"}), {{"soundName", "/gone/chime.oga"}}),
         shipped, "Pattern", Panel::notification},
        {"retarget", makeAction("retarget", specifier), shipped, "FileSpecifier", Panel::none},
        {"shellscript", makeAction("shellscript", Value(platform::ObjectPtr(script))), shipped, "Script", Panel::none},
        {"recurse", makeAction("recurse"), shipped, "Blank", Panel::none},
        {"continue", makeAction("continue"), shipped, "Blank", Panel::none},
        {"ignore", makeAction("ignore"), shipped, "Blank", Panel::none},
        {"text", makeAction("comment", "typed note"), &smallActionSchema(), "Field", Panel::none},
        {"list", makeAction("color", 5), &smallActionSchema(), "PopUp", Panel::none},
    };
}

// Base of the action row suites. A derived suite that defines its own SetUpTestSuite() hides this
// one and has to call it.
class ActionRowsTest : public RowsTest {
protected:
    // GoogleTest runs this once before the first test of each suite that uses the fixture, not
    // before each test.
    static void SetUpTestSuite()
    {
        // Called by hand because a static function of the same name hides the base one, and
        // GoogleTest calls only the one it finds on the fixture.
        RowsTest::SetUpTestSuite();
        // Done before any test body runs, since makeAction() looks kinds up by name.
        ferloRegisterActionClasses();
    }
};

} // namespace rowstest
