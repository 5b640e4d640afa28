/*
 * Checks the colour label picker, the value display and the tag chip painter. The fixture stacks a
 * line edit, the picker and the display in one window, so Tab can be followed from the first to
 * the last. The picker tests send keys and clicks and compare the value reached with the signals
 * counted on the way. The chip test uses none of these widgets: it paints into an image and reads
 * a pixel back.
 */
#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/LabelColourTable.h"
#include "platform/ui/TagChipsPainter.h"
#include "platform/ui/ValueDisplay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace platform::ui {
namespace {

class SmallPiecesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        before_ = new QLineEdit(window_.get());
        picker_ = new ColorLabelPicker(window_.get());
        display_ = new ValueDisplay(window_.get());
        display_->setAccessibleName(QStringLiteral("Pattern"));
        layout->addWidget(before_);
        layout->addWidget(picker_);
        layout->addWidget(display_);
        window_->resize(320, 160);
        window_->show();
        window_->activateWindow();
        // Keyboard focus needs an active window. A fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }

    std::unique_ptr<QWidget> window_;
    // Owned by window_ through Qt's parent links, as are the two below: never delete them by hand.
    QLineEdit* before_ = nullptr;
    ColorLabelPicker* picker_ = nullptr;
    ValueDisplay* display_ = nullptr;
};

TEST_F(SmallPiecesTest, TheColourPickerIsOneTabStopWorkedByItsKeys)
{
    QSignalSpy changes(picker_, &ColorLabelPicker::valueChanged);
    QSignalSpy confirmations(picker_, &ColorLabelPicker::activated);
    before_->setFocus();
    QTest::keyClick(before_, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), picker_);
    // Each pair is a key and the value expected after it, starting from 0. Right at 7 and Left at
    // 0 stay put instead of wrapping round, so eight keys make six changes.
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_Right, 1}, {Qt::Key_Right, 2}, {Qt::Key_Left, 1}, {Qt::Key_End, 7},
        {Qt::Key_Right, 7}, {Qt::Key_Home, 0},  {Qt::Key_Left, 0}, {Qt::Key_Right, 1},
    };
    for (const auto& [key, value] : steps) {
        QTest::keyClick(picker_, key);
        EXPECT_EQ(picker_->value(), value) << key;
        EXPECT_TRUE(picker_->swatch(value)->isChecked());
        EXPECT_EQ(picker_->accessibleDescription(), LabelColourTable::name(value));
    }
    EXPECT_EQ(changes.count(), 6) << "no signal where the value stays";
    EXPECT_TRUE(confirmations.isEmpty());
    QTest::keyClick(picker_, Qt::Key_Return);
    QTest::keyClick(picker_, Qt::Key_Space);
    ASSERT_EQ(confirmations.count(), 2);
    EXPECT_EQ(confirmations.at(0).at(0).toInt(), 1);
    QTest::keyClick(picker_, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), display_) << "the swatches are no Tab stops";
}

TEST_F(SmallPiecesTest, TheColourPickerNamesEverySwatchAndTakesClicks)
{
    QSignalSpy confirmations(picker_, &ColorLabelPicker::activated);
    const QStringList names{"No label", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Grey"};
    for (int index = 0; index < LabelColourTable::count; ++index) {
        EXPECT_EQ(picker_->swatch(index)->accessibleName(), names[index]);
        // Index 0 stands for no label, so it alone has an invalid colour.
        EXPECT_EQ(LabelColourTable::colour(index).isValid(), index != 0);
    }
    EXPECT_FALSE(picker_->accessibleName().isEmpty());
    QTest::mouseClick(picker_->swatch(4), Qt::LeftButton);
    EXPECT_EQ(picker_->value(), 4);
    QTest::mouseClick(picker_->swatch(4), Qt::LeftButton);
    EXPECT_TRUE(picker_->swatch(4)->isChecked()) << "a second click keeps the colour";
    // Both clicks confirm, although the second changes no value.
    EXPECT_EQ(confirmations.count(), 2);
    // The values run from 0 to 7. One outside is ignored, not clamped: clamping -1 would leave 0
    // here instead of 4.
    picker_->setValue(8);
    picker_->setValue(-1);
    EXPECT_EQ(picker_->value(), 4);
}

TEST_F(SmallPiecesTest, TheValueDisplayElidesItsTextBeforeItsChipsAndTellsTheWholeOfIt)
{
    const QString text = QStringLiteral("A rather long name pattern that will never fit in the room of this row");
    display_->setText(text);
    display_->setTags({QStringLiteral("invoice"), QStringLiteral("2026")});
    display_->resize(240, display_->sizeHint().height());
    EXPECT_NE(display_->shownText(), text);
    // 0x2026 is the ellipsis character, which marks the text as cut.
    EXPECT_TRUE(display_->shownText().endsWith(QChar(0x2026)));
    EXPECT_EQ(display_->toolTip(), text + QStringLiteral(" invoice, 2026"));
    EXPECT_EQ(display_->accessibleDescription(), display_->toolTip());
    EXPECT_EQ(display_->focusPolicy() & Qt::TabFocus, Qt::TabFocus);

    display_->setText(QStringLiteral("Short"));
    EXPECT_EQ(display_->shownText(), QStringLiteral("Short"));
    EXPECT_GT(display_->sizeHint().width(), display_->fontMetrics().horizontalAdvance(QStringLiteral("Short")));
}

TEST_F(SmallPiecesTest, TagChipsFillTheirRoomAndLeaveOutWhatDoesNotFit)
{
    const QStringList tags{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
    QImage image(400, 30, QImage::Format_ARGB32_Premultiplied);
    QPalette palette;
    palette.setColor(QPalette::Highlight, Qt::red);
    struct Case {
        int width;
        int drawn;
    };
    QPainter painter(&image);
    const int all = TagChipsPainter::width(tags, painter.fontMetrics());
    const int firstTwo = TagChipsPainter::width(tags.mid(0, 2), painter.fontMetrics());
    // The middle width ends two pixels past the gap after the second chip, too little for a third,
    // so paint() returns 2.
    const Case cases[] = {{all, 3}, {firstTwo + TagChipsPainter::spacing + 2, 2}, {0, 0}};
    for (const Case& test : cases) {
        image.fill(Qt::white);
        EXPECT_EQ(TagChipsPainter::paint(painter, QRect(0, 0, test.width, 30), tags, palette), test.drawn) << test.width;
    }
    image.fill(Qt::white);
    TagChipsPainter::paint(painter, QRect(0, 0, 400, 30), tags, palette);
    painter.end();
    // Halfway along the first chip, on its upper edge: the chips are centred on row 15 of 30, so a
    // font 16 high gives row 15 - 8 - 2 = 5. White or grey has equal red and green, so more red
    // than green shows the highlight even where the edge is blended with the background.
    const QColor edge = image.pixelColor(TagChipsPainter::chipSize(tags[0], QFontMetrics(QFont())).width() / 2, 15 - QFontMetrics(QFont()).height() / 2 - 2);
    EXPECT_GT(edge.red(), edge.green()) << "the chip's edge is the palette's highlight";
}

} // namespace
} // namespace platform::ui
