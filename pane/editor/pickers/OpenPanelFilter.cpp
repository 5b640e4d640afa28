/*
 * Narrows a file system model to the folders and files an open panel may offer; folders stay in
 * both modes, so the user can still walk through them.
 */
#include "pane/editor/pickers/OpenPanelFilter.h"

#include <QFileInfo>
#include <QFileSystemModel>

ComVantorel_FerloOpenPanelFilter::ComVantorel_FerloOpenPanelFilter(bool chooseDirectories, const QStringList& suffixes,
                                                                   QObject* parent)
    : QSortFilterProxyModel(parent), chooseDirectories_(chooseDirectories), suffixes_(suffixes)
{
}

bool ComVantorel_FerloOpenPanelFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
    if (!model)
        return true;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);
    if (model->isDir(index))
        return true;
    if (chooseDirectories_)
        return false;
    // Only what follows the last dot is compared: "a.tar.gz" passes for "gz", not for "tar.gz".
    return suffixes_.isEmpty() || suffixes_.contains(QFileInfo(model->fileName(index)).suffix(), Qt::CaseInsensitive);
}
