#pragma once

#include <QSortFilterProxyModel>
#include <QStringList>

// The list of an open panel: directories always show (to walk through);
// files show only when files are chosen and their suffix is one of
// `suffixes` (any suffix when empty). A "bundle" directory whose suffix is
// offered is shown too, so that it can be chosen as one item. With
// `executablesOnly` a file shows only when the user may run it.
class ComVantorel_FerloOpenPanelFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    ComVantorel_FerloOpenPanelFilter(bool chooseDirectories, const QStringList& suffixes, QObject* parent = nullptr,
                                     bool executablesOnly = false);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    bool chooseDirectories_;
    QStringList suffixes_;
    bool executablesOnly_;
};
