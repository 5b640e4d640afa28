// The script page of a JavaScript row with its attribute list: a stored
// script's declarations show in the list and come back unchanged, a change
// of the lists is an edit that the row reads back, a script file opens the
// list from "Options" below the button, and the embedded editor's attribute
// button opens it beside that button. The list's tokens go through the
// sheet's notifier as the picker context gives it.

#include "ScriptPopUpTestSupport.h"
#include "TokenListTestSupport.h"

#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"
#include "pane/editor/scripts/ScriptValuePage.h"

#include "model/scripts/CompiledOSAScript.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/Popover.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace tokenlisttest;
using Page = ComVantorel_FerloScriptValuePage;
using Script = ComVantorel_FerloOSAScript;
using Compiled = ComVantorel_FerloCompiledOSAScript;
using platform::Array;
using platform::Value;

namespace {

const QString javaScript = QStringLiteral("javascript");

// Each call gives a script of its own, so a test can set attributes on one and leave another
// without any.
std::shared_ptr<Script> embeddedCondition()
{
    return Script::scriptWithText(QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\n"
                                                 "return true;\n}"),
                                  Compiled::javaScriptLanguageName());
}

// A page in a shown window, with a context standing for the sheet: its own
// notifier, a record of the tokens announced as added (what the sheet
// registers), and the tokens rows before define.
struct PageFixture {
    // The context receives pointers to this fixture's schema and notifier and must be filled
    // before the page gets it. The lambdas capture `this`, so a fixture has to stay where it was
    // built.
    PageFixture()
    {
        window.resize(600, 300);
        page = new Page(&window);
        context.schema = &schema;
        context.tokenNotifier = &notifier;
        // The member is read when the page asks, not copied here, so a test may fill `before`
        // after construction, as long as it does so before the menu is built.
        context.customTokensBefore = [this](const QWidget*) { return before; };
        QObject::connect(&notifier, &Notifier::tokensAdded, &notifier,
                         [this](const Notifier::TokenList& tokens) { registered.append(tokens); });
        page->setPickerContext(context);
        // The constructor does not pass this setting on; a test that opens the list gives it to
        // the list itself.
        still.setReduced(true);
        window.show();
    }

    // Members are destroyed in reverse order. Schema, notifier and motion setting stand before the
    // window, so they outlive it and the page inside it, which use them through plain pointers.
    ComVantorel_FerloRuleSchema schema = smallSchema();
    Notifier notifier;
    platform::ui::MotionSetting still;
    QWidget window;
    Page* page = nullptr;
    ComVantorel_FerloPickerContext context;
    QList<platform::ObjectPtr> before;
    QList<platform::ObjectPtr> registered;
};

} // namespace

TEST(ScriptValuePageAttributes, AStoredScriptsDeclarationsShowAndComeBackUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Match.js"));
    ASSERT_TRUE(scriptpopuptest::writeFile(path, "function ferloMatchFile(theFile, inputAttributes) { return true; }"));

    // An output attribute is declared as a token object, while the inputs below are declared by
    // their key strings. The list must return both forms as they came.
    auto number = customToken(QStringLiteral("number"));
    auto withBoth = embeddedCondition();
    withBoth->setInputAttributes(Array{Value(QStringLiteral("name")), Value(QStringLiteral("kind"))});
    withBoth->setOutputAttributes(Array{Value(platform::ObjectPtr(number))});
    auto withoutAny = embeddedCondition();
    auto onFile = Script::scriptWithPath(path, nullptr);
    ASSERT_TRUE(onFile);
    onFile->setInputAttributes(Array{Value(QStringLiteral("finderComment"))});

    struct Case {
        const char* what;
        std::shared_ptr<Script> stored;
        QStringList inputs;
        QStringList outputs;
    };
    for (const Case& c : {Case{"embedded with both", withBoth, {"name", "kind"}, {"number"}},
                          Case{"embedded declaring none", withoutAny, {}, {}},
                          Case{"a file with an input", onFile, {"finderComment"}, {}}}) {
        SCOPED_TRACE(c.what);
        // A fresh page for each case, so that no list left over from the case before can make the
        // next one pass.
        PageFixture fixture;
        const Value stored(platform::ObjectPtr(c.stored));
        fixture.page->showScript(javaScript, true, stored);
        ASSERT_TRUE(fixture.page->tokenList());
        EXPECT_EQ(inputKeys(*fixture.page->tokenList()), c.inputs);
        EXPECT_EQ(outputNames(*fixture.page->tokenList()), c.outputs);
        // Compared before the embedded view is asked for, because the answer must not depend on
        // the editor having been made.
        EXPECT_TRUE(fixture.page->scriptValue().isEqual(stored));
        // Read back after the editor was made too.
        fixture.page->osaPopUp()->embeddedView();
        EXPECT_TRUE(fixture.page->scriptValue().isEqual(stored));
    }
}

TEST(ScriptValuePageAttributes, AnAddedOutputTokenIsAnEditTheRowReadsBackAndTheSheetRegisters)
{
    PageFixture fixture;
    fixture.page->showScript(javaScript, true, Value(platform::ObjectPtr(embeddedCondition())));
    int edits = 0;
    QObject::connect(fixture.page, &Page::edited, [&] { ++edits; });
    // An addition must be announced as an addition only. Deletions and changes are counted
    // together here, and the sum has to stay zero.
    int otherNotices = 0;
    QObject::connect(&fixture.notifier, &Notifier::tokensDeleted, [&] { ++otherNotices; });
    QObject::connect(&fixture.notifier, &Notifier::tokenModified, [&] { ++otherNotices; });

    fixture.page->tokenList()->addOutputToken(MatchToken::customText);

    // The number of signals is left open: one change may be reported more than once, but it must
    // be reported.
    EXPECT_GE(edits, 1);
    const auto script = fixture.page->scriptValue().as<Script>();
    ASSERT_TRUE(script);
    ASSERT_EQ(script->outputAttributes().count(), 1);
    const platform::ObjectPtr token = script->outputAttributes().at(0).toObject();
    // Shared pointers compare by address, so the token announced to the sheet must be the very
    // object the script stores, not an equal copy. A later rename in one place would otherwise
    // miss the other.
    EXPECT_EQ(fixture.registered, QList<platform::ObjectPtr>{token});
    EXPECT_EQ(otherNotices, 0);
}

TEST(ScriptValuePageAttributes, TheListOffersTheTokensOfTheRowsBefore)
{
    PageFixture fixture;
    const auto client = customToken(QStringLiteral("client"));
    // Set before showScript, so the token is there whenever the page first asks for it.
    fixture.before = {client};
    // No script is stored here, and the page must still have a list whose menu can be read.
    fixture.page->showScript(javaScript, false, Value());
    const QStringList shape = fixture.page->tokenList()->attributeMenu(-1).menu().shape();
    EXPECT_TRUE(shape.contains(client->displayValue())) << shape.join(QLatin1Char('|')).toStdString();
}

TEST(ScriptValuePageAttributes, AFileOpensTheListFromOptionsAndTheEditorFromItsAttributeButton)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Match.js"));
    ASSERT_TRUE(scriptpopuptest::writeFile(path, "function ferloProcessFile(theFile, inputAttributes) { }"));

    PageFixture fixture;
    fixture.page->showScript(javaScript, false, Value(platform::ObjectPtr(Script::scriptWithPath(path, nullptr))));
    // Set before the click, since the open state is read directly after it.
    fixture.page->tokenList()->setMotionSetting(&fixture.still);
    // One button serves both kinds of script, so the pointer is kept: it reads "Options" for a
    // file and "Edit script" for an embedded script.
    QToolButton* options = fixture.page->editButton();
    EXPECT_TRUE(options->isVisibleTo(fixture.page));
    EXPECT_EQ(options->text(), QStringLiteral("Options"));
    options->click();
    ASSERT_TRUE(fixture.page->tokenList()->isOpen());
    EXPECT_TRUE(fixture.page->tokenList()->isVertical());
    // While the list is open the button is off, so a second click cannot open it again.
    EXPECT_FALSE(options->isEnabled());
    EXPECT_FALSE(fixture.page->editorPopover());
    fixture.page->tokenList()->close();
    // Pending events run first, because the button need not be enabled again by the time close()
    // returns.
    QCoreApplication::processEvents();
    EXPECT_TRUE(options->isEnabled());

    // The same page now changes from a file to an embedded script, so the button's text and what
    // it opens must both follow.
    fixture.page->showScript(javaScript, false, Value(platform::ObjectPtr(embeddedCondition())));
    EXPECT_EQ(options->text(), QStringLiteral("Edit script"));
    options->click();
    ASSERT_TRUE(fixture.page->editorPopover());
    QToolButton* attributes = fixture.page->osaPopUp()->editor()->optionsButton();
    EXPECT_TRUE(attributes->isVisibleTo(fixture.page->osaPopUp()->editor()));
    attributes->click();
    ASSERT_TRUE(fixture.page->tokenList()->isOpen());
    // The layout depends on where the list was opened: vertical below the page's button for a
    // file, not vertical beside the editor's attribute button.
    EXPECT_FALSE(fixture.page->tokenList()->isVertical());
    // Gives the editor's popover the chance to close in answer to the second one before the test
    // checks that it did not.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fixture.page->editorPopover()->isOpen()) << "the editor stays open under its list";
    fixture.page->tokenList()->close();
}
