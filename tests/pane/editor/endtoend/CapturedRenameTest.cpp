// A condition capturing "Invoice {number}" from names, made in the match
// pattern editor of a new rule's first row, and a rename that uses the
// captured number, picked from the action's pattern editor; the rule the
// sheet hands over is saved and run by the real worker program.

#include "model/actions/Registration.h"
#include "model/rules/RuleSchema.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/rowbase/RuleRowView.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"
#include "tests/worker/WorkerProgramFixture.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>

using platform::Array;
using platform::Value;
using Token = ComVantorel_FerloMatchToken;
using Row = ComVantorel_FerloRuleRowController;

namespace {

void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

class CapturedRenameTest : public ferlotest::WorkerProgramTest {
protected:
    void SetUp() override
    {
        WorkerProgramTest::SetUp();
        ferloRegisterActionClasses();
        ComVantorel_FerloRule::registerClasses();
        still.setReduced(true);
        editor.setAlertService(&alerts);
        editor.setMotionSetting(&still);
        editor.setSchema(schema);
        window.resize(1000, 700);
        window.show();
    }
    void TearDown() override
    {
        editor.cancelRuleSheet();
        settle();
        WorkerProgramTest::TearDown();
    }

    Row* row(platform::ui::TiledView& view, int index) { return static_cast<Row*>(view.itemAtIndex(index)); }

    // The first condition: "Name matches Invoice <number> . <anything>", built in the editor.
    void buildCondition(Row& condition)
    {
        auto* content = condition.rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        ASSERT_NE(content, nullptr);
        ASSERT_TRUE(condition.criteriaController());
        QComboBox* attributes = content->attributePopUp();
        const int name = attributes->findData(QStringLiteral("name"));
        ASSERT_GE(name, 0);
        attributes->setCurrentIndex(name);
        QComboBox* operators = content->operatorPopUp();
        const int matches = operators->findText(QStringLiteral("matches"));
        ASSERT_GE(matches, 0);
        operators->setCurrentIndex(matches);
        ComVantorel_FerloPatternValuePage* page = content->valueArea()->patternPage();
        ASSERT_NE(page, nullptr) << content->valueArea()->pageName().toStdString();
        page->openEditor();
        ComVantorel_FerloMatchPatternEditorController* patterns = page->editor();
        ASSERT_TRUE(patterns->isOpen());
        patterns->editField()->setFocus();
        QTest::keyClicks(patterns->editField(), QStringLiteral("Invoice "));
        patterns->insertToken(Token::tokenWithName(ComVantorel_FerloMatchPatternEditorController::customPlaceholder));
        settle();
        ComVantorel_FerloMatchTokenEditorController* number = patterns->currentEditor();
        ASSERT_NE(number, nullptr);
        number->nameField()->setText(QStringLiteral("number"));
        number->insertToken(Token::tokenWithName(QStringLiteral("number")));
        number->close();
        settle();
        patterns->editField()->setFocus();
        QTextCursor end = patterns->editField()->textCursor();
        end.setPosition(int(patterns->editField()->stringLength()));
        patterns->editField()->setTextCursor(end);
        QTest::keyClicks(patterns->editField(), QStringLiteral("."));
        patterns->insertToken(Token::tokenWithName(QStringLiteral("anything")));
        patterns->close();
        settle();
    }

    // The action: rename to "Paid <number>.pdf", the number taken from the palette.
    void buildRename(Row& action)
    {
        QComboBox* kinds = action.actionContent()->kindPopUp();
        const int rename = kinds->findData(QStringLiteral("rename"));
        ASSERT_GE(rename, 0);
        kinds->setCurrentIndex(rename);
        settle();
        ComVantorel_FerloActionValueArea* area = action.actionContent()->valueArea();
        area->editPattern();
        settle();
        ComVantorel_FerloFilenamePatternEditorController* names = area->patternEditor();
        ASSERT_NE(names, nullptr);
        ASSERT_EQ(names->customTokenView()->count(), 1) << "the captured number is offered";
        names->editField()->setElements(Array{QStringLiteral("Paid ")});
        names->insertToken(names->customTokenView()->field(0)->elements().at(0).toObject());
        QTextCursor end = names->editField()->textCursor();
        end.setPosition(int(names->editField()->stringLength()));
        names->editField()->setTextCursor(end);
        QTest::keyClicks(names->editField(), QStringLiteral(".pdf"));
        names->close();
        settle();
    }

    const ComVantorel_FerloRuleSchema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
    platform::ui::MotionSetting still;
    platform::ui::ScriptedAlertService alerts;
    ComVantorel_FerloRuleController editor;
    QWidget window;
};

TEST_F(CapturedRenameTest, ACapturedNumberRenamesTheFilesThatCarryOne)
{
    makeFile(watched + QStringLiteral("/Invoice 42.pdf"));
    makeFile(watched + QStringLiteral("/Invoice none.pdf"));
    makeFile(watched + QStringLiteral("/Receipt 7.pdf"));

    ComVantorel_FerloRulePtr made;
    editor.runForWindow(&window, folder, ComVantorel_FerloRule::initWithName(QStringLiteral("Invoices")),
                        [&made](const ComVantorel_FerloRulePtr& rule) { made = rule; });
    ASSERT_TRUE(editor.ruleSheet());
    buildCondition(*row(*editor.ruleSheet()->conditionView(), 0));
    buildRename(*row(*editor.ruleSheet()->actionView(), 0));
    editor.confirmRuleSheet();
    settle();
    ASSERT_TRUE(made) << "the sheet refused the rule";
    ASSERT_EQ(made->criteriaList().size(), 1u);
    const QString condition = made->criteriaList().front()->predicateFormat();
    ASSERT_EQ(made->actionList().size(), 1u);
    const QString action = made->actionList().front()->description();

    saveRules({made});
    startScheduler();
    const Ending run = runProgram(ferlotest::realWorker, {folder->identifier()});
    EXPECT_EQ(run.status, QProcess::NormalExit);
    EXPECT_EQ(run.code, 0);
    QStringList names = QDir(watched).entryList(QDir::Files);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Invoice none.pdf"), QStringLiteral("Paid 42.pdf"),
                                  QStringLiteral("Receipt 7.pdf")}))
        << condition.toStdString() << " / " << action.toStdString();
}

} // namespace
