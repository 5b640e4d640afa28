/*
 * Keeps a menu's items in a list and holds a separator back until the next item arrives, which is
 * why none can end up first, last or doubled.
 */
#include "platform/ui/MenuModel.h"

namespace platform::ui {

MenuModel::Item& MenuModel::addItem(const QString& title, const QVariant& value, bool enabled)
{
    // On an empty list the request is simply forgotten, as the flag is cleared either way.
    if (separatorPending_ && !items_.isEmpty()) {
        Item separator;
        separator.separator = true;
        separator.enabled = false;
        items_.append(separator);
    }
    separatorPending_ = false;
    Item item;
    item.title = title;
    item.value = value;
    item.enabled = enabled;
    items_.append(item);
    // The reference points into the list, so use it before the next addItem(), which may move the
    // items.
    return items_.last();
}

void MenuModel::addSeparator()
{
    separatorPending_ = true;
}

void MenuModel::setEnabled(qsizetype index, bool enabled)
{
    if (index >= 0 && index < items_.count() && !items_.at(index).separator)
        items_[index].enabled = enabled;
}

// Separators are skipped but counted: in "A", "-", "B" the value of "B" is found at 2.
std::optional<qsizetype> MenuModel::indexOfValue(const QVariant& value) const
{
    for (qsizetype i = 0; i < items_.count(); ++i)
        if (!items_.at(i).separator && items_.at(i).value == value)
            return i;
    return std::nullopt;
}

std::optional<qsizetype> MenuModel::firstEnabledIndex() const
{
    for (qsizetype i = 0; i < items_.count(); ++i)
        if (!items_.at(i).separator && items_.at(i).enabled)
            return i;
    return std::nullopt;
}

QStringList MenuModel::shape() const
{
    QStringList titles;
    for (const Item& item : items_)
        titles.append(item.separator ? QStringLiteral("-") : item.title);
    return titles;
}

} // namespace platform::ui
