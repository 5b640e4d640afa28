/*
 * Holds the rows in arrival order and only ever grows, through append(); keys_ records the keys
 * already present, so that a key appears once.
 */
#include "pane/common/pickers/PickerTableModel.h"

ComVantorel_FerloPickerTableModel::ComVantorel_FerloPickerTableModel(int columns, QObject* parent)
    : QAbstractTableModel(parent), columns_(columns)
{
}

void ComVantorel_FerloPickerTableModel::append(const ComVantorel_FerloPickerRows& rows)
{
    ComVantorel_FerloPickerRows fresh;
    for (const ComVantorel_FerloPickerRow& row : rows) {
        // The first row with a key wins, within a batch as well as across batches.
        if (keys_.contains(row.key))
            continue;
        keys_.insert(row.key);
        fresh.append(row);
    }
    // An empty insertion would announce a last row before the first, which Qt's models do not
    // allow.
    if (fresh.isEmpty())
        return;
    // Both ends are inclusive: 5 fresh rows after 20 are announced as 20 to 24.
    beginInsertRows(QModelIndex(), int(rows_.count()), int(rows_.count() + fresh.count() - 1));
    rows_.append(fresh);
    endInsertRows();
}

int ComVantorel_FerloPickerTableModel::rowCount(const QModelIndex& parent) const
{
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(rows_.count());
}

int ComVantorel_FerloPickerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns_;
}

QVariant ComVantorel_FerloPickerTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.count())
        return {};
    const ComVantorel_FerloPickerRow& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == 0 ? row.title : row.description;
    case keyRole:
        return row.key;
    default:
        return {};
    }
}

QVariant ComVantorel_FerloPickerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? tr("Name") : tr("Description");
}
