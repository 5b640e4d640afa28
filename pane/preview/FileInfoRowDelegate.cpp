/*
 * Paints the panel's cells from the roles of the table model. Tint and bold type are put into the
 * style option, which the base class uses for measuring as well as painting, so plain cells need
 * no painting code of their own. Value cells with a label colour or tags have their text removed
 * and are painted in layers: the base cell, the tint, then the swatch or chips.
 */
#include "pane/preview/FileInfoRowDelegate.h"

#include "pane/preview/FileInfoTableModel.h"
#include "pane/preview/FileLabelPainter.h"
#include "platform/ui/LabelColourTable.h"
#include "platform/ui/TagChipsPainter.h"

#include <QPainter>

namespace {

using Model = ComVantorel_FerloFileInfoTableModel;
using Marks = ComVantorel_FerloFileLabelPainter;

// The dot's rectangle starts 4 pixels in and the name dotSize + 10 pixels in, which leaves 6
// pixels after a dot of dotSize.
void paintSwatch(QPainter& painter, const QRect& rect, int labelIndex, const QPalette& palette)
{
    Marks::paintDot(painter, rect.adjusted(4, 0, 0, 0), labelIndex, palette);
    // The view uses one painter for many cells, so the pen must not leak into the next one.
    painter.save();
    painter.setPen(palette.color(QPalette::Text));
    painter.drawText(rect.adjusted(Marks::dotSize + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                     platform::ui::LabelColourTable::name(labelIndex));
    painter.restore();
}

} // namespace

ComVantorel_FerloFileInfoRowDelegate::ComVantorel_FerloFileInfoRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

// The colours are translucent because paint() may lay them over a cell that is already drawn. Only
// Matched follows the palette.
QColor ComVantorel_FerloFileInfoRowDelegate::tintColour(ComVantorel_FerloFileInfoTint tint, const QPalette& palette)
{
    QColor colour;
    switch (tint) {
    case ComVantorel_FerloFileInfoTint::None:
        return {};
    case ComVantorel_FerloFileInfoTint::Matched:
        colour = palette.color(QPalette::Highlight);
        colour.setAlphaF(0.25f);
        return colour;
    case ComVantorel_FerloFileInfoTint::Failed:
        colour = QColor(Qt::red);
        colour.setAlphaF(0.18f);
        return colour;
    case ComVantorel_FerloFileInfoTint::Error:
        colour = QColor(Qt::red);
        colour.setAlphaF(0.4f);
        return colour;
    }
    return {};
}

void ComVantorel_FerloFileInfoRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                                         const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.data(Model::headerRole).toBool())
        option->font.setBold(true);
    // A missing tint role reads as 0, which is None, and the invalid colour then leaves the
    // background as the base class set it.
    const QColor tint = tintColour(ComVantorel_FerloFileInfoTint(index.data(Model::tintRole).toInt()), option->palette);
    if (tint.isValid())
        option->backgroundBrush = tint;
}

void ComVantorel_FerloFileInfoRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                 const QModelIndex& index) const
{
    const QVariant label = index.column() == 1 ? index.data(Model::labelIndexRole) : QVariant();
    const QStringList tags = index.column() == 1 ? index.data(Model::tagsRole).toStringList() : QStringList();
    // The base paint() calls initStyleOption() itself, so these cells still get their tint and
    // bold type. Column 0 always ends here.
    if (!label.isValid() && tags.isEmpty())
        return QStyledItemDelegate::paint(painter, option, index);
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.text.clear();
    QStyledItemDelegate::paint(painter, plain, QModelIndex());
    // The base class works out the background anew from the index it is given, so the tint is
    // filled here, before the swatch or chips that must lie on top.
    if (plain.backgroundBrush.style() != Qt::NoBrush)
        painter->fillRect(option.rect, plain.backgroundBrush);
    // A label wins over tags when a row has both.
    if (label.isValid())
        paintSwatch(*painter, option.rect, label.toInt(), option.palette);
    else
        platform::ui::TagChipsPainter::paint(*painter, option.rect.adjusted(4, 2, -4, -2), tags, option.palette);
}

QSize ComVantorel_FerloFileInfoRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                                     const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // At least 16 pixels of content plus 6 of padding: a hint of 14 gives 22, one of 20 gives 26.
    size.setHeight(std::max(size.height(), 16) + 6);
    return size;
}
