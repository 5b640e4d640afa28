/*
 * Compares two rows for the proxy's sort, using only the roles the model answers. lessThan first
 * separates evaluated rows from unevaluated ones, then hands the status column to statusLessThan
 * and compares the other columns as text.
 */
#include "pane/preview/FolderPreviewSortProxy.h"

#include "pane/preview/FolderPreviewModel.h"

#include <QDateTime>

using Proxy = ComVantorel_FerloFolderPreviewSortProxy;
using Model = ComVantorel_FerloFolderPreviewModel;

Proxy::ComVantorel_FerloFolderPreviewSortProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    // With numeric mode "file2" sorts before "file10".
    collator_.setNumericMode(true);
    collator_.setCaseSensitivity(Qt::CaseInsensitive);
}

bool Proxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const bool leftDone = left.data(Model::evaluatedRole).toBool();
    const bool rightDone = right.data(Model::evaluatedRole).toBool();
    const bool ascending = sortOrder() == Qt::AscendingOrder;
    // For a descending sort the proxy swaps the operands, so the answer is flipped as well: with
    // left done and right not, descending gives false, which still puts left first. Names need no
    // result, so the file column is exempt.
    if (left.column() != Model::fileColumn && leftDone != rightDone)
        return ascending ? leftDone : !leftDone;
    if (left.column() == Model::statusColumn)
        return statusLessThan(left, right);
    return collator_.compare(left.data().toString(), right.data().toString()) < 0;
}

bool Proxy::statusLessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString leftError = left.data(Model::errorRole).toString();
    const QString rightError = right.data(Model::errorRole).toString();
    if (!leftError.isEmpty() && !rightError.isEmpty())
        return leftError.compare(rightError, Qt::CaseInsensitive) < 0;
    if (leftError.isEmpty() != rightError.isEmpty())
        return !leftError.isEmpty();
    const QDateTime leftDate = left.data(Model::dateMatchedRole).toDateTime();
    const QDateTime rightDate = right.data(Model::dateMatchedRole).toDateTime();
    if (leftDate.isValid() != rightDate.isValid())
        return leftDate.isValid();
    return leftDate < rightDate;
}
