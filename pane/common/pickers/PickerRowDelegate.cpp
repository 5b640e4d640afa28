/*
 * Measures and draws cells with the same word wrapping, so that the computed height fits the text.
 */
#include "pane/common/pickers/PickerRowDelegate.h"

#include <QFontMetrics>

int ComVantorel_FerloPickerRowDelegate::heightForText(const QStyleOptionViewItem& option, const QString& text,
                                                      int width)
{
    // At width 200 the text wraps at 192; a height of 30 gives 34, and 13 gives 17, raised to 18.
    const QRect bounds = QFontMetrics(option.font).boundingRect(QRect(0, 0, qMax(width - 2 * rowPadding, 1), 100000),
                                                                Qt::TextWordWrap, text);
    return qMax(bounds.height() + rowPadding, minimumRowHeight);
}

void ComVantorel_FerloPickerRowDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->features |= QStyleOptionViewItem::WrapText;
}
