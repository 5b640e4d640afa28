#pragma once

#include <QStyledItemDelegate>

// Draws a picker's cells word-wrapped and makes a row as tall as its
// tallest wrapped cell at the column's width (at least minimumRowHeight), so
// long descriptions are read whole. The view asks again when it is resized
// or rows arrive.
class ComVantorel_FerloPickerRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int minimumRowHeight = 18;
    static constexpr int rowPadding = 4;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The height of `text` wrapped at `width` in `option`'s font, padding included.
    static int heightForText(const QStyleOptionViewItem& option, const QString& text, int width);

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
