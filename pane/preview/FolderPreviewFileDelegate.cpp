#include "pane/preview/FolderPreviewFileDelegate.h"

#include "pane/preview/FileLabelPainter.h"
#include "pane/preview/FolderPreviewModel.h"

#include <QApplication>
#include <QPainter>

using Delegate = ComVantorel_FerloFolderPreviewFileDelegate;
using Model = ComVantorel_FerloFolderPreviewModel;
using Marks = ComVantorel_FerloFileLabelPainter;

namespace {

constexpr int margin = 4;

} // namespace

Delegate::ComVantorel_FerloFolderPreviewFileDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect Delegate::marksRect(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.column() != Model::fileColumn)
        return {};
    const int width = Marks::width(index.data(Model::labelRole).toInt(), index.data(Model::tagsRole).toStringList(),
                                   option.fontMetrics);
    if (width == 0)
        return {};
    // The name keeps what it needs, and at least half the cell.
    const int name = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString())
        + option.decorationSize.width() + 4 * margin;
    const int room = std::min(width, std::max(option.rect.width() / 2, option.rect.width() - name - margin));
    return QRect(option.rect.right() - margin - room + 1, option.rect.top(), room, option.rect.height());
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect marks = marksRect(option, index);
    if (marks.isEmpty())
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The selection and hover fill span the whole cell; the name ends before the marks.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    item.rect.setRight(marks.left() - margin - 1);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    QPalette palette = option.palette;
    if (option.state & QStyle::State_Selected)
        palette.setColor(QPalette::Text, palette.color(QPalette::HighlightedText));
    Marks::paint(*painter, marks, index.data(Model::labelRole).toInt(), index.data(Model::tagsRole).toStringList(),
                 palette);
}

QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == Model::fileColumn) {
        const int width = Marks::width(index.data(Model::labelRole).toInt(),
                                       index.data(Model::tagsRole).toStringList(), option.fontMetrics);
        if (width > 0)
            size.rwidth() += width + 2 * margin;
    }
    return size;
}
