#pragma once

#include "pane/common/pickers/PickerRow.h"

#include <QAbstractTableModel>
#include <QSet>

// The rows of a picker's table, in arrival order: column 0 the title,
// column 1 (when the picker shows descriptions) the description. Rows are
// only ever appended (a background load hands them over in batches); a key
// that is already listed is not listed twice.
class ComVantorel_FerloPickerTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int keyRole = Qt::UserRole + 1;

    explicit ComVantorel_FerloPickerTableModel(int columns, QObject* parent = nullptr);

    void append(const ComVantorel_FerloPickerRows& rows);
    const ComVantorel_FerloPickerRows& rows() const { return rows_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    int columns_;
    ComVantorel_FerloPickerRows rows_;
    QSet<QString> keys_;
};
