#pragma once

#include <QStyledItemDelegate>

// Paints a folder row: icon and name as usual, then at the trailing edge the
// pause marker of a paused folder and the error marker of a folder whose
// rules could not be read or synced, or the sync marker of one whose rules
// live in a shared file (the marker's text is the row's tooltip there).
//
// The marker of a folder whose rules live in a shared file is the row's
// sync button: when real buttons stand there (ComVantorel_FerloFolderSyncButtons),
// the delegate leaves their place empty and paints only the markers that
// cannot be clicked.
class ComVantorel_FerloFolderListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the sync or error marker of the row at `rowRect` is (the marker
    // nearest the trailing edge), in the same coordinates.
    static QRect statusMarkerRect(const QRect& rowRect);
    void setSyncMarkersAreButtons(bool buttons) { syncMarkersAreButtons_ = buttons; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // The markers' area at the trailing edge of the row.
    static QRect markerRect(const QStyleOptionViewItem& option, int slot);

    bool syncMarkersAreButtons_ = false;
};
