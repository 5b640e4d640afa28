// Pop-ups measured through a shared cache are as wide as plain pop-ups
// adjusted to their contents, and a list is measured once for all of them.

#include "platform/ui/SharedWidthComboBox.h"

#include <gtest/gtest.h>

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
