#include "tests/endtoend/NewUserFixture.h"

#include "model/rules/RuleSchema.h"
#include "model/tokens/FormatToken.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/rows/SimpleCriteriaController.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "pane/lists/PrefListsPane.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"

#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace endtoend {
namespace {

using Row = ComVantorel_FerloRuleRowController;
using Editor = ComVantorel_FerloFilenamePatternEditorController;

// A new user makes a rename rule in the window: the pattern "date added
// (yyyy-MM-dd), a space, name, extension" is put together in the pattern
// editor with clicks on its drag tokens, typing and the date token's menu;
// the rule is saved, switched on, and the helper's worker renames a file
// that arrives afterwards.
class RenamePatternTrialTest : public NewUserFixture {
protected:
    static QStringList entries(const QString& folder)
    {
        return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Clicks the drag token that shows `label`, as a user clicks it.
    static void clickDragToken(Editor& editor, const QString& label)
    {
        ComVantorel_FerloTokenPalette* box = editor.dragTokenBox();
        for (qsizetype i = 0; i < box->count(); ++i) {
            ComVantorel_FerloTokenField* field = box->field(i);
            if (field->displayText() == label) {
                QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, field->viewport()->rect().center());
                return;
            }
        }
        FAIL() << "no drag token " << label.toStdString();
    }
};

TEST_F(RenamePatternTrialTest, ARenamePatternMadeInTheEditorRenamesAFileThatArrivesLater)
{
    ASSERT_TRUE(QDir().mkpath(downloads()));
    startHelper();
    openWindow();
    dismissWelcome();
    ComVantorel_FerloFoldersTab& tab = foldersTab();
    ASSERT_EQ(tab.folders().folderList().size(), 1u);
    const auto watched = tab.folders().folderList().front();
    ASSERT_EQ(watched->path(), downloads());

    // "+" under the rules opens the rule editor on a new rule.
    ComVantorel_FerloRuleController& rules =
        pref().findChild<ComVantorel_FerloPaneFolderLists*>()->pane().ruleController();
    static const ComVantorel_FerloRuleSchema vocabulary{QStringLiteral(FERLO_VOCABULARY_PATH)};
    rules.setSchema(vocabulary);
    platform::ui::ScriptedAlertService alerts;
    rules.setAlertService(&alerts);
    tab.addRuleButton()->click();
    ASSERT_TRUE(rules.ruleSheet());
    rules.ruleSheet()->nameField()->setText(QStringLiteral("Date my notes"));

    // The condition: name begins with "notes" (set through its controller,
    // as the trial of the conditions does).
    auto* condition = static_cast<Row*>(rules.ruleSheet()->conditionView()->itemAtIndex(0));
    ASSERT_TRUE(condition);
    auto* simple = dynamic_cast<ComVantorel_FerloSimpleCriteriaController*>(condition->criteriaController());
    ASSERT_TRUE(simple);
    ASSERT_TRUE(simple->selectAttribute(QStringLiteral("name")));
    ASSERT_TRUE(simple->selectOperatorKey(QStringLiteral("string begins with")));
    simple->valueState().text = QStringLiteral("notes");

    // The action: "Rename" from the kind pop-up, then a click on its pattern.
    auto* action = static_cast<Row*>(rules.ruleSheet()->actionView()->itemAtIndex(0));
    ASSERT_TRUE(action && action->actionContent());
    QComboBox* kinds = action->actionContent()->kindPopUp();
    const int rename = kinds->findData(QStringLiteral("rename"));
    ASSERT_GE(rename, 0);
    kinds->setCurrentIndex(rename);
    ComVantorel_FerloActionValueArea& area = *action->actionContent()->valueArea();
    ASSERT_EQ(area.pageName(), QStringLiteral("Pattern"));
    ComVantorel_FerloTokenField* patternField = area.patternField();
    QTest::mouseClick(patternField->viewport(), Qt::LeftButton, {}, patternField->viewport()->rect().center());
    Editor* editor = area.patternEditor();
    ASSERT_TRUE(editor && editor->isOpen());
    ComVantorel_FerloTokenField* edit = editor->editField();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);

    // date added, a space, name, extension.
    clickDragToken(*editor, QStringLiteral("date added"));
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, QStringLiteral(" "));
    clickDragToken(*editor, QStringLiteral("name"));
    clickDragToken(*editor, QStringLiteral("extension"));
    ASSERT_EQ(edit->elements().count(), 4);

    // The date's form, from the token's menu: the date pattern editor opens
    // with year, month and day; Done keeps them.
    const platform::ObjectPtr date = edit->elements().at(0).toObject();
    std::unique_ptr<QMenu> menu(edit->tokenDelegate().menuForToken(date, nullptr));
    ASSERT_TRUE(menu);
    QAction* pattern = ferlotest::menuItemTitled(*menu, QStringLiteral("Edit Date Pattern…"));
    ASSERT_TRUE(pattern);
    pattern->trigger();
    ComVantorel_FerloDatePatternEditorController* dates = editor->dateController();
    ASSERT_TRUE(dates && dates->isOpen());
    dates->close();
    ASSERT_TRUE(waitUntil([&] { return !dates->isOpen(); }));
    const auto dated = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(edit->elements().at(0).toObject());
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->subTokens().count(), 5) << "year, month and day between dashes";
    editor->doneButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !editor->isOpen(); }));

    // OK saves the rule; its checkbox switches it on.
    rules.ruleSheet()->okButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !rules.sheet(); })) << alerts.asked().size();
    QAbstractItemModel* list = tab.ruleView()->model();
    int row = -1;
    for (int i = 0; i < list->rowCount(); ++i)
        if (list->index(i, 0).data().toString() == QStringLiteral("Date my notes"))
            row = i;
    ASSERT_GE(row, 0);
    if (list->index(row, 0).data(Qt::CheckStateRole).toInt() != Qt::Checked) {
        ASSERT_TRUE(list->setData(list->index(row, 0), Qt::Checked, Qt::CheckStateRole));
    }
    const auto saved = ComVantorel_FerloRuleSet::ruleSetForFolder(watched)->ruleList();
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved.front()->ruleSignature().contains(QStringLiteral("dateAdded")))
        << saved.front()->ruleSignature().toStdString();

    // The helper files what arrives from now on.
    ASSERT_TRUE(waitUntil([&] {
        const platform::Value ids = pref().domain().value(ComVantorel_FerloPref::deployedFolderIDsKey);
        return ids.isArray() && ids.toArray().contains(platform::Value(watched->identifier()));
    }));
    {
        QFile notes(downloads() + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
        notes.write("Buy milk\n");
    }
    // Dated by the day the file arrived (a run across midnight may see either day).
    const QStringList days{QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                           QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))};
    QString renamed;
    ASSERT_TRUE(waitUntil([&] {
        for (const QString& day : days)
            if (entries(downloads()).contains(day + QStringLiteral(" notes.txt")))
                renamed = day + QStringLiteral(" notes.txt");
        return !renamed.isEmpty();
    })) << entries(downloads()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(entries(downloads()), QStringList{renamed});
    QFile kept(downloads() + QLatin1Char('/') + renamed);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("Buy milk\n"));
}

} // namespace
} // namespace endtoend
