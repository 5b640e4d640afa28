#pragma once

// A new rule made in the rule editor sheet of a watched folder, by its
// widgets only, then saved and run by the real worker program.

#include "model/actions/Registration.h"
#include "model/rules/RuleSchema.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/rowviews/ConditionValueArea.h"
#include "pane/editor/rowviews/PatternValuePage.h"
#include "pane/editor/rowviews/SimpleRowContent.h"
#include "model/tokens/MatchToken.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenField.h"
#include "pane/tokens/match/MatchPatternEditorController.h"
#include "pane/tokens/match/MatchTokenEditorController.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"
#include "tests/worker/WorkerProgramFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <functional>

namespace sheettest {

// Lets popovers open and close between steps.
inline void settle()
{
    for (int turn = 0; turn < 5; ++turn)
        QCoreApplication::processEvents();
}

// Types `text` at the end of a pattern editor's field, as the user does.
inline void typeAtEnd(ComVantorel_FerloTokenField& field, const QString& text)
{
    field.setFocus();
    QTextCursor end = field.textCursor();
    end.setPosition(int(field.stringLength()));
    field.setTextCursor(end);
    QTest::keyClicks(&field, text);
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

    // In the open match pattern editor: `prefix`, a custom token `name`
    // capturing the built-in token `captured`, ".", "anything"; then the
    // editor closes.
    static void captureBetween(ComVantorel_FerloMatchPatternEditorController& patterns, const QString& prefix,
                               const QString& name, const QString& captured)
    {
        using Token = ComVantorel_FerloMatchToken;
        QTest::keyClicks(patterns.editField(), prefix);
        patterns.insertToken(Token::tokenWithName(ComVantorel_FerloMatchPatternEditorController::customPlaceholder));
        settle();
        ComVantorel_FerloMatchTokenEditorController* token = patterns.currentEditor();
        ASSERT_NE(token, nullptr);
        token->nameField()->setText(name);
        token->insertToken(Token::tokenWithName(captured));
        token->close();
        settle();
        typeAtEnd(*patterns.editField(), QStringLiteral("."));
        patterns.insertToken(Token::tokenWithName(QStringLiteral("anything")));
        patterns.close();
        settle();
    }

    // Turns `action` into "Rename" and opens its name pattern editor; null
    // (with a failure) where a step is not offered.
    static ComVantorel_FerloFilenamePatternEditorController* openRenamePattern(Row& action)
    {
        QComboBox* kinds = action.actionContent()->kindPopUp();
        const int rename = kinds->findData(QStringLiteral("rename"));
        EXPECT_GE(rename, 0);
        if (rename < 0)
            return nullptr;
        kinds->setCurrentIndex(rename);
        settle();
        ComVantorel_FerloActionValueArea* area = action.actionContent()->valueArea();
        area->editPattern();
        settle();
        EXPECT_NE(area->patternEditor(), nullptr);
        return area->patternEditor();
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
