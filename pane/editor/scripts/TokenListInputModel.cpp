/*
 * Gives a view the two cells of each input entry: a grip character with its drag hint, and the
 * entry's title, made by the titler when one is set; the entries themselves live in the base
 * model.
 */
#include "pane/editor/scripts/TokenListInputModel.h"

ComVantorel_FerloTokenListInputModel::ComVantorel_FerloTokenListInputModel(QObject* parent)
    : ComVantorel_FerloTokenListTableModel(mimeTypeName, parent)
{
}

int ComVantorel_FerloTokenListInputModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ComVantorel_FerloTokenListInputModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    if (index.column() == gripColumn) {
        if (role == Qt::DisplayRole)
            return QStringLiteral("\u2261");
        if (role == Qt::ToolTipRole)
            return tr("Drag to reorder");
        return role == Qt::TextAlignmentRole ? QVariant(Qt::AlignCenter) : QVariant();
    }
    // One title serves all three roles. Until a titler is set, the entry's own text stands in for
    // it.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole)
        return titler_ ? titler_(entryAt(index.row())) : entryAt(index.row()).toString();
    return {};
}

QVariant ComVantorel_FerloTokenListInputModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && section == attributeColumn && role == Qt::DisplayRole)
        return tr("Attribute");
    return {};
}
