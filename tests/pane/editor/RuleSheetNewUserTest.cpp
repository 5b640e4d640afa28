// The rule editor tried as a new user would: on a watched folder whose
// database the real worker wrote, a new rule is built with the widgets alone
// (PDFs moved into a chosen folder and given a colour label), previewed on a
// file of the folder, confirmed, and then run by the real worker.

#include "tests/pane/editor/preview/ManualPreviewDelay.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"
#include "tests/worker/WorkerFixture.h"

#include "model/actions/Registration.h"
#include "model/files/FileData.h"
#include "pane/editor/RuleController.h"
#include "pane/editor/RuleRowController.h"
#include "pane/common/rowbase/RuleRowView.h"
#include "pane/editor/RuleSheet.h"
#include "pane/editor/preview/SheetPreview.h"
#include "pane/editor/rowviews/ActionRowContent.h"
#include "pane/editor/rowviews/ActionValueArea.h"
#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/MotionSetting.h"
#include "platform/ui/ScriptedAlertService.h"
#include "platform/ui/TiledView.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using Row = ComVantorel_FerloRuleRowController;
using RulePtr = ComVantorel_FerloRulePtr;

// Joins the worker fixture to a rule editor on a real window. Set-up leaves a watched folder with
// one PDF and one text file that the worker has already seen; the test then builds a rule through
// the sheet's widgets, takes it from the sheet's callback, saves it and runs the worker again. The
// destination folder lies beside the watched one, so a moved file leaves the folder altogether.
class RuleSheetNewUserTest : public WorkerFixture {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        // Action and rule classes are registered before the first rules are saved and the worker
        // runs.
        ferloRegisterActionClasses();
        ferloRegisterRuleClasses();
        watch(base + QStringLiteral("/Inbox"));
        filed = base + QStringLiteral("/Filed");
        ASSERT_TRUE(QDir().mkpath(filed));
        // One header line is enough for a PDF here, since the rule built below looks at the
        // extension only.
        report = makeFile(folder->path() + QStringLiteral("/report.pdf"), "%PDF-1.4\n");
        notes = makeFile(folder->path() + QStringLiteral("/notes.txt"), "Shopping list\n");
        // The folder was watched before: the worker has seen its files.
        saveRules({});
        // This run has an empty rule list and so can move nothing. Whatever happens to the files
        // later is the work of the new rule.
        ASSERT_TRUE(runWorker());
        window.resize(900, 600);
        window.show();
        still.setReduced(true);
        editor.setAlertService(&alerts);
        editor.setMotionSetting(&still);
        editor.setSchema(rowstest::shippedSchema());
    }
    void TearDown() override
    {
        // The sheet is cancelled and pending events are handled while the window, the alerts and
        // the base fixture still exist.
        editor.cancelRuleSheet();
        QCoreApplication::processEvents();
        WorkerFixture::TearDown();
    }

    // The cast is unchecked, so the view must hold nothing but row controllers. Rows come in index
    // order, which the calls to front() and at(1) rely on.
    QList<Row*> rowsOf(const platform::ui::TiledView& view) const
    {
        QList<Row*> rows;
        for (int index = 0; index < view.itemCount(); ++index)
            rows.append(static_cast<Row*>(view.itemAtIndex(index)));
        return rows;
    }
    ComVantorel_FerloRuleSheet& sheet() { return *editor.ruleSheet(); }
    // A text already on show ends the wait at once. The test awaits two different texts in turn,
    // so the second wait needs a new result.
    bool waitForMessage(const QString& text)
    {
        return ferlotest::processEventsUntil([&] { return editor.preview()->message()->text() == text; });
    }

    QWidget window;
    platform::ui::MotionSetting still;
    platform::ui::ScriptedAlertService alerts;
    // Declared after the window, the motion setting and the alerts, so it is destroyed before
    // them; it is given pointers to all three.
    ComVantorel_FerloRuleController editor;
    QString filed;
    QString report;
    QString notes;
};

TEST_F(RuleSheetNewUserTest, APdfRuleBuiltPreviewedAndRunByTheWorkerMovesAndLabelsOnlyPdfs)
{
    RulePtr finished;
    editor.runForWindow(&window, folder, ComVantorel_FerloRule::initWithName(QString()),
                        [&finished](const RulePtr& edited) { finished = edited; });
    ASSERT_TRUE(editor.ruleSheet());
    auto manual = std::make_unique<ManualPreviewDelay>();
    // This delay is never fired, so the results awaited below must come from previewFile itself
    // and not from the wait after an edit.
    editor.preview()->evaluator().setDelay(std::move(manual));
    // Answers in place of the open panel with the destination folder, so no dialog has to be
    // driven.
    editor.pickers().runPanel = [this](QWidget*, const ComVantorel_FerloOpenPanel::Request&) {
        return std::optional<ComVantorel_FerloOpenPanel::Answer>({filed, 0});
    };

    // The name, then "Extension is pdf" in the row the sheet starts with.
    QTest::keyClicks(sheet().nameField(), QStringLiteral("PDFs to Filed"));
    const QList<Row*> conditions = rowsOf(*sheet().conditionView());
    ASSERT_EQ(conditions.size(), 1);
    auto* condition = qobject_cast<ComVantorel_FerloSimpleRowContent*>(conditions.front()->rowView()->content());
    ASSERT_TRUE(condition);
    ASSERT_TRUE(rowviewstest::choose(*condition->attributePopUp(), QStringLiteral("extension")));
    ASSERT_TRUE(rowviewstest::choose(*condition->operatorPopUp(), QStringLiteral("string is")));
    // The value field is fetched only after attribute and operator are chosen, so the text goes
    // into the field that belongs to them.
    QTest::keyClicks(condition->valueArea()->stringField(), QStringLiteral("pdf"));

    // "Move to folder" with a folder chosen in the open panel, then a second
    // action, a colour label.
    Row* move = rowsOf(*sheet().actionView()).front();
    ASSERT_TRUE(rowviewstest::choose(*move->actionContent()->kindPopUp(), QStringLiteral("move")));
    move->actionContent()->valueArea()->setPickerContext(editor.pickerContext());
    ASSERT_TRUE(rowviewstest::pickInPopUp(*move->actionContent()->valueArea()->folderPopUp(), QStringLiteral("Other\u2026")));
    move->rowView()->addButton()->click();
    // Events are handled before the rows are read again, because the earlier list is a snapshot
    // without the new row.
    QCoreApplication::processEvents();
    const QList<Row*> actions = rowsOf(*sheet().actionView());
    ASSERT_EQ(actions.size(), 2);
    Row* label = actions.at(1);
    ASSERT_TRUE(rowviewstest::choose(*label->actionContent()->kindPopUp(), QStringLiteral("color")));
    QAbstractButton* green = label->actionContent()->valueArea()->colorPicker()->swatch(2);
    ASSERT_TRUE(green);
    green->click();

    // Previewed on the PDF and on the text file of the folder.
    ASSERT_TRUE(editor.preview()->previewFile(report));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    ASSERT_TRUE(editor.preview()->previewFile(notes));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    EXPECT_TRUE(QFileInfo::exists(report)) << "a preview never acts";

    sheet().okButton()->click();
    QCoreApplication::processEvents();
    // A null rule means OK did not finish the sheet; the number of alerts hints at whether a
    // question stood in the way.
    ASSERT_TRUE(finished) << alerts.asked().size() << " alerts";
    EXPECT_EQ(finished->name(), QStringLiteral("PDFs to Filed"));

    saveRules({finished});
    ASSERT_TRUE(runWorker(true));
    const QString moved = filed + QStringLiteral("/report.pdf");
    ASSERT_TRUE(QFileInfo::exists(moved));
    EXPECT_FALSE(QFileInfo::exists(report));
    EXPECT_TRUE(QFileInfo::exists(notes));
    // The label is read from the file at its new place, which shows that the colour action also
    // reached the moved file. The value 2 is the index of the swatch clicked above.
    const auto data = ComVantorel_FerloFileData::fileDataWithURL(QUrl::fromLocalFile(moved));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->labelColor(), 2u);
}

} // namespace
