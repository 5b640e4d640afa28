/*
 * Tells divider rows from ordinary ones by dividerRole alone. Painting and sizing make the same
 * test, so a row drawn as a line also gets the low height.
 */
#include "platform/ui/TagCompletionDelegate.h"

#include <QPainter>

namespace platform::ui {

void TagCompletionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const
{
    if (!index.data(dividerRole).toBool())
        return QStyledItemDelegate::paint(painter, option, index);
    QColor line = option.palette.color(QPalette::Text);
    line.setAlphaF(0.25f);
    painter->save();
    painter->setPen(line);
    const int y = option.rect.center().y();
    painter->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
    painter->restore();
}

QSize TagCompletionDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width of 1 keeps a divider from widening the list; paint() draws across whatever width
    // the row is given.
    if (index.data(dividerRole).toBool())
        return QSize(1, dividerHeight);
    return QStyledItemDelegate::sizeHint(option, index);
}

} // namespace platform::ui
