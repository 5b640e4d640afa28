// A condition row's preview as a keyboard user, a pointer and a screen
// reader meet it in the rule editor sheet, on Qt's X platform under Xvfb:
// Space on the row's button opens it with the focus on its named close
// button (read so by AT-SPI); dragged off its row with the real pointer it
// stays open while the user types elsewhere in the sheet, and its close
// button closes it; opened again it is back on its row, and Escape closes
// it, the focus back on the row's button.

#include "tests/pane/editor/RuleSheetTestSupport.h"

#include "model/files/Folder.h"
#include "pane/editor/preview/RuleRowPreviewController.h"
#include "pane/editor/preview/SheetPreview.h"
#include "tests/support/widgets/AccessibilityTree.h"
#include "tests/support/widgets/RealInput.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

namespace sheettest {
namespace {

constexpr const char* childVariable = "FERLO_ROW_PREVIEW_XVFB_CHILD";
using ferlotest::RealInput;

class RuleRowPreviewXvfbTest : public SheetTest {
protected:
    void tryTheRowPreview();
};

void RuleRowPreviewXvfbTest::tryTheRowPreview()
{
    ferlotest::AccessibilityTree reader;
    ASSERT_TRUE(reader.start()) << reader.errorString().toStdString();
    QTemporaryDir root;
    const QString inbox = root.filePath(QStringLiteral("Inbox"));
    ASSERT_TRUE(QDir().mkpath(inbox));
    QFile report(inbox + QStringLiteral("/report.pdf"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.close();
    const auto folder = ComVantorel_FerloFolder::folderWithPath(inbox);
    ASSERT_TRUE(folder);
    openWithKeyboard(ruleWith(QStringLiteral("Reports"), {leaf("name", "string ends with", QStringLiteral("pdf"))},
                              {actionNamed(QStringLiteral("color"), 2)}),
                     folder);
    ComVantorel_FerloSheetPreview& preview = *editor.preview();
    ASSERT_TRUE(preview.previewFile(report.fileName()));
    ASSERT_TRUE(RealInput::waitFor([&] { return preview.message()->text() == QLatin1String("Rule matches"); }));
    QToolButton* button = conditionRows().front()->rowView()->previewButton();
    ASSERT_TRUE(RealInput::waitFor([button] { return button->isVisible() && button->isEnabled(); }));

    // Space on the row's button: the preview opens, the focus on its close button.
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RealInput::waitFor([button] { return button->hasFocus(); }));
    ASSERT_TRUE(RealInput::key(QStringLiteral("space")));
    ComVantorel_FerloRuleRowPreviewController* row = preview.popoverOf(button);
    ASSERT_TRUE(row);
    ASSERT_TRUE(RealInput::waitFor([row] { return row->isOpen(); }));
    platform::ui::Popover* box = row->popover();
    ASSERT_TRUE(RealInput::waitFor([box] { return box->closeButton()->hasFocus(); }));
    ferlotest::expectFocusReadAs(reader, box->closeButton());
    EXPECT_EQ(box->closeButton()->accessibleName(), QStringLiteral("Close"));

    // Dragged off by its frame, it stays while the user types the rule's name.
    const QPoint start = box->pos();
    const QPoint frame(box->width() / 2, box->height() - 3);
    const QPoint from = RealInput::screenPoint(box, frame);
    const QPoint by = (QPointF(-80, 60) * box->devicePixelRatioF()).toPoint();
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(from, from + by)));
    ASSERT_TRUE(RealInput::waitFor([box] { return box->isDetached(); }));
    EXPECT_NE(box->pos(), start);
    ASSERT_TRUE(RealInput::click(sheet().nameField()));
    ASSERT_TRUE(RealInput::waitFor([this] { return sheet().nameField()->hasFocus(); }));
    ASSERT_TRUE(RealInput::key(QStringList{QStringLiteral("End")}));
    ASSERT_TRUE(RealInput::type(QStringLiteral(" 2026")));
    ASSERT_TRUE(RealInput::waitFor([this] { return sheet().nameField()->text() == QLatin1String("Reports 2026"); }));
    EXPECT_TRUE(row->isOpen()) << "the detached preview closed on a click elsewhere";
    ASSERT_TRUE(RealInput::click(box->closeButton()));
    ASSERT_TRUE(RealInput::waitFor([row] { return !row->isOpen(); }));

    // Opened again: on its row, and Escape closes it.
    button->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(RealInput::waitFor([button] { return button->hasFocus(); }));
    ASSERT_TRUE(RealInput::key(QStringLiteral("space")));
    ASSERT_TRUE(RealInput::waitFor([row] { return row->isOpen(); }));
    EXPECT_FALSE(box->isDetached());
    ASSERT_TRUE(RealInput::waitFor([box] { return box->closeButton()->hasFocus(); }));
    ASSERT_TRUE(RealInput::key(QStringLiteral("Escape")));
    ASSERT_TRUE(RealInput::waitFor([row] { return !row->isOpen(); }));
    EXPECT_TRUE(RealInput::waitFor([button] { return button->hasFocus(); })) << "the focus went back to the row";
    EXPECT_TRUE(editor.ruleSheet()) << "Escape closed the preview, not the sheet";
}

TEST_F(RuleRowPreviewXvfbTest, OpenedFromTheKeyboardReadByNameDraggedOffAndClosed)
{
    if (qEnvironmentVariableIsSet(childVariable))
        return tryTheRowPreview();
    ferlotest::AccessibilityTree::enableForChildren();
    const ferlotest::XvfbRun run = ferlotest::runThisProgramUnderXvfb(
        childVariable, QStringLiteral("RuleRowPreviewXvfbTest.*"), QStringLiteral("1920x1200x24"));
    if (!run.available)
        GTEST_SKIP() << "xvfb-run is not installed";
    EXPECT_TRUE(run.succeeded) << run.output.toStdString();
}

} // namespace
} // namespace sheettest
