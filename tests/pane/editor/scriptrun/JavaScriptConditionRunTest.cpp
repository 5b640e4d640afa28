// End to end: a JavaScript condition made as the rule editor makes it (the
// condition row with its script pop-up, the body typed in the editor) is
// saved in a rule, and a real worker run of the folder acts on exactly the
// files the script matches.

#include "tests/worker/WorkerFixture.h"

#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"

#include "model/rules/RuleSchema.h"
#include "model/scripts/CompiledOSAScript.h"

#include <QPlainTextEdit>

namespace {

class JavaScriptConditionRunTest : public InboxWorkerFixture {};

TEST_F(JavaScriptConditionRunTest, AConditionTypedInTheEditorMatchesFilesInAWorkerRun)
{
    const ComVantorel_FerloRuleSchema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
    ComVantorel_FerloSimpleCriteriaController row(schema);
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("javaScript")));

    // What the condition row's value area does with its script pop-up.
    ComVantorel_FerloOSAScriptPopUpController popUp;
    popUp.setHandlerName(QStringLiteral("ferloMatchFile"));
    popUp.setLanguageName(ComVantorel_FerloCompiledOSAScript::javaScriptLanguageName());
    popUp.setIsCriteria(true);
    popUp.setAttached(true);
    popUp.setObjectValue(row.valueState().script);
    auto* editor = static_cast<ComVantorel_FerloOSAScriptEditor*>(popUp.embeddedView());
    editor->scriptView()->setPlainText(
        QStringLiteral("var name = theFile.split(\"/\").pop();\nreturn name.indexOf(\"Invoice\") == 0;"));
    row.valueState().script = popUp.scriptValue();
    ASSERT_TRUE(row.isValid());
    delete editor;

    auto rule = countingRule(QStringLiteral("unused"), QStringLiteral("JS"));
    rule->setCriteria(platform::Array{platform::Value(row.criteria())});
    makeFile(watched + QStringLiteral("/Invoice 12.pdf"));
    makeFile(watched + QStringLiteral("/Invoice 13.txt"));
    makeFile(watched + QStringLiteral("/Receipt.pdf"));
    saveRules({rule});
    ASSERT_TRUE(runWorker());
    QStringList acted = loggedActions();
    acted.sort();
    EXPECT_EQ(acted, (QStringList{QStringLiteral("JS Invoice 12.pdf"), QStringLiteral("JS Invoice 13.txt")}));
}

} // namespace
