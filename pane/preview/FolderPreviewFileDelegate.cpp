/*
 * Paints the file column with the name at the left and the colour label and tags at the right, and
 * leaves other columns to QStyledItemDelegate. roomForMarks() alone decides where the marks go:
 * paint() ends the name before that rectangle, and marksRect() reports the same one to callers.
 * sizeHint() asks for the marks' full width, though a narrower cell may give them less.
 */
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

// What the file column draws beside the name: read from the model once per
// paint, and used both to make room for the marks and to draw them.
struct FileMarks {
    int label = 0;
    QStringList tags;
};

FileMarks marksOf(const QModelIndex& index)
{
    // Until a row has its result the model answers 0 and an empty list here.
    return {index.data(Model::labelRole).toInt(), index.data(Model::tagsRole).toStringList()};
}

QRect roomForMarks(const QStyleOptionViewItem& option, const QModelIndex& index, const FileMarks& marks)
{
    const int width = Marks::width(marks.label, marks.tags, option.fontMetrics);
    if (width == 0)
        return {};
    // The name keeps what it needs, and at least half the cell.
    const int name = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString())
        + option.decorationSize.width() + 4 * margin;
    const int room = std::min(width, std::max(option.rect.width() / 2, option.rect.width() - name - margin));
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. With right() at 199
    // and a room of 50, the marks cover 146 to 195 and leave 4 pixels free at the edge.
    return QRect(option.rect.right() - margin - room + 1, option.rect.top(), room, option.rect.height());
}

} // namespace

Delegate::ComVantorel_FerloFolderPreviewFileDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect Delegate::marksRect(const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.column() != Model::fileColumn)
        return {};
    return roomForMarks(option, index, marksOf(index));
}

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != Model::fileColumn)
        return QStyledItemDelegate::paint(painter, option, index);
    const FileMarks marks = marksOf(index);
    const QRect room = roomForMarks(option, index, marks);
    if (room.isEmpty())
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem item = option;
    // Fills the copy with the index's text and icon; `option` stays as it was passed.
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The selection and hover fill span the whole cell; the name ends before the marks.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);
    // Must follow the panel, which needs the full width. Marks that start at 146 end the name at
    // 141, which leaves a gap of 4 pixels.
    item.rect.setRight(room.left() - margin - 1);
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
    QPalette palette = option.palette;
    // The marks lie on the selection fill in a selected row, so their palette takes the
    // highlighted text colour for Text.
    if (option.state & QStyle::State_Selected)
        palette.setColor(QPalette::Text, palette.color(QPalette::HighlightedText));
    Marks::paint(*painter, room, marks.label, marks.tags, palette);
}

QSize Delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.column() == Model::fileColumn) {
        const FileMarks marks = marksOf(index);
        const int width = Marks::width(marks.label, marks.tags, option.fontMetrics);
        // One margin for each side of the marks: a width of 60 adds 68. Cells without marks keep
        // the usual size.
        if (width > 0)
            size.rwidth() += width + 2 * margin;
    }
    return size;
}
