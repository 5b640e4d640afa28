#pragma once

#include "pane/preview/FolderPreviewListing.h"
#include "pane/preview/FolderPreviewResult.h"

#include <QAbstractItemModel>
#include <QFileIconProvider>
#include <QHash>

#include <functional>
#include <memory>
#include <vector>

// The outline of the folder preview: one row per file with the rules it
// matches now and its status. Rows come as they are listed; their results come
// later from the evaluator (applyResults), so a row without one shows
// "Evaluating…". A folder gets children only when its result says that a
// matching rule descends into it; they are listed when it is expanded.
class ComVantorel_FerloFolderPreviewModel : public QAbstractItemModel {
    Q_OBJECT

public:
    enum Column { fileColumn, rulesColumn, statusColumn, columnTotal };
    enum Role {
        pathRole = Qt::UserRole + 1,
        errorRole,          // the row's error text ("" without one)
        dateMatchedRole,    // QDateTime, invalid when unknown
        evaluatedRole,      // whether the row's result arrived
        duplicateRole,      // marked a possible duplicate download
        tagsRole,           // QStringList, the file's tags (file column)
        labelRole,          // int, the colour label index, 0 for none (file column)
    };
    using Entry = ComVantorel_FerloFolderPreviewListing::Entry;
    using Result = ComVantorel_FerloFolderPreviewResult;
    // Asked to list a folder row's files when it is expanded; the answer
    // comes through insertChildren().
    using Lister = std::function<void(const Entry& parent)>;

    explicit ComVantorel_FerloFolderPreviewModel(Lister lister, QObject* parent = nullptr);
    ~ComVantorel_FerloFolderPreviewModel() override;

    void setTopLevelEntries(std::vector<Entry> entries);
    // Adds rows at the end of the top level (a long listing arrives in parts).
    void appendTopLevelEntries(std::vector<Entry> entries);
    // The files of the folder row of `parentPath`, as the lister found them.
    void insertChildren(const QString& parentPath, std::vector<Entry> entries);
    // Fills the rows of the results' paths; unknown paths are ignored.
    void applyResults(const QList<std::shared_ptr<Result>>& results);

    // The entries (of the rows at `indexes`) that have no result yet, each once.
    std::vector<Entry> unevaluatedEntries(const QModelIndexList& indexes) const;
    // Every row listed so far without a result, top level first.
    std::vector<Entry> allUnevaluatedEntries() const;
    int evaluatedCount() const { return evaluated_; }
    int rowCountTotal() const { return int(byPath_.size()); }
    // The result of the row at `index`; null before it arrived.
    std::shared_ptr<Result> resultAt(const QModelIndex& index) const;
    QModelIndex indexForPath(const QString& path) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Node;
    Node* nodeAt(const QModelIndex& index) const;
    void insertEntries(Node* parent, std::vector<Entry> entries);
    QVariant displayData(const Node& node, int column) const;
    QVariant decoration(const Node& node, int column) const;
    QVariant accessibleText(const Node& node, int column) const;

    std::unique_ptr<Node> root_;
    QHash<QString, Node*> byPath_;
    Lister lister_;
    QFileIconProvider iconProvider_;
    int evaluated_ = 0;
};
