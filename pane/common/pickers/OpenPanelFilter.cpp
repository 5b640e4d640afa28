/*
 * Decides row by row what the dialog lists, testing the cheapest and broadest rules first:
 * directories pass, then files must meet each restriction in turn.
 */
#include "pane/common/pickers/OpenPanelFilter.h"

#include <QFileInfo>
#include <QFileSystemModel>

ComVantorel_FerloOpenPanelFilter::ComVantorel_FerloOpenPanelFilter(bool chooseDirectories, const QStringList& suffixes,
                                                                   QObject* parent, bool executablesOnly)
    : QSortFilterProxyModel(parent), chooseDirectories_(chooseDirectories), suffixes_(suffixes),
      executablesOnly_(executablesOnly)
{
}

bool ComVantorel_FerloOpenPanelFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    const auto* model = qobject_cast<const QFileSystemModel*>(sourceModel());
    // Over another kind of model nothing can be tested, so every row shows.
    if (!model)
        return true;
    const QModelIndex index = model->index(sourceRow, 0, sourceParent);
    if (model->isDir(index))
        return true;
    if (chooseDirectories_)
        return false;
    if (executablesOnly_ && !model->fileInfo(index).isExecutable())
        return false;
    // suffix() takes what follows the last dot: "a.tar.gz" counts as "gz", not "tar.gz".
    return suffixes_.isEmpty() || suffixes_.contains(QFileInfo(model->fileName(index)).suffix(), Qt::CaseInsensitive);
}
