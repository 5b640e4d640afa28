#pragma once

#include "model/rules/RuleSet.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

// The rules of the shown rule set as rows: a checkbox for the folder's
// active switch and the editable name.
//
// Two index spaces: real indexes are positions in the rule set's rules
// (the order of evaluation); visible rows are positions in currentRules(),
// which is the search result while a filter is set and every rule
// otherwise. The filter keeps the real order, so both mappings walk
// forwards. Edits in a row are not applied here: they are announced
// (nameEdited, activeToggled) for the rule list controller to carry out.
class ComVantorel_FerloRuleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using RulePtr = ComVantorel_FerloRulePtr;

    enum Role {
        invalidRole = Qt::UserRole + 1, // bool: the rule cannot run as it stands (its row shows a badge)
    };

    static QString invalidRuleToolTip()
    {
        return tr("This rule contains errors that will prevent it from running. Edit the rule to fix the problem.");
    }

    explicit ComVantorel_FerloRuleListModel(QObject* parent = nullptr);

    ComVantorel_FerloRuleSetPtr ruleSet() const { return ruleSet_; }
    void setRuleSet(const ComVantorel_FerloRuleSetPtr& ruleSet);
    bool isFiltered() const { return visibleRules_.has_value(); }
    // None clears the filter.
    void setVisibleRules(std::optional<std::vector<RulePtr>> rules);
    // Every row again from the rule set (after the rules changed).
    void reload();

    std::vector<RulePtr> allRules() const;
    const std::vector<RulePtr>& currentRules() const { return rows_; }
    RulePtr ruleAt(int row) const;

    // Visible rows -> real indexes, ascending. *complete is false when a
    // row's rule is no longer in the set; the indexes found before it are answered.
    QList<int> realIndexesForVisibleRows(QList<int> rows, bool* complete) const;
    // Real indexes -> visible rows; rules that are not visible are skipped.
    QList<int> visibleRowsForRealIndexes(QList<int> indexes) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    void nameEdited(int row, const QString& name);
    void activeToggled(int row, bool active);

private:
    ComVantorel_FerloRuleSetPtr ruleSet_;
    std::optional<std::vector<RulePtr>> visibleRules_;
    std::vector<RulePtr> rows_;
};
