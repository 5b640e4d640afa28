#pragma once

#include <QStyledItemDelegate>

// Draws the file column of the folder preview: the file's icon and name as
// usual, and at the cell's right its colour label and tags
// (ComVantorel_FerloFileLabelPainter), in the room the name leaves, and
// never more than half the cell, so that the name stays readable. Other
// columns are drawn as usual.
class ComVantorel_FerloFolderPreviewFileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFolderPreviewFileDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The part of `cell` the marks of `index` take (empty without any).
    static QRect marksRect(const QStyleOptionViewItem& option, const QModelIndex& index);
};
