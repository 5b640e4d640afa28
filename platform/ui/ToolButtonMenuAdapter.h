#pragma once

#include "platform/ui/MenuModel.h"

#include <QVariant>

#include <functional>
#include <optional>

class QToolButton;

// Puts a MenuModel into a QToolButton as its drop-down menu (a pop-up
// button): one action per item, in order, with the item's value as the
// action's data, its image and tool tip; separators become menu separators,
// disabled items disabled actions. The button shows the selected item's
// title and image, the item's tool tip as its own, and a choice in the menu
// calls `chosen` with the item's value (the button's text is left to the
// caller's next fill). The selected item may be a disabled one, so that a
// placeholder such as "No item selected" can show.
namespace platform::ui {

class ToolButtonMenuAdapter {
public:
    using Chosen = std::function<void(const QVariant& value)>;

    // Replaces the button's menu (the button owns it) and shows `selected`.
    static void fill(QToolButton& button, const MenuModel& menu, const QVariant& selected, Chosen chosen);
    // The value of the item shown; none when nothing is selected.
    static std::optional<QVariant> selectedValue(const QToolButton& button);
};

} // namespace platform::ui
