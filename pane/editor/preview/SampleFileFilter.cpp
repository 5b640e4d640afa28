/*
 * Decides which entries of a file dialog can be chosen, by taking the enabled and selectable flags
 * from files the given predicate refuses.
 */
#include "pane/editor/preview/SampleFileFilter.h"

#include <QFileSystemModel>

ComVantorel_FerloSampleFileFilter::ComVantorel_FerloSampleFileFilter(Admits admits, QObject* parent)
    : QSortFilterProxyModel(parent), admits_(std::move(admits))
{
}

Qt::ItemFlags ComVantorel_FerloSampleFileFilter::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QSortFilterProxyModel::flags(index);
    const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!files || !index.isValid())
        return flags;
    const QModelIndex source = mapToSource(index);
    // Folders pass without asking the predicate; with no predicate set, every file is refused.
    if (files->isDir(source) || (admits_ && admits_(files->filePath(source))))
        return flags;
    return flags & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}
