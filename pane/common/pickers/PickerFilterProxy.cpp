/*
 * Sorts once at construction and refilters whenever the search text changes.
 */
#include "pane/common/pickers/PickerFilterProxy.h"

ComVantorel_FerloPickerFilterProxy::ComVantorel_FerloPickerFilterProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortCaseSensitivity(Qt::CaseInsensitive);
    setDynamicSortFilter(true);
    // Together with the dynamic setting, this one call also puts batches that arrive later in
    // their sorted places.
    sort(0, Qt::AscendingOrder);
}

void ComVantorel_FerloPickerFilterProxy::setSearchText(const QString& text)
{
    if (text == search_)
        return;
    search_ = text;
    invalidateFilter();
}

bool ComVantorel_FerloPickerFilterProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (search_.isEmpty())
        return true;
    // Only columns the model has are searched, so a one-column list never matches on its hidden
    // descriptions.
    for (int column = 0; column < sourceModel()->columnCount(sourceParent); ++column)
        if (sourceModel()->index(sourceRow, column, sourceParent).data().toString().contains(search_, Qt::CaseInsensitive))
            return true;
    return false;
}
