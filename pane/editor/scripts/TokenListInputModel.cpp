#include "pane/editor/scripts/TokenListInputModel.h"

ComVantorel_FerloTokenListInputModel::ComVantorel_FerloTokenListInputModel(QObject* parent)
    : ComVantorel_FerloTokenListTableModel(mimeTypeName, parent)
{
}

int ComVantorel_FerloTokenListInputModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ComVantorel_FerloTokenListInputModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return titler_ ? titler_(entryAt(index.row())) : entryAt(index.row()).toString();
    return {};
}

QVariant ComVantorel_FerloTokenListInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole)
        return tr("Attribute");
    return {};
}
