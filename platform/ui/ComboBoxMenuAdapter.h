#pragma once

#include "platform/ui/MenuModel.h"

#include <QVariant>

#include <optional>

class QComboBox;

namespace platform::ui {

// Puts a MenuModel into a QComboBox: one row per item, in order, with the
// item's value as the row's user data, its image and tool tip; separators
// become the combo box's separators, disabled items rows that cannot be
// chosen (with the mouse or the keyboard).
class ComboBoxMenuAdapter {
public:
    // Replaces the combo box's rows by the menu's and selects the row of
    // `selected`, else the first enabled one; no signal of the combo box
    // reaches its receivers meanwhile.
    static void fill(QComboBox& comboBox, const MenuModel& menu, const QVariant& selected = QVariant());
    // Selects the row holding `value` without signalling; false, changing
    // nothing, when no row holds it.
    static bool select(QComboBox& comboBox, const QVariant& value);
    // The value of the selected row; none without a selection.
    static std::optional<QVariant> selectedValue(const QComboBox& comboBox);
    // Enables or disables the row holding `value`.
    static void setEnabled(QComboBox& comboBox, const QVariant& value, bool enabled);
};

} // namespace platform::ui
