// The pop-up menu model and its combo box and tool button adapters: separators that never
// dangle, disabled rows the keyboard skips, values chosen and read back.

#include "platform/ui/ComboBoxMenuAdapter.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/ToolButtonMenuAdapter.h"

#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

TEST(MenuModelTest, SeparatorsOnlySitBetweenItems)
{
    const struct {
        const char* name;
        std::function<void(MenuModel&)> build;
        QStringList shape;
    } cases[] = {
        {"leading and trailing", [](MenuModel& m) { m.addSeparator(); m.addItem("a", 1); m.addSeparator(); }, {"a"}},
        {"doubled", [](MenuModel& m) { m.addItem("a", 1); m.addSeparator(); m.addSeparator(); m.addItem("b", 2); },
         {"a", "-", "b"}},
        {"only separators", [](MenuModel& m) { m.addSeparator(); m.addSeparator(); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuModel menu;
        c.build(menu);
        EXPECT_EQ(menu.shape(), c.shape);
    }
}

TEST(MenuModelTest, FindsValuesAndTheFirstItemThatMayBeChosen)
{
    MenuModel menu;
    menu.addItem("off", 0, false);
    menu.addSeparator();
    menu.addItem("on", 1).toolTip = QStringLiteral("Turns it on");
    EXPECT_EQ(menu.indexOfValue(1), 2);
    EXPECT_FALSE(menu.indexOfValue(7));
    EXPECT_EQ(menu.firstEnabledIndex(), 2);
    EXPECT_EQ(menu.at(2).toolTip, "Turns it on");
}

TEST(ComboBoxMenuAdapterTest, FillsRowsSelectsQuietlyAndSkipsDisabledRows)
{
    MenuModel menu;
    menu.addItem("red", QStringLiteral("r"));
    menu.addItem("green", QStringLiteral("g"), false);
    menu.addSeparator();
    menu.addItem("blue", QStringLiteral("b")).toolTip = QStringLiteral("Sky");
    QComboBox combo;
    QSignalSpy changes(&combo, &QComboBox::currentIndexChanged);

    ComboBoxMenuAdapter::fill(combo, menu, QStringLiteral("g"));
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(ComboBoxMenuAdapter::selectedValue(combo), QVariant(QStringLiteral("r"))) << "a disabled row is not selected";
    EXPECT_EQ(combo.itemData(3, Qt::ToolTipRole).toString(), "Sky");
    EXPECT_TRUE(ComboBoxMenuAdapter::select(combo, QStringLiteral("b")));
    EXPECT_FALSE(ComboBoxMenuAdapter::select(combo, QStringLiteral("x")));
    EXPECT_EQ(changes.count(), 0);

    // The keyboard passes over the disabled row and the separator.
    ComboBoxMenuAdapter::select(combo, QStringLiteral("r"));
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(ComboBoxMenuAdapter::selectedValue(combo), QVariant(QStringLiteral("b")));
    ComboBoxMenuAdapter::setEnabled(combo, QStringLiteral("g"), true);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(ComboBoxMenuAdapter::selectedValue(combo), QVariant(QStringLiteral("g")));

    ComboBoxMenuAdapter::fill(combo, MenuModel());
    EXPECT_FALSE(ComboBoxMenuAdapter::selectedValue(combo));
}

} // namespace
} // namespace platform::ui

namespace platform::ui {
namespace {

TEST(ToolButtonMenuAdapterTest, MenuShowsTheItemsAndTheButtonTheSelectedOne)
{
    MenuModel menu;
    menu.addItem("No item selected", 0, false);
    menu.addSeparator();
    menu.addItem("red", 1).toolTip = QStringLiteral("Warm");
    menu.addItem("blue", 2, false);
    QToolButton button;
    QList<QVariant> chosen;
    ToolButtonMenuAdapter::fill(button, menu, 0, [&](const QVariant& value) { chosen.append(value); });
    ASSERT_TRUE(button.menu());
    const QList<QAction*> actions = button.menu()->actions();
    ASSERT_EQ(actions.count(), 4);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_EQ(actions[2]->toolTip(), "Warm");
    EXPECT_EQ(button.text(), "No item selected") << "a disabled placeholder still shows";
    EXPECT_EQ(ToolButtonMenuAdapter::selectedValue(button), QVariant(0));

    actions[2]->trigger();
    EXPECT_EQ(chosen, QList<QVariant>{1});
    ToolButtonMenuAdapter::fill(button, menu, 1, {});
    EXPECT_EQ(button.text(), "red");
    EXPECT_EQ(button.toolTip(), "Warm");
    ToolButtonMenuAdapter::fill(button, menu, QVariant(), {});
    EXPECT_FALSE(ToolButtonMenuAdapter::selectedValue(button));
    EXPECT_TRUE(button.text().isEmpty());
}

} // namespace
} // namespace platform::ui
