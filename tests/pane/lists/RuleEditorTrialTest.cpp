// A new user's errand through the real settings window: a rules file is
// opened and imported into a watched folder, its rule is edited with the
// rule editor sheet ("Edit…"): two conditions are added with the row's plus
// button, the stored one goes with its minus, and OK puts the edited rule
// in the folder's list. The conditions' own controls ("name ends with pdf",
// "date added in the last 7 days") are set through the row controllers, as
// those controls will.

#include "tests/pane/lists/PaneListsFixture.h"

#include "model/actions/Registration.h"
#include "model/rules/RuleSchema.h"
#include "pane/editor/FolderPickerController.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/lists/FoldersTab.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/lists/RuleExchange.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

namespace {

using Simple = ComVantorel_FerloSimpleCriteriaController;
using Row = ComVantorel_FerloRuleRowController;

class RuleEditorTrialTest : public PaneListsFixture {
protected:
    void SetUp() override
    {
        PaneListsFixture::SetUp();
        ferloRegisterActionClasses();
        QWidget* window = pref->tabView()->window();
        window->resize(900, 620);
        window->show();
    }

    Row* conditionRow(int index)
    {
        return static_cast<Row*>(editor().ruleSheet()->conditionView()->itemAtIndex(index));
    }
    ComVantorel_FerloRuleController& editor() { return lists->pane().ruleController(); }
};

TEST_F(RuleEditorTrialTest, AnImportedRuleGetsTwoConditionsInTheRuleEditor)
{
    // A rules file as someone else exported it: one rule, a condition that is
    // not what the user wants, one action.
    const auto elsewhere = addFolderWithRules(QStringLiteral("Elsewhere"), 1);
    ComVantorel_FerloRuleExchange exchange(rules, pane);
    const QString file = base + QStringLiteral("/Invoices.ferlorules");
    ASSERT_TRUE(exchange.exportRulesOfFolder(elsewhere, file));

    // Opened, it asks which folder takes the rules: Inbox.
    ASSERT_TRUE(pref->openFile(file));
    ComVantorel_FerloFolderPickerController* picker = pref->folderPickerController();
    ASSERT_TRUE(picker && picker->isRunning());
    picker->folderTable()->setCurrentIndex(picker->folderTable()->model()->index(0, 0));
    picker->doneButton()->click();
    ASSERT_TRUE(ferlotest::processEventsUntil(
        [&] { return ComVantorel_FerloRuleSet::ruleSetForFolder(inbox)->ruleList().size() == 1; }, 5000));

    // The rule is selected and "Edit…" opens the sheet on it.
    ComVantorel_FerloFoldersTab& tab = lists->tab();
    tab.ruleView()->setCurrentIndex(tab.ruleView()->model()->index(0, 0));
    ASSERT_TRUE(tab.editRuleButton()->isEnabled());
    platform::ui::ScriptedAlertService alerts;
    editor().setAlertService(&alerts);
    static const ComVantorel_FerloRuleSchema vocabulary{QStringLiteral(FERLO_VOCABULARY_PATH)};
    editor().setSchema(vocabulary);
    tab.editRuleButton()->click();
    ASSERT_TRUE(editor().ruleSheet());
    ASSERT_EQ(editor().ruleSheet()->conditionView()->itemCount(), 1);
    EXPECT_EQ(editor().ruleSheet()->nameField()->text(), QStringLiteral("Elsewhere rule 1"));

    // Its condition is kept as stored (the editor cannot edit it), so two
    // new conditions go after it with its plus, and it goes with its minus.
    conditionRow(0)->rowView()->addButton()->click();
    conditionRow(1)->rowView()->addButton()->click();
    ASSERT_EQ(editor().ruleSheet()->conditionView()->itemCount(), 3);
    const auto set = [](Row* row, const char* attribute, const char* op) {
        auto* simple = dynamic_cast<Simple*>(row->criteriaController());
        EXPECT_TRUE(simple) << attribute;
        EXPECT_TRUE(simple && simple->selectAttribute(QString::fromLatin1(attribute))) << attribute;
        EXPECT_TRUE(simple && simple->selectOperatorKey(QString::fromLatin1(op))) << op;
        return simple;
    };
    if (Simple* name = set(conditionRow(1), "name", "string ends with"))
        name->valueState().text = QStringLiteral("pdf");
    if (Simple* added = set(conditionRow(2), "dateAdded", "date in the last"))
        added->valueState().amount = platform::Value(7 * 86400);
    conditionRow(0)->rowView()->removeButton()->click();
    ferlotest::processEventsUntil([&] { return editor().ruleSheet()->conditionView()->itemCount() == 2; });
    ASSERT_EQ(editor().ruleSheet()->conditionView()->itemCount(), 2);
    editor().ruleSheet()->okButton()->click();
    ferlotest::processEventsUntil([&] { return !editor().sheet(); });
    ASSERT_FALSE(editor().sheet()) << alerts.asked().size();

    const auto inboxRules = ComVantorel_FerloRuleSet::ruleSetForFolder(inbox)->ruleList();
    ASSERT_EQ(inboxRules.size(), 1u);
    ASSERT_EQ(inboxRules[0]->criteria().count(), 2);
    EXPECT_TRUE(inboxRules[0]->criteria().at(0).toObject()->description().contains(QStringLiteral("pdf")))
        << inboxRules[0]->criteria().at(0).toObject()->description().toStdString();
    EXPECT_TRUE(inboxRules[0]->criteria().at(1).toObject()->description().contains(QStringLiteral("dateAdded")))
        << inboxRules[0]->criteria().at(1).toObject()->description().toStdString();
    EXPECT_EQ(inboxRules[0]->actions().count(), 1);
}

} // namespace
