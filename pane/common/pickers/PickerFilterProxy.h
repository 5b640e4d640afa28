#pragma once

#include <QSortFilterProxyModel>

// A picker's rows sorted by title without regard to case, and narrowed to
// those whose title or description holds the search text (any case).
class ComVantorel_FerloPickerFilterProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit ComVantorel_FerloPickerFilterProxy(QObject* parent = nullptr);

    void setSearchText(const QString& text);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QString search_;
};
