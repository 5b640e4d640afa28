/*
 * Drives the script pop-up controller on its own, without a condition row around it. Each test
 * starts from a controller set up for a JavaScript condition, changes it through a stored value,
 * the editor, the menu or a faked file panel, and mostly checks what scriptValue() then gives back
 * to the row. The editor has to be created with embeddedView() before editor() is used. Together
 * the tests hold the controller to three rules: an untouched script comes back equal, an edit
 * lands in a new object, and text that does not compile gives a null value.
 */
#include "ScriptPopUpTestSupport.h"

#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"

#include "model/scripts/CompiledOSAScript.h"
#include "tests/pemmet/LogCapture.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using namespace scriptpopuptest;
using Controller = ComVantorel_FerloOSAScriptPopUpController;
using Script = ComVantorel_FerloOSAScript;
using Compiled = ComVantorel_FerloCompiledOSAScript;
using platform::Value;

namespace {

// Handler name, language and condition flag are set before the value, so that the null value
// passed last is met by a fully set-up controller. Null stands for a new condition, for which the
// controller supplies a default embedded script.
std::unique_ptr<Controller> javaScriptCondition()
{
    auto controller = std::make_unique<Controller>();
    controller->setHandlerName(QStringLiteral("ferloMatchFile"));
    controller->setLanguageName(Compiled::javaScriptLanguageName());
    controller->setIsCriteria(true);
    controller->setAttached(true);
    controller->setObjectValue(Value());
    return controller;
}

// A null value or one that is no script gives an empty string, so a comparison with the expected
// source fails instead of dereferencing null.
QString sourceOf(const Value& value)
{
    const auto script = value.as<Script>();
    return script ? script->scriptText() : QString();
}

Value embedded(const QString& source)
{
    return Value(platform::ObjectPtr(Script::scriptWithText(source, Compiled::javaScriptLanguageName())));
}

} // namespace

TEST(OSAScriptPopUpController, ANewConditionSelectsTheEmbeddedScriptAndShowsItsBody)
{
    const auto controller = javaScriptCondition();
    EXPECT_EQ(controller->menu().shape(), (QStringList{"embedded script", "-", chooserTitle()}));
    EXPECT_FALSE(controller->isNoneItemShown());
    EXPECT_TRUE(controller->isEmbeddedScript());
    // The full source keeps the function line and closing brace around the body, with carriage
    // returns between lines. The editor shows only what lies between them, here "return true".
    EXPECT_EQ(sourceOf(controller->scriptValue()),
              QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\rreturn true\r}"));
    controller->embeddedView();
    EXPECT_EQ(controller->editor()->body(), QStringLiteral("return true"));
    EXPECT_TRUE(controller->editor()->instructionField()->text().contains(QStringLiteral("<b>true</b>")));
    EXPECT_EQ(controller->noneItemTitle(), QStringLiteral("No JavaScript selected"));
    // No attribute list yet: no button that would open none.
    EXPECT_FALSE(controller->editor()->optionsButton()->isVisibleTo(controller->editor()));
}

// Checks both directions: the stored source loses its wrapper and leading tab on the way into the
// editor, and new text is wrapped again on the way out, without a tab.
TEST(OSAScriptPopUpController, TheEditorsTextIsCompiledIntoACopyForTheRow)
{
    const auto controller = javaScriptCondition();
    const Value stored = embedded(QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\r\treturn "
                                                 "theFile.endsWith(\".pdf\");\r}"));
    // Taken before the edit, so that the comparison at the end would reveal a change made in place
    // to the stored script.
    const QByteArray storedData = stored.as<Script>()->scriptData();
    controller->setObjectValue(stored);
    controller->embeddedView();
    EXPECT_EQ(controller->editor()->body(), QStringLiteral("return theFile.endsWith(\".pdf\");"));
    // Unchanged, the row gets back what it stored.
    EXPECT_TRUE(controller->scriptValue().isEqual(stored));

    controller->editor()->scriptView()->setPlainText(QStringLiteral("return false;"));
    const Value edited = controller->scriptValue();
    EXPECT_EQ(sourceOf(edited), QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\rreturn "
                                                "false;\r}"));
    // The rule's own object never changes under it.
    EXPECT_EQ(stored.as<Script>()->scriptData(), storedData);
    // Compares object identity, not content: the edited script must be a different object from the
    // one the controller was given.
    EXPECT_NE(edited.toObject(), controller->objectValue().toObject());
}

// The row is invalid while its text does not compile, and says why, instead
// of keeping compiled data the user no longer sees.
TEST(OSAScriptPopUpController, TextThatDoesNotCompileGivesNoValueAndShowsTheError)
{
    const auto controller = javaScriptCondition();
    controller->embeddedView();
    controller->editor()->scriptView()->setPlainText(QStringLiteral("return 1 +;"));
    EXPECT_TRUE(controller->scriptValue().isNull());
    EXPECT_FALSE(controller->editor()->statusField()->text().isEmpty());
    // A screen reader reads the error as shown.
    EXPECT_GE(ferlotest::expectLabelsReadAsShown(controller->editor()), 1);
    // Typing does not move the cursor to the error.
    EXPECT_FALSE(controller->editor()->scriptView()->textCursor().hasSelection());
    // Valid text must bring the value back and clear the old message, without a call to compile().
    controller->editor()->scriptView()->setPlainText(QStringLiteral("return 1;"));
    EXPECT_FALSE(controller->scriptValue().isNull());
    EXPECT_TRUE(controller->editor()->statusField()->text().isEmpty());
}

// Compile errors are found in the wrapped source but selected in the body, so positions must be
// shifted by the hidden first line. Each case gives the range of body positions the selection has
// to stay within.
TEST(OSAScriptPopUpController, CompileSelectsTheFaultyPartOfTheBodyNeverTheHiddenLines)
{
    struct Case {
        const char* name;
        QString handler;
        QString body;
        qsizetype start;
        qsizetype end;
    };
    // A line break counts as one position. "return 1 +;" has 11 characters, so as the first line
    // it spans 0 to 11; after "var a = 2;" and its break, also 11 positions, it spans 11 to 22.
    // The hyphen in the last handler name breaks the hidden function line, so nothing in the body
    // may be selected and the range is empty.
    const QList<Case> cases{
        {"first body line", QStringLiteral("ferloMatchFile"), QStringLiteral("return 1 +;\nvar a = 2;"), 0, 11},
        {"second body line", QStringLiteral("ferloMatchFile"), QStringLiteral("var a = 2;\nreturn 1 +;"), 11, 22},
        {"the hidden first line", QStringLiteral("ferlo-MatchFile"), QStringLiteral("return true;"), 0, 0},
    };
    for (const Case& c : cases) {
        const auto controller = javaScriptCondition();
        controller->setHandlerName(c.handler);
        controller->embeddedView();
        controller->editor()->scriptView()->setPlainText(c.body);
        EXPECT_FALSE(controller->compile()) << c.name;
        const QTextCursor cursor = controller->editor()->scriptView()->textCursor();
        EXPECT_GE(cursor.selectionStart(), c.start) << c.name;
        EXPECT_LE(cursor.selectionEnd(), c.end) << c.name;
        // An empty range such as 0 to 0 demands no selection; with the two checks above, the
        // cursor must then sit at position 0.
        EXPECT_EQ(cursor.hasSelection(), c.end > c.start) << c.name;
    }
}

TEST(OSAScriptPopUpController, OtherTakesOnlyValidScriptsInItsLanguage)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("Match.js"));
    const QString broken = dir.filePath(QStringLiteral("Broken.js"));
    const QString apple = dir.filePath(QStringLiteral("Apple.scpt"));
    ASSERT_TRUE(writeFile(good, "function ferloMatchFile(theFile, inputAttributes) { return true; }"));
    ASSERT_TRUE(writeFile(broken, "function ferloMatchFile( {"));
    // The explicit length of 19 keeps the two zero bytes at the end; without it the array would
    // stop at the first of them.
    ASSERT_TRUE(writeFile(apple, QByteArray("FasdUAS 1.101.10\x0e\x00\x00", 19)));

    struct Case {
        QString path;
        QString logged;
    };
    for (const Case& c : QList<Case>{{apple, QStringLiteral("Script is written in the wrong language")},
                                      {broken, QStringLiteral("Script is not valid")}}) {
        const auto controller = javaScriptCondition();
        // Answers in place of the file dialog, so choosing the last menu item returns at once with
        // this case's path.
        controller->setPanelRunner([&c](QWidget*, const ComVantorel_FerloOpenPanel::Request&) {
            return std::optional<ComVantorel_FerloOpenPanel::Answer>({c.path, 0});
        });
        PemmetLogCapture log(false);
        choose(*controller, chooserTitle());
        EXPECT_TRUE(log.text().contains(c.logged)) << c.path.toStdString();
        // A refused file must leave the earlier choice standing, not an empty pop-up.
        EXPECT_TRUE(controller->isEmbeddedScript()) << c.path.toStdString();
    }

    const auto controller = javaScriptCondition();
    controller->setPanelRunner([&good](QWidget*, const ComVantorel_FerloOpenPanel::Request& request) {
        EXPECT_FALSE(request.chooseDirectories);
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({good, 0});
    });
    bool dismissed = false;
    // Connected before the choice, because the signal is expected while the file is being taken.
    QObject::connect(controller.get(), &Controller::optionsDismissed, [&dismissed] { dismissed = true; });
    choose(*controller, chooserTitle());
    EXPECT_TRUE(dismissed);
    const auto chosen = controller->scriptValue().as<Script>();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->path(), good);
    EXPECT_EQ(controller->menu().shape(), (QStringList{"embedded script", "-", "Match.js", "-", chooserTitle()}));
}

// Runs four combinations, a file script and an embedded one, each with and without an editor,
// since passing through the editor's text must not alter the value.
TEST(OSAScriptPopUpController, StoredScriptsComeBackUnchanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Match.js"));
    ASSERT_TRUE(writeFile(path, "function ferloMatchFile(theFile, inputAttributes) { return true; }"));
    auto file = Script::scriptWithPath(path, nullptr);
    file->setInputAttributes(platform::Array{Value(QStringLiteral("name"))});
    auto inside = Script::scriptWithText(QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\rreturn "
                                                        "inputAttributes[0] == \"a\";\r}"),
                                         Compiled::javaScriptLanguageName());
    inside->setInputAttributes(platform::Array{Value(QStringLiteral("kind"))});
    for (const Value& stored : {Value(platform::ObjectPtr(file)), Value(platform::ObjectPtr(inside))}) {
        for (const bool withEditor : {false, true}) {
            const auto controller = javaScriptCondition();
            // Here the editor exists before the value arrives, the reverse of the order in the
            // tests above, so a later setObjectValue() has to cope with an open editor.
            if (withEditor)
                controller->embeddedView();
            controller->setObjectValue(stored);
            EXPECT_TRUE(controller->scriptValue().isEqual(stored)) << stored.description().toStdString();
        }
    }
}

TEST(OSAScriptPopUpController, ChoosingTheEmbeddedScriptOpensTheOptionsOnALaterTurn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Match.js"));
    ASSERT_TRUE(writeFile(path, "function ferloMatchFile(theFile, inputAttributes) { return true; }"));
    const auto controller = javaScriptCondition();
    // Starting from a file makes the choice of the embedded script a real change.
    controller->setObjectValue(Value(platform::ObjectPtr(Script::scriptWithPath(path, nullptr))));
    int requests = 0;
    QObject::connect(controller.get(), &Controller::optionsRequested, [&requests] { ++requests; });
    choose(*controller, QStringLiteral("embedded script"));
    // Still zero right after the choice: the request must not be emitted from inside the menu's
    // handling, only once the event loop runs again.
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(ferlotest::processEventsUntil([&requests] { return requests == 1; }));
}
