#pragma once

#include <QSortFilterProxyModel>

#include <functional>

// The preview's open panel greys out what may not be previewed: a file
// (or folder) the sheet's folder does not admit as a sample can be seen but
// not chosen. Folders stay open to browse into.
class ComVantorel_FerloSampleFileFilter : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using Admits = std::function<bool(const QString& path)>;

    explicit ComVantorel_FerloSampleFileFilter(Admits admits, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    Admits admits_;
};
