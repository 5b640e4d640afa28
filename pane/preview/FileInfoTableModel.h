#pragma once

#include "pane/preview/FileInfoRow.h"

#include <QAbstractTableModel>
#include <QHash>

// The rows of the file info panel for the load it shows: column 0 the
// attribute's name, column 1 its value. Each load has a generation; rows
// and late values of any other generation are dropped, so a rule chosen
// while the previous one still loads shows only its own rows. A late value
// finds its row by the row's id (two attributes may share a display name);
// one that arrives before its row waits for it.
class ComVantorel_FerloFileInfoTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role { tintRole = Qt::UserRole + 1, labelIndexRole, tagsRole, headerRole, attributeRole };

    explicit ComVantorel_FerloFileInfoTableModel(QObject* parent = nullptr);

    // Empties the table for the load of `generation`.
    void startLoad(quint64 generation);
    quint64 generation() const { return generation_; }
    void append(const ComVantorel_FerloFileInfoBatch& batch);
    void updateValue(const ComVantorel_FerloFileInfoLateValue& value);

    const ComVantorel_FerloFileInfoRows& rows() const { return rows_; }
    // The row of the "Custom Attributes" header; -1 while there is none.
    int customTokenHeaderRow() const { return customTokenHeaderRow_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    quint64 generation_ = 0;
    ComVantorel_FerloFileInfoRows rows_;
    QHash<int, int> rowOfId_;
    QHash<int, QString> earlyValues_;
    int customTokenHeaderRow_ = -1;
};
