// The two script editors in their popovers, each showing an error (a
// JavaScript body that does not compile after "Compile", a shell whose
// interpreter cannot be found), and the JavaScript editor with its
// attribute list open beside it, drawn under Xvfb light and dark at scale 1
// and 2 (build/<preset>/screens/editor-scripts/), and walked with Tab.

#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/editor/scripts/ShellScriptEditor.h"
#include "pane/editor/scripts/ShellScriptPopUpController.h"
#include "pane/editor/scripts/TokenListController.h"

#include "model/rules/RuleSchema.h"
#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/MatchToken.h"

#include "platform/ui/Popover.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// Set in the copy of this program that draws on the X server.
constexpr const char* childVariable = "FERLO_SCRIPTS_CHILD";

// A window with one script row's value page, its editor open with an error.
class ScriptEditorWindow : public QWidget {
public:
    // The two kinds start differently: the shell page gets a stored script, while the JavaScript
    // page gets a null value and has its faulty text typed later, in openEditor().
    explicit ScriptEditorWindow(bool shell)
    {
        resize(760, 520);
        auto* layout = new QVBoxLayout(this);
        page = new ComVantorel_FerloScriptValuePage(this);
        layout->addWidget(page);
        layout->addStretch(1);
        if (shell) {
            // The error in the picture comes from the interpreter path, not the script's text, so
            // it relies on no fish being installed at this place.
            const auto script = std::make_shared<ComVantorel_FerloShellScript>(
                QStringLiteral("/usr/local/bin/fish"),
                QByteArray("## Files invoices by customer\nset name (basename $argv[1]) # the file's name\n"
                           "if string match -q 'Invoice*' $name\n    exit 0\nend\nexit 1\n"));
            page->showScript(QStringLiteral("shellscript"), true, platform::Value(platform::ObjectPtr(script)));
        } else {
            page->showScript(QStringLiteral("javascript"), true, platform::Value());
        }
    }
    // Call it once the window is shown. The shell editor needs nothing more than opening, as its
    // stored interpreter already causes the error; the JavaScript editor is given a broken body
    // and compiled.
    void openEditor(bool shell)
    {
        page->editScript();
        if (shell)
            return;
        auto* editor = static_cast<ComVantorel_FerloOSAScriptEditor*>(page->osaPopUp()->embeddedView());
        // The last line leaves the call's parenthesis open and "&&" without a right-hand side, so
        // it cannot compile.
        editor->scriptView()->setPlainText(
            QStringLiteral("// Invoices from a customer\nvar name = theFile.split(\"/\").pop();\n"
                           "return name.startsWith(\"Invoice\" &&;"));
        // Typing alone does not select the faulty part; compiling does, as the button would. The
        // result is not checked here.
        page->osaPopUp()->compile();
    }
    ComVantorel_FerloScriptValuePage* page = nullptr;
};

// A JavaScript condition that reads the name and kind and gives back a number.
class ScriptAttributesWindow : public QWidget {
public:
    ScriptAttributesWindow()
    {
        resize(1100, 560);
        auto* layout = new QVBoxLayout(this);
        page = new ComVantorel_FerloScriptValuePage(this);
        ComVantorel_FerloPickerContext context;
        // The context keeps the address of the schema member, which is ready although declared
        // further down, because members are initialised before the constructor's body runs.
        context.schema = &schema;
        page->setPickerContext(context);
        layout->addWidget(page);
        layout->addStretch(1);
        // The script relies on the lists set below: inputAttributes[0] is the name because "name"
        // comes first, and the single returned value belongs to the single output token. A name
        // such as "IMG 0042.pdf" would give "0042".
        const auto script = ComVantorel_FerloOSAScript::scriptWithText(
            QStringLiteral("function ferloMatchFile(theFile, inputAttributes) {\n"
                           "var found = /(\\d+)/.exec(inputAttributes[0]);\n"
                           "return found ? {ferloPassesScript: true, ferloOutputAttributes: [found[1]]} : false;\n}"),
            ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
        script->setInputAttributes(platform::Array{QStringLiteral("name"), QStringLiteral("kind")});
        script->setOutputAttributes(platform::Array{platform::Value(platform::ObjectPtr(
            ComVantorel_FerloMatchToken::initCustomTokenWithName(QStringLiteral("number"),
                                                                ComVantorel_FerloMatchToken::customText)))});
        page->showScript(QStringLiteral("javascript"), true, platform::Value(platform::ObjectPtr(script)));
    }
    // editScript() comes first because the editor's options button is used directly afterwards,
    // without a check for null.
    void openAttributes()
    {
        page->editScript();
        page->osaPopUp()->editor()->optionsButton()->click();
    }
    const ComVantorel_FerloRuleSchema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
    ComVantorel_FerloScriptValuePage* page = nullptr;
};

const QString area = QStringLiteral("editor-scripts");

// writeShot() compares against these names, so a rename has to be made in both places. A name it
// does not recognise is drawn as the JavaScript error.
QStringList shots()
{
    return {QStringLiteral("javascript-editor-error"), QStringLiteral("shell-editor-error"),
            QStringLiteral("javascript-editor-attributes")};
}

QStringList screenPaths(const QString& scale)
{
    return ferlotest::screenshotPaths(area, shots(), scale);
}

// The attribute shot has its own window and returns early; the two error shots share one window
// class and differ only in the shell flag.
void writeShot(const QString& shot, const QString& path)
{
    if (shot == QLatin1String("javascript-editor-attributes")) {
        ScriptAttributesWindow window;
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.openAttributes();
        QTest::qWait(platform::ui::Popover::fadeInMs * 2);
        // Without this check, a list that failed to open would still produce a picture, only
        // without its subject.
        ASSERT_TRUE(window.page->tokenList()->isOpen());
        ASSERT_TRUE(ferlotest::grabWindowToFile(&window, path));
        return;
    }
    const bool shell = shot == QLatin1String("shell-editor-error");
    ScriptEditorWindow window(shell);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.openEditor(shell);
    // Past the popover's fade.
    QTest::qWait(platform::ui::Popover::fadeInMs * 2);
    ASSERT_TRUE(ferlotest::grabWindowToFile(&window, path));
}

TEST(ScriptEditorScreensTest, WritesBothEditorsWithAnErrorLightAndDarkAtScaleOneAndTwoUnderXvfb)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return ferlotest::writeShotsInEveryTheme(area, shots(), writeShot);
    // The pattern matches this suite alone, so the drawing copies leave out the accessibility test
    // below.
    if (!ferlotest::expectScreenshotsAtEachScale(childVariable, QStringLiteral("ScriptEditorScreensTest.*"),
                                                   screenPaths, 600))
        GTEST_SKIP() << "xvfb-run is not installed";
}

// Every control of the editors is named and reached with Tab inside its popover.
TEST(ScriptEditorAccessibilityTest, EveryControlIsNamedAndReachedWithTab)
{
    for (const bool shell : {false, true}) {
        ScriptEditorWindow window(shell);
        window.show();
        window.activateWindow();
        // Keyboard focus moves only in an active window, so the walk cannot start before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.openEditor(shell);
        QWidget* popover = window.page->editorPopover();
        ASSERT_TRUE(popover && popover->isVisible());
        const QSet<QWidget*> stops = ferlotest::visibleTabStops(popover);
        // Guards the dereference of begin() below and makes sure there is something to walk
        // between.
        ASSERT_GE(stops.size(), 2);
        // The set has no order, so the walk starts at an arbitrary stop. Two steps more than the
        // number of stops take it past a full round: with 5 stops it makes 7 steps.
        ferlotest::expectNamedAndReached(stops, ferlotest::tabWalk(*stops.begin(), int(stops.size()) + 2));
    }
}

} // namespace
