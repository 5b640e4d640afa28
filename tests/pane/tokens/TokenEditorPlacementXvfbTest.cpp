// The editors of one token of a pattern on a real X server (Xvfb): the date
// pattern editor opened on a date token of the name pattern editor, and the
// dynamic tag editor opened on a dynamic tag of the tag field, each point
// their tail at that token's chip and leave the field it stands in in
// sight, at scale 1 and 2.

#include "model/tokens/DynamicTagToken.h"
#include "model/tokens/FilenameFormatToken.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/DatePatternEditorController.h"
#include "pane/tokens/DynamicTagEditorController.h"
#include "pane/tokens/TagField.h"
#include "platform/ui/MotionSetting.h"
#include "tests/pane/tokens/PopoverPointing.h"
#include "tests/support/widgets/RealInput.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr const char* childVariable = "FERLO_TOKEN_EDITOR_PLACEMENT_CHILD";

using platform::Array;
using platform::Value;
using FilenameToken = ComVantorel_FerloFilenameFormatToken;

// A window with a row's field above room for the popovers.
struct PlacementWindow {
    PlacementWindow()
    {
        ferloRegisterTokenClasses();
        motion.setReduced(true);
        layout->addSpacing(80);
    }
    void show(QWidget* field)
    {
        layout->addWidget(field);
        layout->addStretch(1);
        window.resize(760, 620);
        window.show();
        ferlotest::processEventsUntil([this] { return window.isVisible(); });
    }

    platform::ui::MotionSetting motion;
    QWidget window;
    QVBoxLayout* layout = new QVBoxLayout(&window);
};

void runDatePatternCase()
{
    PlacementWindow sheet;
    ComVantorel_FerloFilenamePatternEditorController editor;
    editor.setMotionSetting(&sheet.motion);
    editor.setBeep([] {});
    auto* row = new ComVantorel_FerloTokenField(editor.tokenClassName());
    sheet.show(row);
    editor.attachToField(row);
    // The date token well right of the field's middle, where a tail aimed
    // at the whole field would miss it.
    const Array pattern{Value(QStringLiteral("Scanned document from the office printer ")),
                        Value(FilenameToken::tokenWithName(QStringLiteral("dateAdded")))};
    row->setElements(pattern);
    editor.runForWindow(&sheet.window, QVariant(), QVariant::fromValue(pattern), row, {});
    ferlotest::processEventsUntil([&] { return editor.isOpen() && editor.editField()->isVisible(); });
    const platform::ObjectPtr date = editor.editField()->elements().at(1).toObject();
    editor.editDateFormat(date);
    ComVantorel_FerloDatePatternEditorController* dates = editor.dateController();
    ASSERT_TRUE(dates && dates->popover());
    ferlotest::processEventsUntil([dates] { return dates->popover()->isVisible(); });
    tokenstest::expectPointsAtTokenInSight(*dates->popover(), *editor.editField(), date, "date pattern editor");
    dates->close();
    editor.close();
}

void runDynamicTagCase()
{
    PlacementWindow sheet;
    auto* field = new ComVantorel_FerloTagField;
    field->setMotionSetting(&sheet.motion);
    sheet.show(field);
    auto client = ComVantorel_FerloDynamicTagToken::initWithName(QStringLiteral("Client"), QStringLiteral("Client"));
    client->setSubTokens({Value(FilenameToken::tokenWithName(QStringLiteral("name")))});
    field->setObjectValue({Value(QStringLiteral("Inbox")), Value(QStringLiteral("Invoices")),
                           Value(QStringLiteral("Receipts")), Value(platform::ObjectPtr(client))});
    field->sizeToFit();
    field->setFocus();
    QApplication::processEvents();
    field->editDynamicTag(client);
    ComVantorel_FerloDynamicTagEditorController* editor = field->dynamicTagEditor();
    ASSERT_TRUE(editor && editor->popover());
    ferlotest::processEventsUntil([editor] { return editor->popover()->isVisible(); });
    tokenstest::expectPointsAtTokenInSight(*editor->popover(), *field, client, "dynamic tag editor");
    // Placed again as the window changes size, it still points at the tag.
    sheet.window.resize(sheet.window.width() + 60, sheet.window.height());
    ferlotest::processEventsUntil([&] { return sheet.window.width() > 760; });
    tokenstest::expectPointsAtTokenInSight(*editor->popover(), *field, client, "dynamic tag editor, window widened");
    editor->close();
}

void runPlacementCases()
{
    runDatePatternCase();
    runDynamicTagCase();
}

TEST(TokenEditorPlacementXvfbTest, DateAndDynamicTagEditorsPointAtTheirTokenAndLeaveTheFieldInSight)
{
    for (const char* scale : {"1", "2"})
        ferlotest::runWithRealInput(
            childVariable, runPlacementCases,
            QStringLiteral("TokenEditorPlacementXvfbTest.DateAndDynamicTagEditorsPointAtTheirTokenAndLeaveTheFieldInSight"),
            QString::fromLatin1(scale));
}

} // namespace
