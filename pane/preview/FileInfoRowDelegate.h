#pragma once

#include "pane/preview/FileInfoRow.h"

#include <QPalette>
#include <QStyledItemDelegate>

// Draws a row of the file info panel: the chosen rule's verdict as a tint
// of the whole row (matched in the selection colour, failed and error in a
// red of the theme's link-visited or a fixed red, error stronger), a label
// colour as a swatch, tags as chips, the custom attributes' header in bold.
class ComVantorel_FerloFileInfoRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ComVantorel_FerloFileInfoRowDelegate(QObject* parent = nullptr);

    // The tint of a row; invalid (no fill) for None.
    static QColor tintColour(ComVantorel_FerloFileInfoTint tint, const QPalette& palette);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
