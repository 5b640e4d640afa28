/*
 * Keeps the rows of a rule list and translates between them and positions in the rule set. Setting
 * a rule set or a search result stores it and then rebuilds the row copy in a model reset, and
 * lookups by row read that copy. Names, notes and validity come from the rule itself, the checkbox
 * from the rule set. Edits leave as signals, so the rows change only when the receiver acts on
 * them.
 */
#include "pane/lists/RuleListModel.h"

#include <algorithm>

ComVantorel_FerloRuleListModel::ComVantorel_FerloRuleListModel(QObject* parent) : QAbstractListModel(parent) {}

void ComVantorel_FerloRuleListModel::setRuleSet(const ComVantorel_FerloRuleSetPtr& ruleSet)
{
    ruleSet_ = ruleSet;
    // A search result holds rules of the previous set, so it must go before the rows are rebuilt.
    visibleRules_.reset();
    reload();
}

void ComVantorel_FerloRuleListModel::setVisibleRules(std::optional<std::vector<RulePtr>> rules)
{
    visibleRules_ = std::move(rules);
    reload();
}

void ComVantorel_FerloRuleListModel::reload()
{
    beginResetModel();
    // While a filter is set, the rows come from the stored result, so changes in the rule set show
    // only after a new result is passed in.
    rows_ = visibleRules_ ? *visibleRules_ : allRules();
    endResetModel();
}

std::vector<ComVantorel_FerloRuleListModel::RulePtr> ComVantorel_FerloRuleListModel::allRules() const
{
    return ruleSet_ ? ruleSet_->ruleList() : std::vector<RulePtr>{};
}

ComVantorel_FerloRuleListModel::RulePtr ComVantorel_FerloRuleListModel::ruleAt(int row) const
{
    return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr;
}

QList<int> ComVantorel_FerloRuleListModel::realIndexesForVisibleRows(QList<int> rows, bool* complete) const
{
    if (complete)
        *complete = true;
    // Each search starts after the last match, so the rows must ascend. With real rules A B C D
    // and B D visible, rows {1, 0} become {0, 1} and give {1, 3}.
    std::sort(rows.begin(), rows.end());
    if (!visibleRules_)
        return rows;
    const std::vector<RulePtr> real = allRules();
    QList<int> indexes;
    size_t from = 0;
    for (int row : rows) {
        const RulePtr rule = ruleAt(row);
        const auto found = std::find(real.begin() + qsizetype(from), real.end(), rule);
        if (!rule || found == real.end()) {
            if (complete)
                *complete = false;
            break;
        }
        from = size_t(found - real.begin());
        indexes.append(int(from));
        // A row listed twice is not found again and ends the walk as incomplete.
        ++from;
    }
    return indexes;
}

QList<int> ComVantorel_FerloRuleListModel::visibleRowsForRealIndexes(QList<int> indexes) const
{
    std::sort(indexes.begin(), indexes.end());
    if (!visibleRules_)
        return indexes;
    const std::vector<RulePtr> real = allRules();
    QList<int> rows;
    size_t from = 0;
    for (int index : indexes) {
        if (index < 0 || index >= int(real.size()))
            continue;
        const auto found = std::find(rows_.begin() + qsizetype(from), rows_.end(), real[size_t(index)]);
        // The start stays put here, so one hidden rule does not hide later matches.
        if (found == rows_.end())
            continue;
        from = size_t(found - rows_.begin());
        rows.append(int(from));
        ++from;
    }
    return rows;
}

int ComVantorel_FerloRuleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ComVantorel_FerloRuleListModel::data(const QModelIndex& index, int role) const
{
    // An invalid index has row -1, for which ruleAt() gives null.
    const RulePtr rule = ruleAt(index.row());
    if (!rule || index.parent().isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::AccessibleTextRole:
        return rule->name();
    case Qt::CheckStateRole:
        return ruleSet_ && ruleSet_->isRuleActive(*rule) ? Qt::Checked : Qt::Unchecked;
    case Qt::ToolTipRole:
        return rule->isValid() ? rule->note() : invalidRuleToolTip();
    case invalidRole:
        return !rule->isValid();
    default:
        return {};
    }
}

bool ComVantorel_FerloRuleListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!ruleAt(index.row()))
        return false;
    if (role == Qt::EditRole) {
        emit nameEdited(index.row(), value.toString());
        return true;
    }
    if (role == Qt::CheckStateRole) {
        emit activeToggled(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    return false;
}

Qt::ItemFlags ComVantorel_FerloRuleListModel::flags(const QModelIndex& index) const
{
    if (!ruleAt(index.row()))
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsUserCheckable;
}
