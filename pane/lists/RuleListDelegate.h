#pragma once

#include "platform/ui/BadgeButtonCell.h"

#include <QStyledItemDelegate>

// Paints a rule row: its active checkbox and name, with the warning badge
// of a rule that cannot run as it stands at the checkbox's left
// (ComVantorel_FerloBadgeButtonCell, left alignment). The badge's room is
// kept in every row, so that the checkboxes of valid and invalid rules line
// up; clicks and the rename editor go to the row's contents in that room.
class ComVantorel_FerloRuleListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int badgeSize = 12;

    explicit ComVantorel_FerloRuleListDelegate(QObject* parent = nullptr);

    // Where the badge goes in a row's rectangle, and where its contents go.
    ComVantorel_FerloBadgeButtonCell::Layout layoutForRow(const QRect& row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    // Fills the rename editor with the rule's name, unless the user has
    // typed in it already.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    // The option of the row's contents: `option` moved into the interior.
    QStyleOptionViewItem contentsOption(const QStyleOptionViewItem& option) const;

    ComVantorel_FerloBadgeButtonCell cell_;
};
