// Script conditions and actions: their rows show the script pop-up of the
// value type, stored scripts come back equal through it, a new row holds the
// embedded script its pop-up shows, and what is typed in the editor reaches
// the row (a JavaScript text that does not compile makes the row invalid).

#include "tests/pane/editor/rowviews/ActionRowGallery.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/editor/scripts/ShellScriptEditor.h"
#include "pane/editor/scripts/ShellScriptPopUpController.h"

#include "model/scripts/CompiledOSAScript.h"
#include "model/scripts/OSAScript.h"
#include "pemmet/FileAlias.h"
#include "platform/ui/Popover.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QToolButton>

using namespace rowviewstest;
using OSAScript = ComVantorel_FerloOSAScript;
using ShellScript = ComVantorel_FerloShellScript;

namespace {

// Attribute and operator keys go in pairs, one for JavaScript and one for shell scripts. The
// attribute decides which kind of script pop-up the row shows.
const QString javaScriptAttribute = QStringLiteral("javaScript");
const QString shellAttribute = QStringLiteral("shellScript");
const QString javaScriptOperator = QStringLiteral("javascript passes");
const QString shellOperator = QStringLiteral("shell script passes");

// Takes pointers to the different script and alias types, which convert to the common object
// pointer at the call, so the tables below can hold them side by side as values.
Value object(const platform::ObjectPtr& held)
{
    return Value(held);
}

// Puts the body into the function frame that a whole script has, with carriage returns as line
// ends. The editor's view holds the body alone, so scripts expected from the row are built here
// with the same frame. The handler is ferloMatchFile for conditions and ferloProcessFile for
// actions. Both arguments are filled in by one call, so a "%1" inside the body would stay as it
// is.
Value javaScript(const QString& handler, const QString& body)
{
    return object(OSAScript::scriptWithText(
        QStringLiteral("function %1(theFile, inputAttributes) {\r%2\r}").arg(handler, body),
        ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName()));
}

// Succeeds when the file was opened, the whole text was written and the owner's permissions were
// set, and stops at the first step that fails. The file is closed, and its buffer written out,
// when the object goes out of scope on return.
bool writeExecutable(const QString& path, const QByteArray& text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size()
        && file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Gives each test its own folder with one working script of each language, since the fixture is
// built anew for every test. The file names matter: the pop-ups are expected to show "Match.js"
// and "match.sh".
class ScriptRowTest : public ActionRowsTest {
protected:
    void SetUp() override
    {
        // A fatal failure in here keeps the test body from running, so the tests can rely on both
        // files being there.
        ASSERT_TRUE(dir_.isValid());
        jsFile_ = dir_.filePath(QStringLiteral("Match.js"));
        shellFile_ = dir_.filePath(QStringLiteral("match.sh"));
        ASSERT_TRUE(writeExecutable(jsFile_, "function ferloMatchFile(theFile, inputAttributes) { return true; }"));
        ASSERT_TRUE(writeExecutable(shellFile_, "#!/bin/sh\nexit 0\n"));
    }
    QTemporaryDir dir_;
    QString jsFile_;
    QString shellFile_;
};

TEST_F(ScriptRowTest, StoredScriptConditionsShowTheirPopUpAndComeBackEqual)
{
    // A shell other than /bin/sh, so a row that put in a default shell would not give back the
    // stored condition.
    auto embeddedShell = std::make_shared<ShellScript>(QStringLiteral("/usr/bin/perl"), QByteArray("exit 0;\n"));
    auto jsWithInputs = OSAScript::scriptWithPath(jsFile_, nullptr);
    // Gives the file script an input attribute to carry through the row, next to its path.
    jsWithInputs->setInputAttributes(Array{Value(QStringLiteral("name"))});
    // The last column is the pop-up's text: the file's name for a script file, a fixed title for
    // an embedded one. A shell script file is stored once as an alias and once as a bare path
    // string. Both show "match.sh", and each must come back equal to the form it was stored in.
    const struct {
        const char* name;
        QString attribute;
        QString operatorKey;
        Value value;
        QString shown;
    } cases[] = {
        {"embedded JavaScript", javaScriptAttribute, javaScriptOperator,
         javaScript(QStringLiteral("ferloMatchFile"), QStringLiteral("\treturn theFile.endsWith(\".pdf\");")),
         QStringLiteral("embedded script")},
        {"JavaScript file", javaScriptAttribute, javaScriptOperator, object(jsWithInputs), QStringLiteral("Match.js")},
        {"embedded shell script", shellAttribute, shellOperator, object(embeddedShell),
         QStringLiteral("embedded script")},
        {"shell script file", shellAttribute, shellOperator,
         object(ComVantorel_PemmetFileAlias::fileAliasWithPath(shellFile_)), QStringLiteral("match.sh")},
        {"shell script path of an older rule", shellAttribute, shellOperator, Value(shellFile_),
         QStringLiteral("match.sh")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PredicatePtr stored = leaf(c.attribute, c.operatorKey, c.value);
        const OpenRow open = openRow(stored);
        ASSERT_TRUE(open.content);
        Area& area = open.area();
        EXPECT_EQ(area.pageName(), "Script");
        ASSERT_TRUE(area.scriptPage() && area.scriptPage()->popUp());
        EXPECT_EQ(area.scriptPage()->popUp()->currentText(), c.shown);
        EXPECT_TRUE(sameCondition(open.criteria(), stored));
        // The editor, once shown, changes nothing by itself.
        if (area.scriptPage()->editButton()->isVisibleTo(&area)) {
            // The row is never shown here, so the condition above asks isVisibleTo(), which tells
            // whether the button would appear with its area. isVisible() would be false. The page
            // has one of the two pop-ups, depending on the language, hence the checks for null.
            // Calling embeddedView() is enough to have the editor made.
            if (area.scriptPage()->osaPopUp())
                area.scriptPage()->osaPopUp()->embeddedView();
            if (area.scriptPage()->shellPopUp())
                area.scriptPage()->shellPopUp()->embeddedView();
            EXPECT_TRUE(sameCondition(open.criteria(), stored));
        }
    }
}

TEST_F(ScriptRowTest, ANewJavaScriptConditionHoldsTheEmbeddedScriptAndFollowsTheEditor)
{
    const PredicatePtr start = leaf(QStringLiteral("name"), QStringLiteral("string contains"), "a");
    const OpenRow open = openRow(start);
    // Just the attribute is changed. The operator and the script expected below must be filled in
    // by the row.
    ASSERT_TRUE(choose(*open.simple().attributePopUp(), javaScriptAttribute));
    Area& area = open.area();
    EXPECT_EQ(area.pageName(), "Script");
    EXPECT_TRUE(sameCondition(open.criteria(), leaf(javaScriptAttribute, javaScriptOperator,
                                                    javaScript(QStringLiteral("ferloMatchFile"),
                                                               QStringLiteral("return true")))));
    // embeddedView() returns a more general type. The cast holds because this is the JavaScript
    // pop-up, and the shell pop-up's view is of another class.
    auto* editor = static_cast<ComVantorel_FerloOSAScriptEditor*>(area.scriptPage()->osaPopUp()->embeddedView());
    // Made after the switch to JavaScript, so the signals of that change are not counted.
    QSignalSpy changed(open.content.get(), &Content::changed);
    editor->scriptView()->setPlainText(QStringLiteral("return theFile.indexOf(\"Invoice\") >= 0;"));
    // One new text may be announced more than once, so the exact number is left open.
    EXPECT_GE(changed.count(), 1);
    EXPECT_TRUE(sameCondition(open.criteria(),
                              leaf(javaScriptAttribute, javaScriptOperator,
                                   javaScript(QStringLiteral("ferloMatchFile"),
                                              QStringLiteral("return theFile.indexOf(\"Invoice\") >= 0;")))));
    // Text that does not compile is no condition, and the editor says why.
    editor->scriptView()->setPlainText(QStringLiteral("return theFile.indexOf(;"));
    // The call's argument list is broken off by a semicolon, which is a syntax error. criteria()
    // of the open row would give null in this state.
    EXPECT_FALSE(open.row->isValid());
    EXPECT_FALSE(editor->statusField()->text().isEmpty());
}

// Covers both languages, each embedded and as a file. Opening a row must not change the action it
// builds, whatever form the script was stored in.
TEST_F(ScriptRowTest, StoredScriptActionsShowTheirPopUpAndBuildAgainUnchanged)
{
    const auto shellAction = makeAction(QStringLiteral("shellscript"),
                                        object(std::make_shared<ShellScript>(QStringLiteral("/bin/sh"),
                                                                             QByteArray("mv \"$1\" \"$1.done\"\n"))));
    const auto jsAction = makeAction(QStringLiteral("javascript"),
                                     javaScript(QStringLiteral("ferloProcessFile"), QStringLiteral("return {};")));
    const auto jsFileAction = makeAction(QStringLiteral("javascript"), object(OSAScript::scriptWithPath(jsFile_, nullptr)));
    const auto shellFileAction = makeAction(QStringLiteral("shellscript"),
                                            object(ComVantorel_PemmetFileAlias::fileAliasWithPath(shellFile_)));
    for (const auto& stored : {shellAction, jsAction, jsFileAction, shellFileAction}) {
        SCOPED_TRACE(stored->actionSignature().toStdString());
        OpenAction open = openAction(stored);
        ASSERT_TRUE(open.content);
        EXPECT_EQ(open.content->valueArea()->pageName(), "Script");
        EXPECT_TRUE(open.row->action()->isEqual(*stored));
    }
}

TEST_F(ScriptRowTest, ANewShellActionTakesTheEditorsText)
{
    OpenAction open = openAction(makeAction(QStringLiteral("shellscript"),
                                            object(std::make_shared<ShellScript>(QStringLiteral("/bin/sh"),
                                                                                 QByteArray("exit 0\n")))));
    ASSERT_TRUE(open.content);
    ComVantorel_FerloScriptValuePage* page = open.content->valueArea()->scriptPage();
    ASSERT_TRUE(page);
    // The counterpart of the cast for JavaScript, valid for the view of the shell pop-up.
    auto* editor = static_cast<ComVantorel_FerloShellScriptEditor*>(page->shellPopUp()->embeddedView());
    editor->scriptView()->setPlainText(QStringLiteral("touch \"$1.seen\"\n"));
    // The action is asked for after the edit, as the script it was opened with still holds "exit
    // 0".
    const auto built = open.row->action()->parameter().as<ShellScript>();
    ASSERT_TRUE(built);
    // The bytes must match to the final newline, and the shell must outlast the change of text.
    EXPECT_EQ(built->scriptData(), QByteArray("touch \"$1.seen\"\n"));
    EXPECT_EQ(built->shell(), QStringLiteral("/bin/sh"));
}

TEST_F(ScriptRowTest, EditScriptOpensTheEditorBesideThePopUpAndAFileClosesIt)
{
    QWidget window;
    window.resize(900, 600);
    const PredicatePtr stored
        = leaf(javaScriptAttribute, javaScriptOperator, javaScript(QStringLiteral("ferloMatchFile"), "return true"));
    const OpenRow open = openRow(stored);
    // Done before the window is shown: a widget becomes hidden when its parent changes, and
    // showing the window then shows it as a child. The button's isVisible() below depends on that.
    open.content->setParent(&window);
    window.show();
    ComVantorel_FerloScriptValuePage* page = open.area().scriptPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->editButton()->isVisible());
    page->editButton()->click();
    ASSERT_TRUE(page->editorPopover());
    EXPECT_TRUE(page->editorPopover()->isOpen());
    // While the editor is open the button cannot open it a second time.
    EXPECT_FALSE(page->editButton()->isEnabled());

    // Stands for choosing a file in the pop-up: the value is set first and the selection handler
    // then called by hand, so it finds the new script.
    page->osaPopUp()->setObjectValue(object(OSAScript::scriptWithPath(jsFile_, nullptr)));
    page->osaPopUp()->selectionChanged();
    // The popover may close some time after the selection changed, so events run until it has, and
    // the test fails if it stays open.
    EXPECT_TRUE(ferlotest::processEventsUntil([&page] { return !page->editorPopover()->isOpen(); }));
    // A file has no editor: the button opens its attribute list instead.
    EXPECT_TRUE(page->editButton()->isVisible());
    EXPECT_EQ(page->editButton()->text(), QStringLiteral("Options"));
    // Takes the content out of the window again, which leaves its smart pointer as the sole owner.
    open.content->setParent(nullptr);
}

} // namespace
