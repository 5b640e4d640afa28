#pragma once

#include <QStyledItemDelegate>

// Paints a folder row: icon and name as usual, then at the trailing edge the
// pause marker of a paused folder and the error marker of a folder whose
// rules could not be read or synced, or the sync marker of one whose rules
// live in a shared file (the marker's text is the row's tooltip there).
class ComVantorel_FerloFolderListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The markers' area at the trailing edge of the row.
    static QRect markerRect(const QStyleOptionViewItem& option, int slot);
};
