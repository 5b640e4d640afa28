/*
 * Fills a QComboBox from a MenuModel and reads or changes its selection by item value rather than
 * by row. fill clears the box and tries to hand over the rows together; when the box's set-up
 * rules that out, it adds them singly through QComboBox's own calls. Both ways put an item's value
 * under Qt::UserRole, where findData and currentData look, so select, selectedValue and setEnabled
 * work the same after either. No state is kept here: the combo box and its model hold everything.
 */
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
    // item() gives null for a row out of range, so the -1 of a failed findData needs no check of
    // its own.
    return model ? model->item(row) : nullptr;
}

// The rows as QComboBox::addItem and insertSeparator make them, handed
// to the model in one insertion: a sheet fills hundreds of pop-ups, and
// each row inserted alone costs the combo box and its watchers a round of
// signals and size updates.
bool insertAtOnce(QComboBox& comboBox, const MenuModel& menu)
{
    auto* model = qobject_cast<QStandardItemModel*>(comboBox.model());
    // Writing to the model goes past QComboBox, so this holds only where rows go under the model's
    // root, in column 0, and within maxCount, which addItem enforces but the model does not. False
    // is returned before anything is inserted, so the caller can start the other way from an empty
    // box.
    if (!model || comboBox.rootModelIndex().isValid() || comboBox.modelColumn() != 0
        || menu.count() > comboBox.maxCount())
        return false;
    QList<QStandardItem*> rows;
    rows.reserve(menu.count());
    for (const MenuModel::Item& item : menu.items()) {
        auto* row = new QStandardItem(item.separator ? QString() : item.title);
        if (item.separator) {
            // This is the mark by which Qt's combo box delegate knows a separator row.
            row->setData(QStringLiteral("separator"), Qt::AccessibleDescriptionRole);
        } else {
            if (!item.image.isNull())
                row->setData(item.image, Qt::DecorationRole);
            if (item.value.isValid())
                row->setData(item.value, Qt::UserRole);
            if (!item.toolTip.isEmpty())
                row->setData(item.toolTip, Qt::ToolTipRole);
        }
        if (item.separator || !item.enabled)
            row->setFlags(row->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        rows.append(row);
    }
    // The model takes ownership of the items. Row 0 is also the end, since fill has just cleared
    // the box.
    model->invisibleRootItem()->insertRows(0, rows);
    return true;
}

void insertOneByOne(QComboBox& comboBox, const MenuModel& menu)
{
    for (const MenuModel::Item& item : menu.items()) {
        if (item.separator) {
            comboBox.insertSeparator(comboBox.count());
            continue;
        }
        // The count before adding is the index the new row gets, needed below for its tool tip and
        // flags.
        const int row = comboBox.count();
        comboBox.addItem(item.image, item.title, item.value);
        if (!item.toolTip.isEmpty())
            comboBox.setItemData(row, item.toolTip, Qt::ToolTipRole);
        if (!item.enabled) {
            if (QStandardItem* added = rowItem(comboBox, row))
                added->setFlags(added->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
        }
    }
}

} // namespace

void ComboBoxMenuAdapter::fill(QComboBox& comboBox, const MenuModel& menu, const QVariant& selected)
{
    // Clearing and inserting move the current index on their own, so the blocker must stand before
    // clear() and last until the final choice is made.
    const QSignalBlocker blocker(comboBox);
    comboBox.clear();
    if (!insertAtOnce(comboBox, menu))
        insertOneByOne(comboBox, menu);
    const std::optional<qsizetype> row = selected.isValid() ? menu.indexOfValue(selected) : std::nullopt;
    // Menu indexes serve as row numbers because separators take a row too. If `selected` is at row
    // 3 but disabled, the first enabled item is chosen instead; with no enabled item the box ends
    // at -1, without a selection.
    const std::optional<qsizetype> chosen = row && menu.at(*row).enabled ? row : menu.firstEnabledIndex();
    comboBox.setCurrentIndex(chosen ? int(*chosen) : -1);
}

bool ComboBoxMenuAdapter::select(QComboBox& comboBox, const QVariant& value)
{
    // findData compares Qt::UserRole and gives the first match, so of rows with equal values the
    // upper one is selected.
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
