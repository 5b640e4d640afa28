#pragma once

#include <QStyledItemDelegate>

namespace platform::ui {

// Draws the rows of a tag field's completion list: a divider row (the
// model's `dividerRole` set) as a thin line across, every other row as usual.
class TagCompletionDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int dividerRole = Qt::UserRole + 1;
    static constexpr int dividerHeight = 7;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace platform::ui
