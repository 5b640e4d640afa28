/*
 * Keeps the listed files as a tree of nodes and shows each as a row with its file, rules and
 * status. Model indexes carry the node's pointer and byPath_ finds the same node by path, so
 * results and child listings that arrive later reach their row. applyResults() fills in a row, and
 * a result that descends gives it an expander; opening that leads to fetchMore(), which asks
 * lister_, and insertChildren() takes the answer. Nothing here is locked, so all calls belong on
 * one thread.
 */
#include "pane/preview/FolderPreviewModel.h"

#include "model/files/FileData.h"
#include "platform/ui/LabelColourTable.h"

#include <QFileInfo>
#include <QIcon>
#include <QLocale>

using Model = ComVantorel_FerloFolderPreviewModel;

// `row` is the node's position among its parent's children, so rows may only be appended: an
// insertion in the middle would make the later numbers wrong. Children are held by unique_ptr so
// that their addresses stay fixed while the vector grows, as byPath_ and the model indexes
// require.
struct Model::Node {
    Entry entry;
    Node* parent = nullptr;
    int row = 0;
    std::shared_ptr<Result> result;
    std::vector<std::unique_ptr<Node>> children;
    bool listed = false;
    // Set from the request until the model is reset; `listed` follows when the children arrive.
    // Between the two, this flag prevents a second request.
    bool listingAsked = false;

    // A folder that descends counts as having children until its listing shows otherwise, so its
    // expander appears before any child is known.
    bool mayHaveChildren() const { return result && result->descends && (!listed || !children.empty()); }
};

Model::ComVantorel_FerloFolderPreviewModel(Lister lister, QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<Node>()), lister_(std::move(lister))
{
    root_->listed = true;
}

Model::~ComVantorel_FerloFolderPreviewModel() = default;

void Model::setTopLevelEntries(std::vector<Entry> entries)
{
    // Has to come before the old root goes, because existing indexes point into its nodes.
    beginResetModel();
    root_ = std::make_unique<Node>();
    root_->listed = true;
    // These pointers died with the old tree.
    byPath_.clear();
    evaluated_ = 0;
    for (auto& entry : entries) {
        auto node = std::make_unique<Node>();
        node->entry = std::move(entry);
        node->parent = root_.get();
        node->row = int(root_->children.size());
        byPath_.insert(node->entry.path, node.get());
        root_->children.push_back(std::move(node));
    }
    endResetModel();
}

void Model::appendTopLevelEntries(std::vector<Entry> entries)
{
    insertEntries(root_.get(), std::move(entries));
}

void Model::insertEntries(Node* parent, std::vector<Entry> entries)
{
    // Set for an empty listing too, so that mayHaveChildren() turns false and the folder is not
    // listed again.
    parent->listed = true;
    const QModelIndex parentIndex = parent == root_.get() ? QModelIndex() : createIndex(parent->row, 0, parent);
    if (entries.empty()) {
        // The folder turned out empty: its expander goes.
        if (parentIndex.isValid())
            emit dataChanged(parentIndex, parentIndex);
        return;
    }
    const int first = int(parent->children.size());
    // The last row is inclusive: with 2 children present and 3 new ones the range is 2 to 4. An
    // empty list would end before it starts, hence the return above.
    beginInsertRows(parentIndex, first, first + int(entries.size()) - 1);
    for (auto& entry : entries) {
        auto node = std::make_unique<Node>();
        node->entry = std::move(entry);
        node->parent = parent;
        node->row = int(parent->children.size());
        byPath_.insert(node->entry.path, node.get());
        parent->children.push_back(std::move(node));
    }
    endInsertRows();
}

void Model::applyResults(const QList<std::shared_ptr<Result>>& results)
{
    for (const auto& result : results) {
        Node* node = byPath_.value(result->path);
        // Results for paths not in the tree are dropped, and a row keeps the first result it gets,
        // so evaluated_ counts each row once.
        if (!node || node->result)
            continue;
        node->result = result;
        ++evaluated_;
        // The whole row is announced, since the marks, the rules and the status all come from the
        // result.
        emit dataChanged(createIndex(node->row, 0, node), createIndex(node->row, columnTotal - 1, node));
    }
}

std::vector<Model::Entry> Model::unevaluatedEntries(const QModelIndexList& indexes) const
{
    std::vector<Entry> entries;
    // A selection or view can pass one index per column, and this keeps one entry per row. The
    // entries keep the order of the indexes, so the caller decides what is evaluated first.
    QSet<const Node*> seen;
    for (const QModelIndex& index : indexes) {
        const Node* node = nodeAt(index);
        if (node && node != root_.get() && !node->result && !seen.contains(node)) {
            seen.insert(node);
            entries.push_back(node->entry);
        }
    }
    return entries;
}

std::vector<Model::Entry> Model::allUnevaluatedEntries() const
{
    std::vector<Entry> entries;
    std::vector<const Node*> queue{root_.get()};
    // Goes level by level, so with A and B at the top and C inside A the order is A, B, C. It
    // counts by index because push_back() may move the queue's storage.
    for (std::size_t next = 0; next < queue.size(); ++next)
        for (const auto& child : queue[next]->children) {
            if (!child->result)
                entries.push_back(child->entry);
            queue.push_back(child.get());
        }
    return entries;
}

std::shared_ptr<Model::Result> Model::resultAt(const QModelIndex& index) const
{
    const Node* node = nodeAt(index);
    return node ? node->result : nullptr;
}

QModelIndex Model::indexForPath(const QString& path) const
{
    const Node* node = byPath_.value(path);
    return node ? createIndex(node->row, 0, node) : QModelIndex();
}

Model::Node* Model::nodeAt(const QModelIndex& index) const
{
    // An invalid index stands for the root, so callers that need a real row must test for that
    // themselves. The pointer is ours only in this model's indexes; a proxy's index must be mapped
    // to the source first.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QModelIndex Model::index(int row, int column, const QModelIndex& parent) const
{
    const Node* node = nodeAt(parent);
    if (row < 0 || column < 0 || column >= columnTotal || std::size_t(row) >= node->children.size())
        return {};
    return createIndex(row, column, node->children[std::size_t(row)].get());
}

QModelIndex Model::parent(const QModelIndex& child) const
{
    const Node* node = nodeAt(child);
    // Top-level rows report an invalid parent, which nodeAt() turns back into the root.
    if (!child.isValid() || !node->parent || node->parent == root_.get())
        return {};
    return createIndex(node->parent->row, 0, node->parent);
}

int Model::rowCount(const QModelIndex& parent) const
{
    // Children hang under column 0 only, which matches the column used in parent().
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(nodeAt(parent)->children.size());
}

int Model::columnCount(const QModelIndex&) const
{
    return columnTotal;
}

bool Model::hasChildren(const QModelIndex& parent) const
{
    const Node* node = nodeAt(parent);
    // May be true while rowCount() is still 0: that is how an unlisted folder gets its expander.
    return node == root_.get() ? !node->children.empty() : node->mayHaveChildren();
}

bool Model::canFetchMore(const QModelIndex& parent) const
{
    const Node* node = nodeAt(parent);
    return parent.isValid() && !node->listed && !node->listingAsked && node->mayHaveChildren();
}

void Model::fetchMore(const QModelIndex& parent)
{
    Node* node = nodeAt(parent);
    if (!canFetchMore(parent) || !lister_)
        return;
    // Set before the call, so that a view asking again while the listing runs does not start
    // another.
    node->listingAsked = true;
    lister_(node->entry);
}

void Model::insertChildren(const QString& parentPath, std::vector<Entry> entries)
{
    // A listing that arrives after a reset finds no node, and one that arrives twice finds it
    // listed; both are ignored, so no child is added twice.
    if (Node* node = byPath_.value(parentPath); node && !node->listed)
        insertEntries(node, std::move(entries));
}

QVariant Model::displayData(const Node& node, int column) const
{
    switch (column) {
    case fileColumn:
        return QFileInfo(node.entry.path).fileName();
    case rulesColumn:
        return node.result ? node.result->matchedRules.join(QStringLiteral(", ")) : tr("Evaluating…");
    case statusColumn:
        if (!node.result)
            return {};
        // The order is the priority: an error hides the date of the last match, and a possible
        // duplicate is named only when there is neither.
        if (const QString error = node.result->displayError(); !error.isEmpty())
            return error;
        if (node.result->dateMatched.isValid())
            return QLocale().toString(node.result->dateMatched, QLocale::ShortFormat);
        return node.entry.possibleDuplicate ? tr("Possible duplicate") : QString();
    default:
        return {};
    }
}

// A screen reader hears the tags and the label that the file column draws.
QVariant Model::accessibleText(const Node& node, int column) const
{
    const QString text = displayData(node, column).toString();
    if (column != fileColumn || !node.result)
        return text;
    // A file with two tags and no label reads "a.pdf; Tags: work, tax".
    QStringList parts{text};
    if (node.result->labelColor != 0)
        parts.append(tr("Label: %1").arg(platform::ui::LabelColourTable::name(node.result->labelColor)));
    if (!node.result->tags.isEmpty())
        parts.append(tr("Tags: %1").arg(node.result->tags.join(QStringLiteral(", "))));
    return parts.join(QStringLiteral("; "));
}

QVariant Model::decoration(const Node& node, int column) const
{
    if (column == fileColumn)
        return iconProvider_.icon(QFileInfo(node.entry.path));
    // Tests the same displayError() as the status text, so the icon and the message appear
    // together.
    if (column == statusColumn && node.result && !node.result->displayError().isEmpty())
        return QIcon::fromTheme(QStringLiteral("dialog-error"));
    return {};
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    const Node* node = nodeAt(index);
    if (!index.isValid() || !node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return displayData(*node, index.column());
    case Qt::DecorationRole:
        return decoration(*node, index.column());
    case Qt::ToolTipRole:
        return index.column() == fileColumn ? node->entry.path : displayData(*node, index.column());
    case pathRole:
        return node->entry.path;
    case errorRole:
        // Until the result arrives, this role and those for the date, the tags and the label
        // return an empty value of their usual type, so callers can convert it without asking
        // whether the row is evaluated.
        return node->result ? node->result->displayError() : QString();
    case dateMatchedRole:
        return node->result ? node->result->dateMatched : QDateTime();
    case evaluatedRole:
        return bool(node->result);
    case duplicateRole:
        return node->entry.possibleDuplicate;
    case tagsRole:
        return node->result ? node->result->tags : QStringList();
    case labelRole:
        return node->result ? node->result->labelColor : 0;
    case Qt::AccessibleTextRole:
        return accessibleText(*node, index.column());
    default:
        return {};
    }
}

QVariant Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Rows have no header text, and other roles are left to the view's defaults.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case fileColumn:
        return tr("File");
    case rulesColumn:
        return tr("Rules Matched");
    case statusColumn:
        return tr("Status");
    default:
        return {};
    }
}
