// A pop-up held narrower than its item shows the item shortened in the
// middle; wide enough, or editable, it shows the item whole.

#include "platform/ui/ElidingComboBox.h"

#include <QApplication>
#include <QStyle>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

TEST(ElidingComboBoxTest, ANarrowPopUpShortensItsItemInTheMiddle)
{
    const QString item = QStringLiteral("Quarterly statements of every account held with the cooperative bank");
    // The first limit is meant to leave room for the whole item, the second to be too small for
    // it.
    const struct {
        const char* width;
        int maximum;
        bool shortened;
    } cases[] = {{"wide", 2000, false}, {"narrow", 160, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        ElidingComboBox popUp;
        popUp.addItem(QStringLiteral("Inbox"));
        popUp.addItem(item);
        popUp.setCurrentIndex(1);
        popUp.setMaximumWidth(c.maximum);
        // No layout sizes the widget here, so it takes its preferred size, cut to the limit: 160
        // wide in the narrow case, its own hint in the wide one if that is below 2000.
        popUp.resize(popUp.sizeHint().boundedTo(popUp.maximumSize()));
        popUp.show();
        QApplication::processEvents();
        const QString shown = popUp.shownText();
        EXPECT_EQ(popUp.currentText(), item) << "the item itself stays whole";
        if (!c.shortened) {
            EXPECT_EQ(shown, item);
            continue;
        }
        // U+2026 is the ellipsis. Finding both the first and the last letters of the item around
        // it shows that the cut is in the middle.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Qu"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("nk"))) << shown.toStdString();
        EXPECT_LE(popUp.fontMetrics().horizontalAdvance(shown), popUp.width());
    }
}

} // namespace
} // namespace platform::ui
