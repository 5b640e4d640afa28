/*
 * Keeps the ordered entries and turns a drag into a reorder. mimeData packs the row numbers,
 * dropMimeData decodes them against the present row count, dropRowFor settles the target and
 * moveRowsAbove makes the change. Changes to the entries are announced with the model signals that
 * fit them, so that attached views and persistent indexes follow.
 */
#include "pane/editor/scripts/TokenListTableModel.h"

#include "pane/editor/scripts/TokenListRowMove.h"

#include <QMimeData>

#include <algorithm>

using RowMove = ComVantorel_FerloTokenListRowMove;

ComVantorel_FerloTokenListTableModel::ComVantorel_FerloTokenListTableModel(QString mimeType, QObject* parent)
    : QAbstractTableModel(parent), mimeType_(std::move(mimeType))
{
}

void ComVantorel_FerloTokenListTableModel::setEntries(const platform::Array& entries)
{
    beginResetModel();
    entries_ = entries.copy();
    endResetModel();
}

void ComVantorel_FerloTokenListTableModel::insertEntry(int row, const platform::Value& entry)
{
    // Clamping lets a row past the end append and a negative one go first.
    row = std::clamp(row, 0, count());
    beginInsertRows(QModelIndex(), row, row);
    entries_.insert(row, entry);
    endInsertRows();
}

void ComVantorel_FerloTokenListTableModel::replaceEntry(int row, const platform::Value& entry)
{
    if (row < 0 || row >= count())
        return;
    entries_.replace(row, entry);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ComVantorel_FerloTokenListTableModel::removeEntry(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    entries_.removeAt(row);
    endRemoveRows();
}

void ComVantorel_FerloTokenListTableModel::reload()
{
    beginResetModel();
    endResetModel();
}

bool ComVantorel_FerloTokenListTableModel::moveRowsAbove(const QList<int>& rows, int dropRow)
{
    if (rows.isEmpty() || dropRow < 0 || dropRow > count())
        return false;
    // All rows are checked before any signal goes out, so a refused move leaves views and entries
    // alone. A repeated row must not get through, as it would make the new order longer than the
    // table.
    for (qsizetype i = 0; i < rows.count(); ++i)
        if (rows.at(i) < 0 || rows.at(i) >= count() || (i > 0 && rows.at(i) <= rows.at(i - 1)))
            return false;
    const RowMove::Result moved = RowMove::move(count(), rows, dropRow);
    emit layoutAboutToBeChanged();
    // The inverse of the new order, needed to carry the persistent indexes along. With 4 rows and
    // row 0 dropped above row 3, the order is 1, 2, 0, 3 and newRowOf is 2, 0, 1, 3.
    QList<int> newRowOf(count());
    platform::Array reordered;
    for (int newRow = 0; newRow < moved.order.count(); ++newRow) {
        newRowOf[moved.order.at(newRow)] = newRow;
        reordered.append(entries_.at(moved.order.at(newRow)));
    }
    entries_ = reordered;
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.count());
    for (const QModelIndex& old : before)
        after.append(index(newRowOf.at(old.row()), old.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // Sent last, when the model already has the new order, so a receiver can select the rows by
    // their new numbers. It is sent as well when the block lands where it was.
    emit rowsMovedTo(moved.firstMoved, int(rows.count()));
    return true;
}

int ComVantorel_FerloTokenListTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

Qt::ItemFlags ComVantorel_FerloTokenListTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QMimeData* ComVantorel_FerloTokenListTableModel::mimeData(const QModelIndexList& indexes) const
{
    QList<int> rows;
    // A row given with both of its columns is listed twice here; encode keeps it once.
    for (const QModelIndex& index : indexes)
        if (index.isValid())
            rows.append(index.row());
    if (rows.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    data->setData(mimeType_, RowMove::encode(rows));
    return data;
}

int ComVantorel_FerloTokenListTableModel::dropRowFor(int row, const QModelIndex& parent) const
{
    // Onto a row means above it; below the last row (or on no row) the end.
    if (parent.isValid())
        return parent.row();
    return row < 0 || row > count() ? count() : row;
}

bool ComVantorel_FerloTokenListTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                                           int column, const QModelIndex& parent) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(parent);
    return data && action == Qt::MoveAction && data->hasFormat(mimeType_);
}

bool ComVantorel_FerloTokenListTableModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                                        int column, const QModelIndex& parent)
{
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    const std::optional<QList<int>> rows = RowMove::decode(data->data(mimeType_), count());
    return rows && moveRowsAbove(*rows, dropRowFor(row, parent));
}
