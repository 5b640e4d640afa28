// The pop-up menu model and its combo box and tool button adapters: separators that never
// dangle, disabled rows the keyboard skips, values chosen and read back.

#include "platform/ui/ComboBoxMenuAdapter.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/ToolButtonMenuAdapter.h"

#include <QComboBox>
#include <QMenu>
#include <QToolButton>
#include <QPixmap>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include <gtest/gtest.h>

namespace platform::ui {
namespace {

// A separator added first or last leaves no row, and two in a row count as one. shape() lists the
// titles with "-" for a separator, so the doubled case, built from four calls, ends as three
// entries.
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
    // A separator takes an index like an item does: "off" is 0, the separator 1 and "on" 2.
    // Indexes therefore match the rows of a combo box filled from the same menu.
    EXPECT_EQ(menu.indexOfValue(1), 2);
    EXPECT_FALSE(menu.indexOfValue(7));
    // Index 0 is passed over because "off" was added disabled, and index 1 because a separator
    // cannot be chosen.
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

    // The value asked for belongs to the disabled row 1, so the selection falls back to the first
    // row that may be chosen, "red" at row 0. The separator counts as row 2, which makes four rows
    // and puts "blue" at row 3.
    ComboBoxMenuAdapter::fill(combo, menu, QStringLiteral("g"));
    EXPECT_EQ(combo.count(), 4);
    EXPECT_EQ(ComboBoxMenuAdapter::selectedValue(combo), QVariant(QStringLiteral("r"))) << "a disabled row is not selected";
    EXPECT_EQ(combo.itemData(3, Qt::ToolTipRole).toString(), "Sky");
    EXPECT_TRUE(ComboBoxMenuAdapter::select(combo, QStringLiteral("b")));
    EXPECT_FALSE(ComboBoxMenuAdapter::select(combo, QStringLiteral("x")));
    // The spy was attached before fill(), so this covers the filling and both calls of select(): a
    // choice made by code sends no change signal, and the failed search for "x" sends none either.
    EXPECT_EQ(changes.count(), 0);

    // The keyboard passes over the disabled row and the separator.
    ComboBoxMenuAdapter::select(combo, QStringLiteral("r"));
    QTest::keyClick(&combo, Qt::Key_Down);
    EXPECT_EQ(ComboBoxMenuAdapter::selectedValue(combo), QVariant(QStringLiteral("b")));
    // With "green" enabled, Up from row 3 passes only the separator at row 2 and stops at row 1.
    // The row to enable is found by its value, not by its index.
    ComboBoxMenuAdapter::setEnabled(combo, QStringLiteral("g"), true);
    QTest::keyClick(&combo, Qt::Key_Up);
    EXPECT_EQ(ComboBoxMenuAdapter::selectedValue(combo), QVariant(QStringLiteral("g")));

    // An empty menu must also take away the former choice: no row is left to be current, so there
    // is no selected value.
    ComboBoxMenuAdapter::fill(combo, MenuModel());
    EXPECT_FALSE(ComboBoxMenuAdapter::selectedValue(combo));
}

// The rows fill() makes are those QComboBox's own calls make, role by
// role, whether the combo box has its own item model or another one.
TEST(ComboBoxMenuAdapterTest, RowsAreThoseOfTheComboBoxsOwnCalls)
{
    // The image case captures this pixmap by reference, so it has to be declared before the cases
    // and live as long as they do.
    QPixmap dot(4, 4);
    dot.fill(Qt::red);
    const struct {
        const char* name;
        std::function<void(MenuModel&)> build;
    } cases[] = {
        {"plain", [](MenuModel& m) { m.addItem("a", 1); m.addItem("b", QStringLiteral("b")); }},
        {"separator, disabled and tip",
         [](MenuModel& m) {
             m.addItem("a", 1, false);
             m.addSeparator();
             m.addItem("b", 2).toolTip = QStringLiteral("Tip");
         }},
        {"image and no value", [&dot](MenuModel& m) { m.addItem("a", QVariant()).image = QIcon(dot); }},
        {"empty", [](MenuModel&) {}},
    };
    const QList<int> roles{Qt::DisplayRole, Qt::UserRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MenuModel menu;
        c.build(menu);
        // The box to compare with is built row by row with QComboBox's own calls, from the items
        // the model kept rather than from the calls in build().
        QComboBox expected;
        for (const MenuModel::Item& item : menu.items()) {
            if (item.separator) {
                expected.insertSeparator(expected.count());
                continue;
            }
            expected.addItem(item.image, item.title, item.value);
            if (!item.toolTip.isEmpty())
                expected.setItemData(expected.count() - 1, item.toolTip, Qt::ToolTipRole);
            // QComboBox has no call of its own for disabling a row, so the adapter's is used on
            // this side too.
            if (!item.enabled)
                ComboBoxMenuAdapter::setEnabled(expected, item.value, false);
        }
        QComboBox filled;
        // This row must be gone after fill(); if it stayed, the count below would be one too high.
        filled.addItem(QStringLiteral("former row"));
        ComboBoxMenuAdapter::fill(filled, menu);
        QComboBox other;
        // QStringListModel stores only display text, not values, tips or flags for each row, so
        // for this box just the number of rows is compared.
        other.setModel(new QStringListModel(&other));
        ComboBoxMenuAdapter::fill(other, menu);
        ASSERT_EQ(filled.count(), expected.count());
        EXPECT_EQ(other.count(), expected.count()) << "another model gets its rows one by one";
        // The expected index comes from the menu because the other box cannot give it: QComboBox
        // makes the first row added current, before that row is disabled. In the second case the
        // menu gives 2, past the disabled row and the separator; the empty menu gives -1.
        EXPECT_EQ(filled.currentIndex(), menu.firstEnabledIndex().value_or(-1));
        for (int row = 0; row < expected.count(); ++row) {
            SCOPED_TRACE(row);
            const QModelIndex want = expected.model()->index(row, 0);
            const QModelIndex got = filled.model()->index(row, 0);
            for (const int role : roles)
                EXPECT_EQ(got.data(role), want.data(role)) << role;
            // QIcon has no equality operator, so images are compared only by whether a row has
            // one.
            EXPECT_EQ(got.data(Qt::DecorationRole).isValid(), want.data(Qt::DecorationRole).isValid());
            // The flags tell whether a row can be selected, so this is where a disabled row or a
            // separator would show a difference.
            EXPECT_EQ(filled.model()->flags(got), expected.model()->flags(want));
        }
    }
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
    // Unlike the combo box, the button accepts a disabled item as its selection. Value 0 belongs
    // to the disabled placeholder, and its title becomes the button's text.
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
    // Exactly one value is expected, so this also shows that filling the button with a selection
    // did not call back.
    EXPECT_EQ(chosen, QList<QVariant>{1});
    // Filling again works on a button that already has a menu, and an empty callback is accepted.
    // The button now takes both its text and its tool tip from the item with value 1.
    ToolButtonMenuAdapter::fill(button, menu, 1, {});
    EXPECT_EQ(button.text(), "red");
    EXPECT_EQ(button.toolTip(), "Warm");
    // An invalid QVariant matches none of the items, so the button loses the text "red" it had and
    // reports no selected value.
    ToolButtonMenuAdapter::fill(button, menu, QVariant(), {});
    EXPECT_FALSE(ToolButtonMenuAdapter::selectedValue(button));
    EXPECT_TRUE(button.text().isEmpty());
}

} // namespace
} // namespace platform::ui
