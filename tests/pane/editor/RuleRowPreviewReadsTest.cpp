// What a condition row's preview reads of the sample, in the rule editor
// sheet on real widgets (offscreen): a closed preview reads nothing while
// the rule is edited.

#include "tests/pane/editor/SheetPreviewTestSupport.h"
#include "tests/pane/editor/rowviews/RowViewsTestSupport.h"

#include <QTest>

namespace sheettest {
namespace {

// A closed row preview reads nothing: with the popover of an incomplete
// "Contents" row closed, ten keys typed in another row run the text tool
// no more; opened again, the popover reads the text once.
TEST_F(RuleSheetPreviewTest, AClosedRowPreviewReadsNothingWhileTheRuleIsTyped)
{
    const QString runs = root.filePath(QStringLiteral("runs"));
    const auto runCount = [&] {
        QFile log(runs);
        return log.open(QIODevice::ReadOnly) ? int(log.readAll().count("run")) : 0;
    };
    // A damaged document: the text tool fails on it, so no text is kept and
    // every read of it runs the tool.
    installTextTool("echo run >> '" + runs.toUtf8() + "'\nexit 5\n");
    const QString document = inbox + QStringLiteral("/minutes.pdf");
    QFile pdf(document);
    ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
    pdf.write("%PDF-1.4\n");
    pdf.close();
    Row* added = editor.addCondition(*conditionRows().front(), false);
    ASSERT_TRUE(added);
    auto* content = qobject_cast<ComVantorel_FerloSimpleRowContent*>(added->rowView()->content());
    ASSERT_TRUE(content);
    ASSERT_TRUE(rowviewstest::choose(*content->attributePopUp(), QStringLiteral("textContent")));
    ASSERT_FALSE(added->isValid());
    ASSERT_TRUE(preview().previewFile(document));
    ASSERT_TRUE(waitForEvaluation());
    QToolButton* button = added->rowView()->previewButton();
    Popover* popover = openPopover(button);
    ASSERT_TRUE(popover);
    const int row = popover->model().textContentRow();
    ASSERT_GE(row, 0);
    const auto failed = [&] {
        return popover->model().rows().value(row).value.startsWith(QStringLiteral("Could not import text"));
    };
    ASSERT_TRUE(ferlotest::processEventsUntil(failed));
    EXPECT_EQ(runCount(), 1);
    popover->close();
    settle();
    const quint64 loads = popover->model().recordNumber();

    QLineEdit* field = valueField(conditionRows().front());
    ASSERT_TRUE(field);
    field->setFocus();
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("0123456789"));
    settle();
    ASSERT_EQ(field->text(), QStringLiteral("pdf0123456789"));
    EXPECT_EQ(popover->model().recordNumber(), loads) << "the closed preview was loaded again";

    ASSERT_EQ(openPopover(button), popover);
    ASSERT_TRUE(ferlotest::processEventsUntil(failed));
    EXPECT_EQ(runCount(), 2) << "one read when it opened again, none while it was closed";
}

} // namespace
} // namespace sheettest
