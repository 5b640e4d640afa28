// Menus whose items carry help show it when the pointer rests on an item:
// the kit's menu, the pop-up button's menu, and the menu a tool button
// makes of its own actions each time it is pulled down.

#include "platform/ui/MenuModel.h"
#include "platform/ui/ToolButtonMenuAdapter.h"
#include "platform/ui/ToolTipMenu.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

const QString pauseTip = QStringLiteral("Pauses rule processing for the selected folder.");

TEST(ToolTipMenuTest, AnItemsToolTipShowsOnHoverWhereQtsMenusHideIt)
{
    ToolTipMenu menu(QStringLiteral("Folder"));
    QAction* pause = menu.addAction(QStringLiteral("Pause Rules"));
    pause->setToolTip(pauseTip);
    EXPECT_TRUE(menu.toolTipsVisible());
    EXPECT_EQ(ferlotest::toolTipShownOver(menu, pause), pauseTip);

    // What the kit's menu mends: a plain menu shows none.
    QMenu plain;
    QAction* hidden = plain.addAction(QStringLiteral("Pause Rules"));
    hidden->setToolTip(pauseTip);
    EXPECT_EQ(ferlotest::toolTipShownOver(plain, hidden), QString());
}

TEST(ToolTipMenuTest, APopUpButtonsMenuShowsItsItemsToolTips)
{
    MenuModel model;
    model.addItem(QStringLiteral("2 digits"), 2).toolTip = QStringLiteral("Minimum 2 digits.");
    model.addItem(QStringLiteral("3 digits"), 3).toolTip = QStringLiteral("Minimum 3 digits.");
    QToolButton button;
    ToolButtonMenuAdapter::fill(button, model, 2, {});
    ASSERT_TRUE(button.menu());
    EXPECT_EQ(ferlotest::toolTipShownOver(*button.menu(), button.menu()->actions().at(1)),
              QStringLiteral("Minimum 3 digits."));
}

// The button makes a new menu at each pull-down: each one shows the tips.
TEST(ToolTipMenuTest, TheMenuAToolButtonMakesOfItsActionsShowsTheirToolTips)
{
    QWidget window;
    auto* button = new QToolButton(&window);
    auto* group = new QAction(QStringLiteral("Add group"), button);
    group->setToolTip(QStringLiteral("Add group after: Name ends with pdf"));
    button->addActions({new QAction(QStringLiteral("Add condition"), button), group});
    button->setPopupMode(QToolButton::MenuButtonPopup);
    ToolTipMenu::showToolTipsOfMenusMadeBy(*button);
    window.show();
    for (int pullDown = 0; pullDown < 2; ++pullDown) {
        SCOPED_TRACE(pullDown);
        QString shown = QStringLiteral("no menu");
        QTimer::singleShot(0, [&shown] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = ferlotest::toolTipShownOver(*menu, menu->actions().value(1));
                menu->close();
            }
        });
        button->showMenu();
        EXPECT_EQ(shown, group->toolTip());
    }
}

} // namespace
} // namespace platform::ui
