#pragma once

#include "platform/core/Value.h"

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

// The entries of one table of the script attribute list, in order, which
// the user reorders by dragging rows within that table. Each table drags
// under its own private type and accepts only that type, so rows never
// cross between the two tables; the drag data is a plain list of row
// numbers (ComVantorel_FerloTokenListRowMove), and data that is not a
// sound list for this table is refused whole.
//
// A drop onto a row lands above that row. The entries are the model's own
// copy: owners hand a list in and read one back.
class ComVantorel_FerloTokenListTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    ComVantorel_FerloTokenListTableModel(QString mimeType, QObject* parent = nullptr);

    const QString& mimeType() const { return mimeType_; }

    // A copy of the entries.
    platform::Array entries() const { return entries_.copy(); }
    // Replaces the entries by a copy of `entries`.
    void setEntries(const platform::Array& entries);
    const platform::Value& entryAt(int row) const { return entries_.at(row); }
    int count() const { return int(entries_.count()); }
    void insertEntry(int row, const platform::Value& entry);
    void replaceEntry(int row, const platform::Value& entry);
    void removeEntry(int row);
    // Every row shows again (the same entries).
    void reload();

    // Moves `rows` (ascending, distinct) above `dropRow` as one block in
    // their order; false, changing nothing, for rows outside the table.
    bool moveRowsAbove(const QList<int>& rows, int dropRow);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override { return {mimeType_}; }
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // Rows were dragged to rows first to first + count - 1.
    void rowsMovedTo(int first, int count);

private:
    int dropRowFor(int row, const QModelIndex& parent) const;

    QString mimeType_;
    platform::Array entries_;
};
