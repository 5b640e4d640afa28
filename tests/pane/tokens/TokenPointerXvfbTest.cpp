// The pattern editor's drag tokens under a real pointer, on an X server
// (Xvfb, the pointer moved by xdotool): a click without movement inserts
// the token once; a press moved past the drag threshold carries it into the
// edit field where it is let go; let go outside the program, the drag
// leaves every pattern as it was. In the edit field, a chip pressed and
// moved past the drag threshold moves to where it is let go, neither copied
// nor lost; pressed and let go within the threshold, it stays.

#include "model/tokens/FilenameFormatToken.h"
#include "tests/pane/tokens/PatternDescription.h"
#include "model/tokens/Registration.h"
#include "pane/tokens/FilenamePatternEditorController.h"
#include "pane/tokens/TokenPalette.h"
#include "platform/ui/MotionSetting.h"
#include "tests/support/widgets/RealInput.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QApplication>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr const char* childVariable = "FERLO_TOKEN_POINTER_CHILD";

using platform::Array;
using platform::Value;
using Editor = ComVantorel_FerloFilenamePatternEditorController;

using ferlotest::RealInput;

struct PointerSheet {
    PointerSheet()
    {
        ferloRegisterTokenClasses();
        motion.setReduced(true);
        editor.setMotionSetting(&motion);
        editor.setBeep([] {});
        window.setWindowFlags(Qt::FramelessWindowHint);
        row = new ComVantorel_FerloTokenField(editor.tokenClassName());
        auto* layout = new QVBoxLayout(&window);
        layout->addSpacing(100);
        layout->addWidget(row);
        layout->addStretch(1);
        window.setGeometry(0, 0, 640, 520);
        window.show();
        ferlotest::processEventsUntil([&] { return window.isVisible(); });
        editor.attachToField(row);
        const Array pattern{Value(QStringLiteral("A"))};
        row->setElements(pattern);
        editor.runForWindow(&window, QVariant(), QVariant::fromValue(pattern), row, {});
        ferlotest::processEventsUntil([&] { return editor.isOpen(); });
        QApplication::processEvents();
    }

    ComVantorel_FerloTokenField* dragToken(const QString& label) const
    {
        ComVantorel_FerloTokenPalette* box = editor.dragTokenBox();
        for (qsizetype i = 0; i < box->count(); ++i)
            if (box->field(i)->displayText() == label)
                return box->field(i);
        return nullptr;
    }
    static QPoint centerOf(QWidget* widget) { return RealInput::globalCentre(widget); }
    // The middle of the edit field's chip at `position`, on the screen.
    QPoint chipCenter(qsizetype position) const
    {
        ComVantorel_FerloTokenField* edit = editor.editField();
        return RealInput::screenPoint(edit, edit->rectForToken(edit->tokenAt(position)).center());
    }

    QString pattern() const { return tokenstest::describePattern(editor.editField()->elements()); }

    platform::ui::MotionSetting motion;
    QWidget window;
    Editor editor;
    ComVantorel_FerloTokenField* row = nullptr;
};

void runPointerCases()
{
    PointerSheet sheet;
    ComVantorel_FerloTokenField* name = sheet.dragToken(QStringLiteral("name"));
    ComVantorel_FerloTokenField* kind = sheet.dragToken(QStringLiteral("kind"));
    ASSERT_TRUE(name && kind);
    ASSERT_EQ(sheet.pattern(), QStringLiteral("A"));

    // A click without movement: inserted once, at the end.
    ASSERT_TRUE(RealInput::click(name));
    EXPECT_EQ(sheet.pattern(), QStringLiteral("A<name>"));

    // A press moved a point or two at a time into the edit field carries the token there.
    ComVantorel_FerloTokenField* edit = sheet.editor.editField();
    const QPoint end = RealInput::screenPoint(edit, QPoint(edit->width() - 20, edit->height() / 2));
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(PointerSheet::centerOf(kind), end)));
    ferlotest::processEventsUntil([&] { return sheet.pattern().contains(QStringLiteral("kind")); });
    EXPECT_EQ(sheet.pattern(), QStringLiteral("A<name><kind>"));

    // Let go outside the window: no pattern changes.
    const QString before = sheet.pattern();
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(PointerSheet::centerOf(name), QPoint(900, 700))));
    EXPECT_EQ(sheet.pattern(), before);
}

void runMoveCases()
{
    PointerSheet sheet;
    for (const QString& label : {QStringLiteral("name"), QStringLiteral("kind")}) {
        ComVantorel_FerloTokenField* token = sheet.dragToken(label);
        ASSERT_TRUE(token);
        ASSERT_TRUE(RealInput::click(token));
    }
    ASSERT_EQ(sheet.pattern(), QStringLiteral("A<name><kind>"));
    ComVantorel_FerloTokenField* edit = sheet.editor.editField();

    // <kind> pressed and carried before the "A": moved, not copied.
    const QPoint start = RealInput::screenPoint(edit, QPoint(edit->frameWidth() + 1, edit->height() / 2));
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(sheet.chipCenter(2), start)));
    ferlotest::processEventsUntil([&] { return sheet.pattern() != QStringLiteral("A<name><kind>"); });
    EXPECT_EQ(sheet.pattern(), QStringLiteral("<kind>A<name>"));

    // <name> pressed, moved a point and let go: it stays where it was.
    const QPoint name = sheet.chipCenter(2);
    ASSERT_TRUE(RealInput::run(RealInput::moveTo(name) + QStringList{QStringLiteral("mousedown"), QStringLiteral("1"), QStringLiteral("sleep"),
                                               QStringLiteral("0.05")}
                        + RealInput::moveTo(name + QPoint(-1, 0))
                        + QStringList{QStringLiteral("sleep"), QStringLiteral("0.05"), QStringLiteral("mouseup"),
                                      QStringLiteral("1")}));
    QApplication::processEvents();
    EXPECT_EQ(sheet.pattern(), QStringLiteral("<kind>A<name>"));

    // <name> carried to the start, over the token already there.
    ASSERT_TRUE(RealInput::run(RealInput::dragCommands(sheet.chipCenter(2), start)));
    ferlotest::processEventsUntil([&] { return sheet.pattern() != QStringLiteral("<kind>A<name>"); });
    EXPECT_EQ(sheet.pattern(), QStringLiteral("<name><kind>A"));
}

void runUnderXvfb(const std::function<void()>& cases, const QString& filter)
{
    ferlotest::runWithRealInput(childVariable, cases, filter);
}

TEST(TokenPointerXvfbTest, AClickInsertsOnceADragCarriesTheTokenAndADropOutsideChangesNothing)
{
    runUnderXvfb(runPointerCases,
                 QStringLiteral("TokenPointerXvfbTest.AClickInsertsOnceADragCarriesTheTokenAndADropOutsideChangesNothing"));
}

TEST(TokenPointerXvfbTest, AChipDraggedWithinTheEditFieldMovesAndAShortPressLeavesItInPlace)
{
    runUnderXvfb(runMoveCases,
                 QStringLiteral("TokenPointerXvfbTest.AChipDraggedWithinTheEditFieldMovesAndAShortPressLeavesItInPlace"));
}

} // namespace
