#include "platform/ui/ComboBoxMenuAdapter.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace platform::ui {

namespace {

// QComboBox's own model is a QStandardItemModel unless a caller set another.
QStandardItem* rowItem(QComboBox& comboBox, int row)
{
    auto* model = qobject_cast<QStandardItemModel*>(comboBox.model());
    return model ? model->item(row) : nullptr;
}

} // namespace

void ComboBoxMenuAdapter::fill(QComboBox& comboBox, const MenuModel& menu, const QVariant& selected)
{
    const QSignalBlocker blocker(comboBox);
    comboBox.clear();
    for (const MenuModel::Item& item : menu.items()) {
        if (item.separator) {
            comboBox.insertSeparator(comboBox.count());
            continue;
        }
        const int row = comboBox.count();
        comboBox.addItem(item.image, item.title, item.value);
        if (!item.toolTip.isEmpty())
            comboBox.setItemData(row, item.toolTip, Qt::ToolTipRole);
        if (!item.enabled)
            setEnabled(comboBox, item.value, false);
    }
    const std::optional<qsizetype> row = selected.isValid() ? menu.indexOfValue(selected) : std::nullopt;
    const std::optional<qsizetype> chosen = row && menu.at(*row).enabled ? row : menu.firstEnabledIndex();
    comboBox.setCurrentIndex(chosen ? int(*chosen) : -1);
}

bool ComboBoxMenuAdapter::select(QComboBox& comboBox, const QVariant& value)
{
    const int row = comboBox.findData(value);
    if (row < 0)
        return false;
    const QSignalBlocker blocker(comboBox);
    comboBox.setCurrentIndex(row);
    return true;
}

std::optional<QVariant> ComboBoxMenuAdapter::selectedValue(const QComboBox& comboBox)
{
    if (comboBox.currentIndex() < 0)
        return std::nullopt;
    return comboBox.currentData();
}

void ComboBoxMenuAdapter::setEnabled(QComboBox& comboBox, const QVariant& value, bool enabled)
{
    QStandardItem* item = rowItem(comboBox, comboBox.findData(value));
    if (!item)
        return;
    item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled | Qt::ItemIsSelectable
                           : item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
}

} // namespace platform::ui
