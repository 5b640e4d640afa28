// End to end: a JavaScript condition set up as the rule editor's script
// page sets it up (the body typed in the editor, an input attribute and an
// output token added in its attribute list) hands the file's name to the
// script, takes the number the script finds in it as a custom token, and a
// later rename uses that token; a real worker run renames exactly the files
// the script matched.

#include "tests/worker/WorkerFixture.h"

#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/scripts/OSAScriptEditor.h"
#include "pane/editor/scripts/OSAScriptPopUpController.h"
#include "pane/editor/scripts/ScriptValuePage.h"
#include "pane/editor/scripts/TokenListController.h"

#include "model/actions/Registration.h"
#include "model/rules/RuleSchema.h"
#include "model/scripts/OSAScript.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "model/tokens/Registration.h"

#include <QDir>
#include <QPlainTextEdit>

namespace {

using Token = ComVantorel_FerloMatchToken;
using platform::Array;
using platform::Value;

class ScriptTokensRunTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        ferloRegisterTokenClasses();
        ferloRegisterActionClasses();
        watched = work + QStringLiteral("/Scans");
        watch(watched);
    }
    QString watched;
};

TEST_F(ScriptTokensRunTest, AScriptConditionsOutputTokenNamesTheFilesALaterRenameGives)
{
    const ComVantorel_FerloRuleSchema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
    ComVantorel_FerloSimpleCriteriaController row(schema);
    ASSERT_TRUE(row.selectAttribute(QStringLiteral("javaScript")));

    QWidget window;
    auto* page = new ComVantorel_FerloScriptValuePage(&window);
    ComVantorel_FerloPickerContext context;
    context.schema = &schema;
    page->setPickerContext(context);
    page->showScript(QStringLiteral("javascript"), true, row.valueState().script);
    ComVantorel_FerloTokenListController* list = page->tokenList();
    ASSERT_TRUE(list);
    list->addInputAttribute();
    ASSERT_EQ(list->inputAttributes().count(), 1);
    const QString input = list->inputAttributes().at(0).toString();
    ASSERT_EQ(input, QStringLiteral("name")) << "the vocabulary's first attribute";
    list->addOutputToken(Token::customText);
    list->updateOutputToken(0, QStringLiteral("number"));
    const auto number = list->outputTokens().at(0).as<Token>();
    ASSERT_TRUE(number);
    EXPECT_EQ(number->labelText(), QStringLiteral("number"));

    page->osaPopUp()->embeddedView();
    page->osaPopUp()->editor()->scriptView()->setPlainText(
        QStringLiteral("var found = /(\\d+)/.exec(inputAttributes[0]);\n"
                       "if (!found) return false;\n"
                       "return {ferloPassesScript: true, ferloOutputAttributes: [found[1]]};"));
    row.valueState().script = page->scriptValue();
    ASSERT_TRUE(row.isValid());
    const auto script = row.valueState().script.as<ComVantorel_FerloOSAScript>();
    ASSERT_TRUE(script);
    EXPECT_EQ(script->inputAttributes().count(), 1);
    EXPECT_EQ(script->outputAttributes().count(), 1);

    auto rename = ComVantorel_FerloAction::actionClassWithName(QStringLiteral("rename"))->make();
    rename->setParameter(Array{QStringLiteral("Scan "), Value(number->tokenForFormatting()),
                               Value(ComVantorel_FerloFilenameFormatToken::tokenWithName(QStringLiteral("extension")))});
    auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Number the scans"));
    rule->setCriteria(Array{Value(row.criteria())});
    rule->setActions(Array{Value(rename)});
    rule->fixCustomMatchTokens();

    makeFile(watched + QStringLiteral("/IMG 0042.pdf"));
    makeFile(watched + QStringLiteral("/IMG 7.jpg"));
    makeFile(watched + QStringLiteral("/Letter.pdf"));
    saveRules({rule});
    ASSERT_TRUE(runWorker());
    QStringList names = QDir(watched).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Letter.pdf", "Scan 0042.pdf", "Scan 7.jpg"}));
}

} // namespace
