#pragma once

// A new rule made in the rule editor sheet of a watched folder, by its
// widgets only, then saved and run by the real worker program.

#include "model/actions/Registration.h"
#include "model/rules/RuleSchema.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/rowbase/RuleRowView.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"
#include "tests/worker/WorkerProgramFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QWidget>

#include <functional>

namespace sheettest {

// Lets popovers open and close between steps.
inline void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

class SheetRunTest : public ferlotest::WorkerProgramTest {
protected:
    using Row = ComVantorel_FerloRuleRowController;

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

    // Opens the sheet on a new, empty rule named `name`; OK hands it to `made`.
    void openNewRule(const QString& name)
    {
        editor.runForWindow(&window, folder, ComVantorel_FerloRule::initWithName(name),
                            [this](const ComVantorel_FerloRulePtr& rule) { made = rule; });
    }
    // Opens the sheet on a new rule, builds its first condition and first
    // action with `condition` and `action`, and presses OK.
    void makeRule(const QString& name, const std::function<void(Row&)>& condition,
                  const std::function<void(Row&)>& action)
    {
        openNewRule(name);
        ASSERT_TRUE(editor.ruleSheet());
        condition(*conditionRow(0));
        if (testing::Test::HasFatalFailure())
            return;
        action(*actionRow(0));
        if (testing::Test::HasFatalFailure())
            return;
        editor.confirmRuleSheet();
        settle();
        ASSERT_TRUE(made) << "the sheet refused the rule";
    }

    // Turns `condition` into "<attribute> matches" and opens its match
    // pattern editor; null (with a failure) where a step is not offered.
    ComVantorel_FerloMatchPatternEditorController* openMatchPattern(Row& condition, const QString& attribute)
    {
        auto* content = condition.rowView()->findChild<ComVantorel_FerloSimpleRowContent*>();
        EXPECT_NE(content, nullptr);
        if (!content)
            return nullptr;
        QComboBox* attributes = content->attributePopUp();
        const int chosen = attributes->findText(attribute);
        EXPECT_GE(chosen, 0) << attribute.toStdString();
        attributes->setCurrentIndex(chosen);
        QComboBox* operators = content->operatorPopUp();
        const int matches = operators->findText(QStringLiteral("matches"));
        EXPECT_GE(matches, 0) << attribute.toStdString();
        operators->setCurrentIndex(matches);
        ComVantorel_FerloPatternValuePage* page = content->valueArea()->patternPage();
        EXPECT_NE(page, nullptr) << content->valueArea()->pageName().toStdString();
        if (chosen < 0 || matches < 0 || !page)
            return nullptr;
        page->openEditor();
        EXPECT_TRUE(page->editor()->isOpen());
        page->editor()->editField()->setFocus();
        return page->editor();
    }

    Row* conditionRow(int index) const { return rowOf(*editor.ruleSheet()->conditionView(), index); }
    Row* actionRow(int index) const { return rowOf(*editor.ruleSheet()->actionView(), index); }

    // The made rule, described, for failure messages.
    std::string describeMade() const
    {
        QStringList parts;
        for (const auto& condition : made->criteriaList())
            parts << condition->predicateFormat();
        for (const auto& action : made->actionList())
            parts << action->description();
        return parts.join(QStringLiteral(" / ")).toStdString();
    }

    // Saves the made rule and runs the real worker on the folder once.
    void runMadeRule()
    {
        saveRules({made});
        startScheduler();
        const Ending run = runProgram(ferlotest::realWorker, {folder->identifier()});
        EXPECT_EQ(run.status, QProcess::NormalExit);
        EXPECT_EQ(run.code, 0);
    }

    const ComVantorel_FerloRuleSchema schema{QStringLiteral(FERLO_VOCABULARY_PATH)};
    platform::ui::MotionSetting still;
    platform::ui::ScriptedAlertService alerts;
    ComVantorel_FerloRuleController editor;
    QWidget window;
    ComVantorel_FerloRulePtr made;

private:
    static Row* rowOf(platform::ui::TiledView& view, int index) { return static_cast<Row*>(view.itemAtIndex(index)); }
};

} // namespace sheettest
