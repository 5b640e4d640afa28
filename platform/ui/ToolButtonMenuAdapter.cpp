/*
 * Rebuilds a tool button's menu from a model and makes the button show the selected item. The
 * shown value is kept as a property of the button, where selectedValue() finds it, so the adapter
 * has no state of its own.
 */
#include "platform/ui/ToolButtonMenuAdapter.h"

#include "platform/ui/ToolTipMenu.h"

#include <QMenu>
#include <QToolButton>

namespace platform::ui {

namespace {

// Where the button keeps the value it shows.
constexpr const char* selectedProperty = "platformUiSelectedValue";

} // namespace

void ToolButtonMenuAdapter::fill(QToolButton& button, const MenuModel& menu, const QVariant& selected, Chosen chosen)
{
    QMenu* old = button.menu();
    auto* popUp = new ToolTipMenu(&button);
    for (const MenuModel::Item& item : menu.items()) {
        if (item.separator) {
            popUp->addSeparator();
            continue;
        }
        QAction* action = popUp->addAction(item.image, item.title);
        action->setData(item.value);
        action->setToolTip(item.toolTip);
        action->setEnabled(item.enabled);
        action->setCheckable(true);
        action->setChecked(selected.isValid() && item.value == selected);
        // The action holds its own copies of the callback and the value, so neither the model nor
        // the caller's arguments need outlive fill().
        QObject::connect(action, &QAction::triggered, &button, [chosen, value = item.value] {
            if (chosen)
                chosen(value);
        });
    }
    button.setMenu(popUp);
    button.setPopupMode(QToolButton::InstantPopup);
    button.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Deleted later, not at once, because `chosen` may call fill() while an action of the old menu
    // is still emitting its signal.
    if (old)
        old->deleteLater();
    // A value that no item has blanks the button and clears the property, so selectedValue() then
    // gives none.
    const std::optional<qsizetype> index = selected.isValid() ? menu.indexOfValue(selected) : std::nullopt;
    button.setText(index ? menu.at(*index).title : QString());
    button.setIcon(index ? menu.at(*index).image : QIcon());
    button.setToolTip(index ? menu.at(*index).toolTip : QString());
    button.setProperty(selectedProperty, index ? selected : QVariant());
}

std::optional<QVariant> ToolButtonMenuAdapter::selectedValue(const QToolButton& button)
{
    const QVariant value = button.property(selectedProperty);
    return value.isValid() ? std::optional<QVariant>(value) : std::nullopt;
}

} // namespace platform::ui
