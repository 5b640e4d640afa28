/*
 * Keeps the rows of one load and an index from row id to position. startLoad() empties everything
 * and sets the generation that append() and updateValue() then check. Rows are only added at the
 * end and never moved or removed singly, so the stored positions hold until the next reset.
 */
#include "pane/preview/FileInfoTableModel.h"

#include "platform/ui/LabelColourTable.h"

ComVantorel_FerloFileInfoTableModel::ComVantorel_FerloFileInfoTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void ComVantorel_FerloFileInfoTableModel::startLoad(quint64 generation)
{
    beginResetModel();
    generation_ = generation;
    rows_.clear();
    rowOfId_.clear();
    earlyValues_.clear();
    customTokenHeaderRow_ = -1;
    endResetModel();
}

void ComVantorel_FerloFileInfoTableModel::append(const ComVantorel_FerloFileInfoBatch& batch)
{
    // An empty batch must stop here: the last row given to beginInsertRows() would lie before the
    // first.
    if (batch.generation != generation_ || batch.rows.isEmpty())
        return;
    const int first = int(rows_.size());
    // The last row is inclusive: 15 rows added to 30 are announced as 30 to 44.
    beginInsertRows(QModelIndex(), first, first + int(batch.rows.size()) - 1);
    for (ComVantorel_FerloFileInfoRow row : batch.rows) {
        // take() also removes the waiting value, so it is used once.
        if (const auto early = earlyValues_.constFind(row.id); early != earlyValues_.constEnd())
            row.displayValue = earlyValues_.take(row.id);
        // The size before the append is the position the row is about to get.
        rowOfId_.insert(row.id, int(rows_.size()));
        rows_.append(std::move(row));
    }
    // The offset counts within the batch: offset 4 in a batch starting at row 30 gives row 34. The
    // first header seen is kept.
    if (batch.customHeaderOffset && customTokenHeaderRow_ < 0)
        customTokenHeaderRow_ = first + *batch.customHeaderOffset;
    endInsertRows();
}

void ComVantorel_FerloFileInfoTableModel::updateValue(const ComVantorel_FerloFileInfoLateValue& value)
{
    if (value.generation != generation_)
        return;
    const auto found = rowOfId_.constFind(value.rowId);
    if (found == rowOfId_.constEnd()) {
        // A second early value for the same row replaces the first.
        earlyValues_.insert(value.rowId, value.displayValue);
        return;
    }
    rows_[*found].displayValue = value.displayValue;
    // Only the value cell is announced, as nothing else in the row changed.
    emit dataChanged(index(*found, 1), index(*found, 1));
}

int ComVantorel_FerloFileInfoTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

int ComVantorel_FerloFileInfoTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ComVantorel_FerloFileInfoTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const ComVantorel_FerloFileInfoRow& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return index.column() == 0 ? row.displayAttribute : row.displayValue;
    case Qt::AccessibleTextRole:
        if (index.column() == 0)
            return row.displayAttribute;
        // Swatches and chips are painted, so their meaning is put into words here, with the label
        // first as in the delegate.
        if (row.labelIndex)
            return platform::ui::LabelColourTable::name(*row.labelIndex);
        return row.tags.isEmpty() ? row.displayValue : row.tags.join(QStringLiteral(", "));
    case tintRole:
        return int(row.tint);
    case labelIndexRole:
        // The delegate tests for an invalid variant, so "no label" cannot be sent as a number such
        // as 0.
        return row.labelIndex ? QVariant(*row.labelIndex) : QVariant();
    case tagsRole:
        return row.tags;
    case headerRole:
        return row.isHeader();
    case attributeRole:
        return row.attribute;
    default:
        return {};
    }
}

QVariant ComVantorel_FerloFileInfoTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == 0 ? tr("Attribute") : tr("Value");
}

Qt::ItemFlags ComVantorel_FerloFileInfoTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
