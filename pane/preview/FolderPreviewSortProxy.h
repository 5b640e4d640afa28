#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

// Orders the folder preview's rows: names as the locale sorts them, matched
// rules by their text, status with errors first (by their text, ignoring
// case) and then by when rules last matched. Rows still being evaluated go
// last in either direction, so they never jump ahead of sorted ones while
// results arrive.
class ComVantorel_FerloFolderPreviewSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFolderPreviewSortProxy(QObject* parent = nullptr);

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    bool statusLessThan(const QModelIndex& left, const QModelIndex& right) const;

    // Made once: a collator costs more to set up than many comparisons.
    QCollator collator_;
};
