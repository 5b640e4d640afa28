// Pop-ups measured through a shared cache are as wide as plain pop-ups
// adjusted to their contents, and a list is measured once for all of them;
// items added when the user comes to choose are there for the choice.

#include "platform/ui/SharedWidthComboBox.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::ui::PopUpSizeCache;
using platform::ui::SharedWidthComboBox;

const QStringList titles{QStringLiteral("Name"), QStringLiteral("Date Last Opened"), QStringLiteral("Kind")};

TEST(SharedWidthComboBoxTest, IsAsWideAsAPlainPopUpAndMeasuresEachListOnce)
{
    QComboBox plain;
    plain.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    plain.addItems(titles);
    const auto cache = std::make_shared<PopUpSizeCache>();
    SharedWidthComboBox first;
    SharedWidthComboBox second;
    for (SharedWidthComboBox* popUp : {&first, &second}) {
        popUp->setSizeCache(cache);
        popUp->addItems(titles);
    }
    EXPECT_EQ(first.sizeHint(), plain.sizeHint());
    EXPECT_EQ(second.sizeHint(), plain.sizeHint());
    EXPECT_EQ(first.minimumSizeHint(), plain.minimumSizeHint());
    EXPECT_EQ(cache->measuredCount(), 1);

    // A longer title widens the pop-up it joins, and only that one.
    second.addItem(QStringLiteral("A much longer attribute title than the others"));
    plain.addItem(second.itemText(3));
    EXPECT_EQ(second.sizeHint(), plain.sizeHint());
    EXPECT_LT(first.sizeHint().width(), second.sizeHint().width());
    EXPECT_EQ(cache->measuredCount(), 2);

    // Without a cache it is a plain pop-up again.
    second.setSizeCache(nullptr);
    EXPECT_EQ(second.sizeHint(), plain.sizeHint());
}

} // namespace

// Items that depend on the rest of the window are added as the user comes
// to choose: before the list opens, and before a key or the wheel steps to
// the next item, which then is the one added.
TEST(SharedWidthComboBoxUpdateTest, ItemsAddedAboutToChooseAreThereForTheChoice)
{
    const struct {
        const char* name;
        std::function<void(SharedWidthComboBox&)> step;
    } cases[] = {
        {"the list opens",
         [](SharedWidthComboBox& popUp) {
             popUp.showPopup();
             popUp.hidePopup();
             popUp.setCurrentIndex(1);
         }},
        {"the down key", [](SharedWidthComboBox& popUp) { QTest::keyClick(&popUp, Qt::Key_Down); }},
        {"the wheel",
         [](SharedWidthComboBox& popUp) {
             QWheelEvent wheel(QPointF(5, 5), popUp.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120),
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&popUp, &wheel);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SharedWidthComboBox popUp;
        popUp.addItem(QStringLiteral("Name"));
        int asked = 0;
        QObject::connect(&popUp, &SharedWidthComboBox::aboutToChoose, &popUp, [&popUp, &asked] {
            if (asked++ == 0)
                popUp.addItem(QStringLiteral("customer"));
        });
        popUp.show();
        c.step(popUp);
        EXPECT_GE(asked, 1);
        EXPECT_EQ(popUp.currentText(), QStringLiteral("customer"));
    }
}
