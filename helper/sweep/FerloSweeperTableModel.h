#pragma once

#include "model/engine/AppSweepEntry.h"

#include <QAbstractTableModel>
#include <QList>

// The rows of one sweeper tab: a check box column for each entry's choice
// (doUninstall), then its icon and name with its folder on a second line,
// then its size. An entry whose item
// has vanished shows unchecked and disabled, and vanishedEntryShown asks
// for the rows to be checked again.
class FerloSweeperTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { CheckColumn = 0, NameColumn = 1, SizeColumn = 2, ColumnCount = 3 };

    explicit FerloSweeperTableModel(QObject* parent = nullptr);

    const QList<FerloAppSweepEntryPtr>& entries() const { return entries_; }
    void setEntries(QList<FerloAppSweepEntryPtr> entries);

    // Whether the entry's item is still there (a login item's entry file, a
    // link itself, or anything at the path).
    static bool isFileValid(const ComVantorel_FerloAppSweepEntry& entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Announces that entries' choices changed.
    void choicesChanged();

signals:
    void vanishedEntryShown() const;

private:
    QList<FerloAppSweepEntryPtr> entries_;
    QList<QString> sizes_;
};
