// The rule editor's preview mode on real widgets (offscreen): files dropped
// on the sheet, results on the sheet and on the rows, the wait after edits
// and a row's preview popover.

#include "tests/pane/editor/SheetPreviewTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include "model/files/Folder.h"
#include "model/rules/CompoundPredicate.h"
#include "model/rules/PredicateExtensions.h"
#include "model/scripts/ShellScript.h"
#include "pane/editor/FileDropView.h"
#include "pane/editor/preview/PreviewStatusReveal.h"
#include "pane/editor/preview/RuleRowPreviewController.h"
#include "pane/editor/preview/SamplePanel.h"
#include "pane/editor/preview/SheetPreview.h"
#include "platform/ui/PopoverResizeGrip.h"

#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QSortFilterProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QAccessible>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVariantAnimation>

namespace sheettest {
namespace {

// Tells the two runs of the screenshot test apart. The outer run passes this name to the Xvfb
// helper, and the inner one finds the variable set and takes the pictures. Only its presence
// counts, not its value.
constexpr const char* childVariable = "FERLO_RULE_SHEET_PREVIEW_SCREENS_CHILD";

// Both the code that takes the pictures and the list of expected paths go through here, so a name
// leads to the same file in both.
QString screenPath(const QString& name)
{
    return ferlotest::screensFolder() + QStringLiteral("/editor-preview/") + name + QStringLiteral(".png");
}

// Each name here needs a picture of that name taken in writeScreenshots, because the outer run
// hands over a path for every entry. Change the two together; their order may differ.
const QStringList screenNames{QStringLiteral("matches"), QStringLiteral("does-not-match"), QStringLiteral("editing"),
                              QStringLiteral("error"), QStringLiteral("row-popover"), QStringLiteral("row-popover-detached"),
                              QStringLiteral("incomplete-row"), QStringLiteral("panel"), QStringLiteral("fading-in"),
                              QStringLiteral("row-button-held"), QStringLiteral("row-popover-long-text"),
                              QStringLiteral("row-popover-widened")};

// A script condition whose interpreter does not exist: its evaluation fails.
platform::PredicatePtr failingScript()
{
    // The interpreter path leads nowhere, so the script body never runs. Its "exit 0" would
    // otherwise report success, which makes the missing interpreter the only cause of the error.
    return ferloPredicateWithAttribute(
        platform::Value(QStringLiteral("shellScript")),
        ComVantorel_FerloOperator(ComVantorel_FerloOperator::customSelector, 0, QStringLiteral("passesShellScript:")),
        platform::Value(std::make_shared<ComVantorel_FerloShellScript>(QStringLiteral("/nonexistent/sh"),
                                                                       QByteArray("exit 0"))));
}

TEST_F(RuleSheetPreviewTest, OnlyItemsInsideTheFolderCanBeDropped)
{
    const QString refusal = QStringLiteral("Cannot preview file. / The file to be previewed must be under folder “Inbox”.");
    // The watched folder itself is refused just like a file outside it: a sample has to lie inside
    // the folder.
    drop(inbox);
    drop(root.filePath(QStringLiteral("outside.pdf")));
    settle();
    EXPECT_EQ(askedTexts(), (QStringList{refusal, refusal}));
    // A refused drop must not start preview mode, so the row button stays hidden too.
    EXPECT_FALSE(preview().evaluator().isPreviewMode());
    EXPECT_FALSE(rowButton()->isVisible());

    drop(inbox + QStringLiteral("/report.pdf"));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    // Still the two refusals from before, so the accepted drop asked nothing.
    EXPECT_EQ(askedTexts().size(), 2);
    EXPECT_TRUE(preview().previewButton()->isChecked());
    EXPECT_TRUE(preview().badge()->isVisible());
    EXPECT_TRUE(rowButton()->isVisible());
    // The button shows its result as an image; its accessible name is what these tests read to
    // learn which result that is.
    EXPECT_EQ(rowButton()->accessibleName(), QStringLiteral("Condition matches"));

    // Pressing the button again ends preview mode.
    preview().previewButton()->click();
    EXPECT_FALSE(preview().evaluator().isPreviewMode());
    EXPECT_FALSE(preview().message()->isVisible());
    EXPECT_FALSE(rowButton()->isVisible());
}

TEST_F(RuleSheetPreviewTest, OpenPanelGreysOutWhatTheFolderDoesNotAdmitAndStaysInside)
{
    preview().previewButton()->click();
    auto* panel = sheet().findChild<QFileDialog*>(QStringLiteral("previewPanel"));
    ASSERT_TRUE(panel);
    // The proxy model examined next works only with Qt's own dialog, not with a native one.
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    auto* proxy = qobject_cast<QSortFilterProxyModel*>(panel->proxyModel());
    ASSERT_TRUE(proxy);
    auto* files = qobject_cast<QFileSystemModel*>(proxy->sourceModel());
    ASSERT_TRUE(files);
    // The dialog shows the file system through a proxy, so an index of the source model has to be
    // mapped before its flags are asked for.
    const auto enabled = [&](const QString& path) {
        return proxy->flags(proxy->mapFromSource(files->index(path))).testFlag(Qt::ItemIsEnabled);
    };
    EXPECT_TRUE(enabled(inbox + QStringLiteral("/report.pdf")));
    // Both names end in "pdf", so it is the place of the file and not its extension that decides.
    EXPECT_FALSE(enabled(root.filePath(QStringLiteral("outside.pdf"))));

    panel->setDirectory(root.path());
    // Paths are compared in canonical form because a temporary folder may be reached through a
    // symbolic link. The wait is needed as the panel goes back only once events are handled.
    EXPECT_TRUE(ferlotest::processEventsUntil([&] {
        return QFileInfo(panel->directory().path()).canonicalFilePath() == QFileInfo(inbox).canonicalFilePath();
    }, 5000));

    // What choosing a file in the panel hands over.
    emit panel->fileSelected(inbox + QStringLiteral("/report.pdf"));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
}

TEST_F(RuleSheetPreviewTest, TheOpenPanelTakesAFolderAsTheSampleAndTheFirstRowExplainsPreviewMode)
{
    struct Shown {
        QString text;
        QWidget* view;
        QString key;
    };
    QList<Shown> shown;
    // Records each tip instead of showing it, so the text, the control it points at and its key
    // can be checked at the end.
    editor.setHelpTextShower([&shown](const QString& text, QWidget* view, int, const QString& key) {
        shown.append({text, view, key});
    });
    const QString album = inbox + QStringLiteral("/Album");
    ASSERT_TRUE(QDir().mkpath(album));
    preview().previewButton()->click();
    auto* panel = sheet().findChild<ComVantorel_FerloSamplePanel*>(QStringLiteral("previewPanel"));
    ASSERT_TRUE(panel);
    QString handed;
    QObject::connect(panel, &QFileDialog::fileSelected, [&handed](const QString& path) { handed = path; });
    panel->selectFile(album);
    // The file model reads folders in the background, so the selection may come late. Accepting
    // before it is there would hand over something else or nothing.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return panel->selectedFiles() == QStringList{album}; }, 5000));
    panel->accept();
    // A plain file dialog that is accepted on a folder goes into it and stays open. Here the
    // folder has to come out as the chosen path.
    EXPECT_EQ(handed, album) << "the folder itself, not a look inside it";
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    EXPECT_TRUE(preview().evaluator().isPreviewMode());

    // One tip only, although the preview has by now both started and shown its result.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown.front().key, QStringLiteral("SuppressRuleRowPreviewButtonHelp"));
    EXPECT_EQ(shown.front().view, rowButton());
    EXPECT_TRUE(shown.front().text.startsWith(QStringLiteral("Previewing your rule.\n\n")));
}

TEST_F(RuleSheetPreviewTest, TypingInARowEvaluatesOnceAfterTheLastKey)
{
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    // Starting the preview has already counted as an evaluation, so the checks below compare
    // against this number and not against zero.
    const int started = preview().evaluator().evaluationsStarted();

    QLineEdit* field = nullptr;
    // A row can hold several line edits of which some are hidden. The first visible one is taken,
    // and its text "pdf" then confirms it is the value field.
    for (QLineEdit* candidate : conditionRows().front()->rowView()->findChildren<QLineEdit*>())
        if (candidate->isVisible() && !field)
            field = candidate;
    ASSERT_TRUE(field);
    ASSERT_EQ(field->text(), QStringLiteral("pdf"));
    field->setFocus();
    field->selectAll();
    // With the old text selected, the three keys turn "pdf" into "txt" and make three edits in a
    // row.
    QTest::keyClicks(field, QStringLiteral("txt"));
    settle();
    // Time plays no part here: the manual delay holds the evaluation back until it is fired,
    // however slow the machine is.
    EXPECT_EQ(preview().evaluator().evaluationsStarted(), started);
    EXPECT_TRUE(preview().evaluator().isBeingEdited());
    EXPECT_FALSE(preview().message()->isEnabled());
    EXPECT_TRUE(rowButton()->isVisible());
    EXPECT_FALSE(rowButton()->isEnabled()) << "the row's result waits, dimmed, for the evaluation";
    ASSERT_FALSE(delay->lengths.isEmpty());
    // The wait asked for last, after the final key, is the one that counts.
    EXPECT_EQ(delay->lengths.back(), 1000);

    delay->fire();
    // Three keys, one evaluation: the count rises by one and not by three.
    EXPECT_EQ(preview().evaluator().evaluationsStarted(), started + 1);
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    EXPECT_TRUE(preview().message()->isEnabled());
    EXPECT_TRUE(rowButton()->isEnabled());
    EXPECT_EQ(rowButton()->accessibleName(), QStringLiteral("Condition does not match"));
    const QAccessibleInterface* message = QAccessible::queryAccessibleInterface(preview().message());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(QAccessible::Name), QStringLiteral("Rule does not match")) << "read as it shows";
}

TEST_F(RuleSheetPreviewTest, RowPreviewButtonOpensItsRecordAndFollowsLaterEvaluations)
{
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    rowButton()->click();
    Popover* popover = preview().popoverOf(rowButton());
    ASSERT_TRUE(popover);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popover->isOpen(); }));
    // The result header takes row 0, so a second row is needed for at least one value of the file.
    ASSERT_GE(popover->table()->rowCount(), 2);
    EXPECT_EQ(popover->table()->item(0, 0)->text(), QStringLiteral("Matched"));

    // The popover stays open while another file is previewed, and the same table is read again. It
    // has to be refilled in place.
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    EXPECT_EQ(popover->table()->item(0, 0)->text(), QStringLiteral("Not Matched"));
}

TEST_F(RuleSheetPreviewTest, RowsInsideGroupsShowTheirOwnResultsAndRowsTestingOtherFilesNone)
{
    using Group = ComVantorel_FerloCompoundPredicate;
    const auto contains = [](const char* part) { return leaf("name", "string contains", QString::fromLatin1(part)); };
    // The rule unfolds into six rows: 0 the "pdf" leaf, 1 the "any" group, 2 "zzz", 3 "report", 4
    // the group about contained files and 5 its leaf "x". The cases below use these numbers.
    openOn(ruleWith(QStringLiteral("Nested"),
                    {leaf("name", "string ends with", QStringLiteral("pdf")), any({contains("zzz"), contains("report")}),
                     all({contains("x")}, Group::anySubfile)},
                    {actionNamed(QStringLiteral("color"), 2)}));
    const QList<Row*> rows = conditionRows();
    ASSERT_EQ(rows.size(), 6);
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    // A file has no contents: the last group fails, and the rule with it.
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    settle();
    const auto button = [&](int row) { return rows.at(row)->rowView()->previewButton(); };
    struct Case {
        int row;
        const char* shown; // accessible name; null: hidden
    };
    // For report.pdf row 2 fails and row 3 holds, which is enough for the "any" group in row 1.
    // Row 5 tests other files than the sample, so it has no result of its own.
    const Case cases[] = {{0, "Condition matches"},       {1, "Condition matches"}, {2, "Condition does not match"},
                          {3, "Condition matches"},       {5, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // isHidden reads the button's own flag, whereas isVisible would also depend on the widgets
        // around it.
        EXPECT_EQ(!button(c.row)->isHidden(), c.shown != nullptr);
        if (c.shown) {
            EXPECT_EQ(button(c.row)->accessibleName(), QString::fromLatin1(c.shown));
        }
    }
    button(2)->click();
    Popover* popover = preview().popoverOf(button(2));
    ASSERT_TRUE(popover);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return popover->isOpen(); }));
    ASSERT_GE(popover->table()->rowCount(), 1);
    // The popover tells the result of this one row, even though the group around it matched.
    EXPECT_EQ(popover->table()->item(0, 0)->text(), QStringLiteral("Not Matched"));
    popover->close();

    // An emptied row builds no condition: it shows no result but the
    // sample's values, and the rows after it keep their own.
    QLineEdit* first = valueField(rows.front());
    ASSERT_TRUE(first);
    first->clear();
    delay->fire();
    // The rule fails before and after this edit, so waiting for the message text would return at
    // once with the old result.
    ASSERT_TRUE(waitForEvaluation());
    EXPECT_FALSE(button(0)->isHidden());
    EXPECT_EQ(button(0)->accessibleName(), QStringLiteral("Show the previewed item's value"));
    // Row 0 no longer yields a condition, yet rows 2 and 3 keep their own results. Lining results
    // up by position alone would shift them by one row.
    EXPECT_EQ(button(2)->accessibleName(), QStringLiteral("Condition does not match"));
    EXPECT_EQ(button(3)->accessibleName(), QStringLiteral("Condition matches"));
}

TEST_F(RuleSheetPreviewTest, AnIncompleteRowShowsTheSamplesValueOfItsAttribute)
{
    // A rule without conditions still opens with one empty row, which is the row under test.
    openOn(ComVantorel_FerloRule::initWithName(QStringLiteral("New")));
    ASSERT_EQ(conditionRows().size(), 1);
    Row* row = conditionRows().front();
    ASSERT_FALSE(row->isValid()) << "a new row has no value yet";
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    // No message appears for this rule, so the end of the evaluation is the only thing to wait
    // for.
    ASSERT_TRUE(waitForEvaluation());
    EXPECT_FALSE(preview().message()->isVisible()) << "a rule without conditions has no result";
    ASSERT_TRUE(rowButton()->isVisible());
    ASSERT_TRUE(rowButton()->isEnabled());
    Popover* popover = openPopover(rowButton());
    ASSERT_TRUE(popover);
    using RowType = ComVantorel_FerloRuleRowPreviewModel::RowType;
    // Reads the popover's model and not its table. Entries that are not attributes get the prefix
    // "header ", so a result header cannot pass for a value: "Name: report.pdf" against "header
    // Matched: ".
    const auto shown = [&] {
        QStringList pairs;
        for (const auto& entry : popover->model().rows())
            pairs.append((entry.type == RowType::attribute ? QString() : QStringLiteral("header ")) + entry.attribute
                         + QStringLiteral(": ") + entry.value);
        return pairs;
    };
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Name: report.pdf")}) << "no result headers for an incomplete row";

    // Another attribute lists its own value at once, the button still
    // usable while the edit waits.
    auto* content = qobject_cast<ComVantorel_FerloSimpleRowContent*>(row->rowView()->content());
    ASSERT_TRUE(content);
    ASSERT_TRUE(rowviewstest::choose(*content->attributePopUp(), QStringLiteral("extension")));
    // The delay is not fired between the choice and this check, so the new value has to come from
    // the edit itself.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("Extension: pdf")});
    EXPECT_TRUE(rowButton()->isEnabled());
    EXPECT_EQ(popover->table()->item(0, 0)->text(), QStringLiteral("Extension"));

    // Once complete, the row waits for its result like any other.
    QTest::keyClicks(valueField(row), QStringLiteral("pdf"));
    ASSERT_TRUE(row->isValid());
    // An incomplete row keeps its button usable during the wait, but a complete one has a result
    // that is now out of date, so it is dimmed.
    EXPECT_FALSE(rowButton()->isEnabled());
    delay->fire();
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    EXPECT_TRUE(rowButton()->isEnabled());
    EXPECT_EQ(rowButton()->accessibleName(), QStringLiteral("Condition matches"));
    // value(0) gives an empty string for an empty list, so a missing header fails the comparison
    // and does not stop the program.
    EXPECT_EQ(shown().value(0), QStringLiteral("header Matched: "));
}

TEST_F(RuleSheetPreviewTest, ChangesToTheConditionListEvaluateTheRuleAgain)
{
    // "zzz" is not in report.pdf, so the second condition alone makes the rule fail. Once its row
    // is removed, the "pdf" ending is left and the rule matches.
    openOn(ruleWith(QStringLiteral("Two"),
                    {leaf("name", "string ends with", QStringLiteral("pdf")),
                     leaf("name", "string contains", QStringLiteral("zzz"))},
                    {actionNamed(QStringLiteral("color"), 2)}));
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    conditionRows().at(1)->rowView()->removeButton()->click();
    settle();
    ASSERT_EQ(sheet().conditionView()->items().size(), 1);
    EXPECT_TRUE(preview().evaluator().isBeingEdited());
    EXPECT_FALSE(preview().message()->isEnabled()) << "the result of the rule before the removal no longer holds";
    delay->fire();
    EXPECT_TRUE(waitForMessage(QStringLiteral("Rule matches")));

    // A group asked for where none may go is refused, and still counts as an edit.
    openOn(ruleWith(QStringLiteral("Deep"), {any({any({any({leaf("name", "string ends with", QStringLiteral("pdf"))})})})},
                    {actionNamed(QStringLiteral("color"), 2)}));
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    // Rows 0, 1 and 2 are the three groups, one inside the other, and row 3 is the leaf. Row 2 is
    // thus the deepest group, at nesting level 2.
    Row* innermost = conditionRows().at(2);
    ASSERT_EQ(innermost->nestingLevel(), 2);
    // The refusal is told in an alert, so its answer has to be queued before the call.
    alerts.queueAnswer(0);
    EXPECT_FALSE(editor.addCondition(*innermost, true));
    EXPECT_TRUE(preview().evaluator().isBeingEdited());
}

TEST_F(RuleSheetPreviewTest, ThePanelSaysWhatToChooseAndReopensAtTheItemPreviewedLast)
{
    // Picks the visible panel by going through all of that name, since one dismissed earlier may
    // still be a child of the sheet. Gives null when none is shown.
    const auto panelShown = [this]() -> ComVantorel_FerloSamplePanel* {
        for (auto* panel : sheet().findChildren<ComVantorel_FerloSamplePanel*>(QStringLiteral("previewPanel")))
            if (panel->isVisible())
                return panel;
        return nullptr;
    };
    preview().previewButton()->click();
    ComVantorel_FerloSamplePanel* panel = panelShown();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(panel->message());
    EXPECT_EQ(panel->message()->text(), QStringLiteral("Select a file/folder to preview your rule against."));
    EXPECT_TRUE(panel->message()->isVisible());
    EXPECT_EQ(canonical(panel->directory().path()), canonical(inbox)) << "a first preview starts in the folder";
    const QString notes = inbox + QStringLiteral("/notes.txt");
    panel->selectFile(notes);
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return panel->selectedFiles() == QStringList{notes}; }, 5000));
    panel->accept();
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    settle();

    // In preview mode the button ends the preview; only the second press opens the panel again.
    preview().previewButton()->click();
    ASSERT_FALSE(preview().evaluator().isPreviewMode());
    preview().previewButton()->click();
    panel = panelShown();
    ASSERT_TRUE(panel);
    // The size is tested first so that front() is never called on an empty list while the panel is
    // still selecting.
    EXPECT_TRUE(ferlotest::processEventsUntil(
        [&] { return panel->selectedFiles().size() == 1 && canonical(panel->selectedFiles().front()) == canonical(notes); },
        5000))
        << panel->selectedFiles().join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(canonical(panel->directory().path()), canonical(inbox));
    // Rejecting closes the panel without a file, so no preview is left to start.
    panel->reject();
}

// Each fill of the popover makes its value cells anew: none may be left
// behind as a window of its own.
TEST_F(RuleSheetPreviewTest, RefillingARowPopoverWithTagsLeavesNoWindowBehind)
{
    openOn(ruleWith(QStringLiteral("Tagged"), {leaf("tags", "tags are not empty", platform::Value())},
                    {actionNamed(QStringLiteral("color"), 2)}));
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForEvaluation());
    Popover* popover = openPopover(rowButton());
    ASSERT_TRUE(popover);
    ASSERT_TRUE(popover->table()->findChild<QWidget*>(QStringLiteral("tagChips"))) << "the tags show as chips";
    // A Qt widget without a parent is a window of its own, so a label cut loose by a refill would
    // turn up among the top-level widgets.
    const auto windowLabels = [] {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            count += qobject_cast<QLabel*>(widget) != nullptr;
        return count;
    };
    // Counted after the first fill, so labels that were windows before the loop do not matter.
    const int before = windowLabels();
    // Each round goes through a full edit, wait and evaluation. Even one label left behind per
    // fill would raise the count by 20.
    for (int fill = 0; fill < 20; ++fill) {
        preview().ruleWasEdited();
        delay->fire();
        ASSERT_TRUE(waitForEvaluation());
    }
    // The count would prove little if the popover had closed on the way, so it has to be open
    // still.
    ASSERT_TRUE(popover->isOpen());
    EXPECT_EQ(windowLabels(), before);
}

// The tip is dropped when its control is hidden once its delay ends: it
// must point at something shown before any result has come.
TEST_F(RuleSheetPreviewTest, ThePreviewTipPointsAtAButtonThatIsShown)
{
    // A QPointer turns null when its widget is deleted, so a tip that pointed at a short-lived
    // button is caught and not followed.
    QList<QPointer<QWidget>> anchors;
    editor.setHelpTextShower(
        [&anchors](const QString&, QWidget* view, int, const QString&) { anchors.append(QPointer<QWidget>(view)); });
    // A database slow to read: no evaluation ends while the test looks.
    QThreadPool slow;
    // With a single thread, the blocked job below keeps every evaluation given to this pool
    // waiting in the queue.
    slow.setMaxThreadCount(1);
    QSemaphore gate;
    // The semaphore starts without permits, so the job sleeps until release() is called at the
    // end.
    slow.start([&gate] { gate.acquire(); });
    const struct {
        const char* what;
        RulePtr rule;
    } cases[] = {
        {"a complete first row", ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                                           {actionNamed(QStringLiteral("color"), 2)})},
        {"an empty first row", ComVantorel_FerloRule::initWithName(QStringLiteral("New"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openOn(c.rule);
        // Set after the sheet is opened and before the preview starts, so that the first
        // evaluation already lands in the blocked pool.
        preview().evaluator().setThreadPool(&slow);
        anchors.clear();
        ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
        settle();
        ASSERT_EQ(anchors.size(), 1);
        ASSERT_TRUE(anchors.front());
        EXPECT_TRUE(anchors.front()->isVisible());
        // Generation 0 confirms that the tip did not wait for a result.
        EXPECT_EQ(preview().evaluator().lastResult().generation, 0u) << "nothing evaluated yet";
        preview().stop();
        // The evaluator must let go of the pool, which is local to this test and ends with it.
        preview().evaluator().setThreadPool(nullptr);
    }
    // Without the release the wait below would never end. The semaphore is declared after the pool
    // and so is destroyed first, which is why the job has to be over before the test returns.
    gate.release();
    slow.waitForDone();
}

TEST_F(RuleSheetPreviewTest, TheBadgeAndMessageFadeAndSlideInAndOutUnlessMotionIsReduced)
{
    auto& reveal = preview().reveal();
    QLabel* message = preview().message();
    QLabel* badge = preview().badge();
    const QString report = inbox + QStringLiteral("/report.pdf");

    still.setReduced(false);
    ASSERT_TRUE(preview().previewFile(report));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    QVariantAnimation* in = reveal.animation();
    ASSERT_TRUE(in) << "the result comes in moving";
    // Paused, the animation no longer follows the clock, and setCurrentTime can put it at exact
    // moments.
    in->pause();
    EXPECT_EQ(in->duration(), ComVantorel_FerloPreviewStatusReveal::durationMs);
    in->setCurrentTime(0);
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(badge->isVisible());
    EXPECT_DOUBLE_EQ(reveal.opacity(), 0.0);
    EXPECT_EQ(message->maximumWidth(), ComVantorel_FerloPreviewStatusReveal::startWidth);
    // The size hint does not heed the maximum width, so it gives the room the full text needs even
    // while the label is still narrow.
    const int fitted = message->sizeHint().width();
    // Halfway, opacity and width have to lie strictly between their ends. Exact values are left
    // open, so the easing may change.
    in->setCurrentTime(in->duration() / 2);
    EXPECT_GT(reveal.opacity(), 0.0);
    EXPECT_LT(reveal.opacity(), 1.0);
    EXPECT_GT(message->maximumWidth(), ComVantorel_FerloPreviewStatusReveal::startWidth);
    EXPECT_LT(message->maximumWidth(), fitted);
    in->setCurrentTime(in->duration());
    // The reveal drops its animation at the end, so the pointer taken above must not be used from
    // here on.
    EXPECT_FALSE(reveal.animation());
    EXPECT_DOUBLE_EQ(reveal.opacity(), 1.0);
    settle();
    // The layout may give the label more room than it needs, but never less once the width limit
    // is gone.
    EXPECT_GE(message->width(), fitted) << "the whole text shows";

    // Ending the preview takes them out the same way, hidden only at the end.
    preview().previewButton()->click();
    QVariantAnimation* out = reveal.animation();
    ASSERT_TRUE(out);
    out->pause();
    out->setCurrentTime(out->duration() / 2);
    // Both stay visible while they fade; hiding them at the start would cut the movement off.
    EXPECT_TRUE(message->isVisible());
    EXPECT_GT(reveal.opacity(), 0.0);
    EXPECT_LT(reveal.opacity(), 1.0);
    EXPECT_LT(message->maximumWidth(), fitted);
    out->setCurrentTime(out->duration());
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(badge->isVisible());
    EXPECT_FALSE(reveal.animation());

    // Shift held as it starts: ten times slower.
    reveal.setSlowMotionCheck([] { return true; });
    ASSERT_TRUE(preview().previewFile(report));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return reveal.animation() != nullptr; }));
    EXPECT_EQ(reveal.animation()->duration(), 10 * ComVantorel_FerloPreviewStatusReveal::durationMs);
    // Stopping starts the way out, which is then moved straight to its end so that the next part
    // begins with the message hidden.
    preview().stop();
    ASSERT_TRUE(reveal.animation());
    reveal.animation()->setCurrentTime(reveal.animation()->duration());
    ASSERT_FALSE(message->isVisible());

    // Where the desktop asks for less motion, nothing moves.
    still.setReduced(true);
    reveal.setSlowMotionCheck(nullptr);
    ASSERT_TRUE(preview().previewFile(report));
    ASSERT_TRUE(waitForEvaluation());
    EXPECT_TRUE(message->isVisible());
    // The message is fully there as soon as the evaluation ends, with no animation object made at
    // all.
    EXPECT_FALSE(reveal.animation());
    EXPECT_DOUBLE_EQ(reveal.opacity(), 1.0);
    preview().stop();
    EXPECT_FALSE(reveal.animation());
    EXPECT_FALSE(message->isVisible());
}

// A rule that matches on its first condition while a later one fails to
// run: the next edit shows that failure on the whole rule.
TEST_F(RuleSheetPreviewTest, AnEditCarriesTheFirstRowErrorToTheWholeRule)
{
    const platform::PredicatePtr script = failingScript();
    // The last argument lets the rule match on either condition. In writeScreenshots the same two
    // conditions without it end in "Error evaluating conditions".
    openOn(ruleWith(QStringLiteral("Either"), {leaf("name", "string ends with", QStringLiteral("pdf")), script},
                    {actionNamed(QStringLiteral("color"), 2)}, 2));
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForEvaluation());
    settle();
    QToolButton* failing = conditionRows().at(1)->rowView()->previewButton();
    ASSERT_EQ(failing->accessibleName(), QStringLiteral("Error evaluating condition"));
    // Kept as a copy, so that it can be compared with the text on the whole rule after the edit.
    const QString rowError = failing->toolTip();
    ASSERT_FALSE(rowError.isEmpty());
    ASSERT_EQ(preview().message()->text(), QStringLiteral("Rule matches"));
    ASSERT_FALSE(preview().ruleError());

    preview().ruleWasEdited();
    // An absent error turns into an empty string here. The row's text was checked to be non-empty,
    // so the two cannot agree by accident.
    EXPECT_EQ(preview().ruleError().value_or(QString()), rowError);
    EXPECT_EQ(preview().message()->text(), QStringLiteral("Error evaluating conditions"));
    EXPECT_EQ(preview().message()->toolTip(), rowError);
    EXPECT_FALSE(preview().message()->isEnabled()) << "dimmed until the rule is evaluated again";

    // The evaluation that follows shows the rule's own result again.
    delay->fire();
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    EXPECT_FALSE(preview().ruleError());
}

TEST_F(RuleSheetPreviewTest, ThePanelsOkStartsThePreviewAfterTheWait)
{
    auto manual = std::make_unique<ManualPreviewDelay>();
    // The preview takes ownership of the delay, so a plain pointer is kept to fire it by hand.
    ManualPreviewDelay* wait = manual.get();
    // This wait is separate from the one after edits, which the fixture's own delay stands for.
    preview().setPanelDelay(std::move(manual));
    const QString report = inbox + QStringLiteral("/report.pdf");
    // A failed assertion inside a lambda leaves only the lambda, so the missing panel is handled
    // by a return and the test goes on to its own checks.
    const auto accept = [&] {
        preview().previewButton()->click();
        auto* panel = sheet().findChild<ComVantorel_FerloSamplePanel*>(QStringLiteral("previewPanel"));
        EXPECT_TRUE(panel);
        if (!panel)
            return;
        panel->selectFile(report);
        ASSERT_TRUE(ferlotest::processEventsUntil([&] { return panel->selectedFiles() == QStringList{report}; }, 5000));
        panel->accept();
        EXPECT_FALSE(panel->isVisible());
    };
    accept();
    EXPECT_FALSE(preview().evaluator().isPreviewMode()) << "nothing starts while the panel goes";
    // The list holds one entry, so accepting asked for a single wait.
    EXPECT_EQ(wait->lengths, QList<int>{500});
    wait->fire();
    EXPECT_TRUE(preview().evaluator().isPreviewMode());
    EXPECT_EQ(preview().previewButton()->toolTip(), QStringLiteral("Previewing “report.pdf”. Click to stop preview."));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));

    // The sheet's preview ended in the meantime: the chosen file waits no more.
    preview().stop();
    settle();
    accept();
    // The order matters: the file is chosen, the preview is stopped and only then the wait ends.
    // The late firing must find nothing left to start.
    preview().stop();
    wait->fire();
    EXPECT_FALSE(preview().evaluator().isPreviewMode());
}

TEST_F(RuleSheetPreviewTest, AHeldRowButtonShowsItsImageLightened)
{
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    settle();
    QToolButton* button = rowButton();
    // The pixmap is taken at a ratio of 1.0 so that the screen's scaling plays no part, and
    // converted to one format so that the two images compare pixel by pixel.
    const auto image = [button] { return button->icon().pixmap(button->iconSize(), 1.0).toImage().convertToFormat(QImage::Format_ARGB32); };
    const QImage normal = image();
    ASSERT_FALSE(normal.isNull());

    // The press has no release yet, which keeps the button down while its image is read.
    QTest::mousePress(button, Qt::LeftButton);
    ASSERT_TRUE(button->isDown());
    const QImage held = image();
    // The loop reads both images with the same coordinates, so their sizes have to agree first.
    ASSERT_EQ(held.size(), normal.size());
    int opaque = 0;
    for (int y = 0; y < normal.height(); ++y)
        for (int x = 0; x < normal.width(); ++x) {
            const QColor before = normal.pixelColor(x, y);
            const QColor after = held.pixelColor(x, y);
            EXPECT_EQ(after.alpha(), before.alpha()) << x << "," << y << ": the shape stays";
            // Colours are compared on fully opaque pixels only; the others are checked for
            // unchanged alpha alone.
            if (before.alpha() != 255)
                continue;
            // A channel of 100 has to become 100 * 0.7 + 76.5 = 146.5, give or take 2, while a
            // channel of 255 stays as it is.
            ++opaque;
            // White over the image at 30 %.
            for (const auto& [was, is] : {std::pair{before.red(), after.red()}, std::pair{before.green(), after.green()},
                                         std::pair{before.blue(), after.blue()}})
                EXPECT_NEAR(is, was * 0.7 + 255 * 0.3, 2.0) << x << "," << y;
        }
    // An icon without opaque pixels would pass the loop without a single colour check, so at least
    // one has to be found.
    EXPECT_GT(opaque, 0);

    // Releasing over the button completes a click and may open the row's popover, which is closed
    // again below.
    QTest::mouseRelease(button, Qt::LeftButton);
    EXPECT_EQ(image(), normal);
    if (Popover* popover = preview().popoverOf(button))
        popover->close();
}

} // namespace

// Runs in the inner process only, from the last test of the file. It stands between two unnamed
// namespaces because a member function has to be defined in a namespace that encloses its class.
void RuleSheetPreviewTest::writeScreenshots()
{
    ASSERT_TRUE(QDir().mkpath(ferlotest::screensFolder() + QStringLiteral("/editor-preview")));
    // Fits the sheet and lets events settle before the grab, so the picture shows the final
    // layout. A failed grab is reported but does not stop the pictures after it.
    const auto shoot = [this](const QString& name) {
        sheet().fitToContent();
        settle();
        EXPECT_TRUE(ferlotest::grabWindowToFile(&sheet(), screenPath(name))) << name.toStdString();
    };
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    shoot(QStringLiteral("matches"));
    rowButton()->click();
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return preview().popoverOf(rowButton())->isOpen(); }));
    shoot(QStringLiteral("row-popover"));
    platform::ui::Popover* box = preview().popoverOf(rowButton())->popover();
    // The drag starts just inside the bottom edge of the popover and carries it far enough to come
    // off its button.
    ferlotest::dragWithMouse(box, QPoint(box->width() / 2, box->height() - 3), QPoint(-60, 50));
    ASSERT_TRUE(box->isDetached());
    shoot(QStringLiteral("row-popover-detached"));
    preview().popoverOf(rowButton())->close();
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/notes.txt")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule does not match")));
    shoot(QStringLiteral("does-not-match"));
    // The delay is not fired before the picture, so the dimmed state of a waiting result is what
    // gets drawn.
    preview().ruleWasEdited();
    shoot(QStringLiteral("editing"));
    delay->fire();
    ASSERT_TRUE(waitForEvaluation());
    QTest::mousePress(rowButton(), Qt::LeftButton);
    shoot(QStringLiteral("row-button-held"));
    // The button is let go outside its area, which Qt does not count as a click, so no popover
    // opens over the next pictures.
    QTest::mouseRelease(rowButton(), Qt::LeftButton, {}, QPoint(-5, -5));
    // The old result leaves before motion is turned on, so the only animation that follows is the
    // new one coming in.
    preview().stop();
    still.setReduced(false);
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return preview().reveal().animation() != nullptr; }));
    // Paused and set to half its time, the animation gives the same picture on a slow and a fast
    // machine.
    preview().reveal().animation()->pause();
    preview().reveal().animation()->setCurrentTime(ComVantorel_FerloPreviewStatusReveal::durationMs / 2);
    shoot(QStringLiteral("fading-in"));
    // Moved to its end before motion is reduced again, so that no half-shown message stays behind.
    preview().reveal().animation()->setCurrentTime(ComVantorel_FerloPreviewStatusReveal::durationMs);
    still.setReduced(true);

    const platform::PredicatePtr script = failingScript();
    openOn(ruleWith(QStringLiteral("Checked by a script"),
                    {leaf("name", "string ends with", QStringLiteral("pdf")), script},
                    {actionNamed(QStringLiteral("color"), 2)}));
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Error evaluating conditions")));
    shoot(QStringLiteral("error"));

    openOn(ComVantorel_FerloRule::initWithName(QStringLiteral("New")));
    ASSERT_TRUE(preview().previewFile(inbox + QStringLiteral("/report.pdf")));
    ASSERT_TRUE(waitForEvaluation());
    Popover* popover = openPopover(rowButton());
    ASSERT_TRUE(popover);
    shoot(QStringLiteral("incomplete-row"));
    popover->close();
    // The first press ends the running preview and the second opens the panel.
    preview().previewButton()->click();
    preview().previewButton()->click();
    auto* panel = sheet().findChild<ComVantorel_FerloSamplePanel*>(QStringLiteral("previewPanel"));
    ASSERT_TRUE(panel);
    // The panel reopens at the item previewed last but selects it only after its folder is read,
    // so the picture waits for that.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return !panel->selectedFiles().isEmpty(); }, 5000));
    settle();
    // The panel is a window of its own and is grabbed directly, since shoot draws the sheet.
    EXPECT_TRUE(ferlotest::grabWindowToFile(panel, screenPath(QStringLiteral("panel"))));
    panel->reject();

    // A long text in a row's preview, collapsed; then the popover widened
    // with its grip, where the text takes fewer lines and fits.
    QFile minutes(inbox + QStringLiteral("/minutes.txt"));
    ASSERT_TRUE(minutes.open(QIODevice::WriteOnly));
    // Eight times 49 bytes make 392 in a single line without breaks, so the number of lines shown
    // depends only on the popover's width.
    for (int sentence = 0; sentence < 8; ++sentence)
        minutes.write("Minutes of the board meeting held in the spring. ");
    // Closing writes the buffered text out; the preview would otherwise read an empty or shortened
    // file.
    minutes.close();
    openOn(ruleWith(QStringLiteral("Minutes"), {leaf("textContent", "content contains", QStringLiteral("board"))},
                    {actionNamed(QStringLiteral("color"), 2)}));
    ASSERT_TRUE(preview().previewFile(minutes.fileName()));
    ASSERT_TRUE(waitForMessage(QStringLiteral("Rule matches")));
    Popover* text = openPopover(rowButton());
    ASSERT_TRUE(text);
    const int row = text->model().textContentRow();
    // A negative row would mean the popover lists no text content, and the cell lookups below need
    // a valid row.
    ASSERT_GE(row, 0);
    // The cell is looked up anew on each try, because the text may arrive after the table is
    // filled and the cell may not exist yet.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] {
        QWidget* cell = text->table()->cellWidget(row, 1);
        const QLabel* label = cell ? cell->findChild<QLabel*>() : nullptr;
        return label && label->text().contains(QStringLiteral("spring"));
    }));
    shoot(QStringLiteral("row-popover-long-text"));
    EXPECT_EQ(text->table()->rowHeight(row), Popover::collapsedRowHeight);
    auto* grip = text->popover()->findChild<platform::ui::PopoverResizeGrip*>();
    ASSERT_TRUE(grip);
    // As wide as the sheet lets it be: it moves left to stay inside.
    ferlotest::dragWithMouse(grip, grip->rect().center(), QPoint(300, 0));
    // The row gives up its collapsed height once the wider popover can show the whole text, so a
    // changed height marks the end of the widening.
    ASSERT_TRUE(ferlotest::processEventsUntil([&] { return text->table()->rowHeight(row) != Popover::collapsedRowHeight; }));
    settle();
    // Grabbed directly, because shoot would first fit the sheet to its content and could move what
    // was just widened.
    EXPECT_TRUE(ferlotest::grabWindowToFile(&sheet(), screenPath(QStringLiteral("row-popover-widened"))));
    text->close();
}

namespace {

// The test runs itself a second time. The outer run lists the paths and starts the helper, the
// helper runs this same test with the variable set, and that inner run takes the pictures.
TEST_F(RuleSheetPreviewTest, WritesThePreviewStatesAndARowPopoverUnderXvfb)
{
    // Without this branch the inner run would start yet another one in place of drawing.
    if (qEnvironmentVariableIsSet(childVariable))
        return writeScreenshots();
    QStringList paths;
    for (const QString& name : screenNames)
        paths.append(screenPath(name));
    // The filter ends in a star, so the beginning of this test's name is enough. Renaming the test
    // means changing the filter as well.
    const ferlotest::XvfbRun run = ferlotest::writeScreenshotsUnderXvfb(
        childVariable, QStringLiteral("RuleSheetPreviewTest.WritesThePreviewStates*"), paths, 400);
    // A machine without the tool skips the test and does not fail it. This is asked first, as a
    // run that never took place has no success to report.
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}

} // namespace
} // namespace sheettest
