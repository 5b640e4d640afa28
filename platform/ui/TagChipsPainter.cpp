/*
 * Measures and paints a row of tag chips. chipSize() gives the natural size of one chip, and both
 * width() and paint() build on it, so measuring with the painter's own font gives the room that
 * paint() needs. paint() places the chips from left to right, cuts a chip that is too wide to the
 * room left, and hands each rectangle to paintChip().
 */
#include "platform/ui/TagChipsPainter.h"

#include <QFontMetrics>
#include <QPainter>

namespace platform::ui {

namespace {

// The narrowest chip worth drawing: an ellipsis and its padding.
int narrowest(const QFontMetrics& metrics)
{
    return metrics.horizontalAdvance(QChar(0x2026)) + 2 * TagChipsPainter::padding;
}

void paintChip(QPainter& painter, QRect chip, const QString& text, const QPalette& palette)
{
    QColor fill = palette.color(QPalette::Highlight);
    fill.setAlphaF(0.18f);
    QColor edge = palette.color(QPalette::Highlight);
    edge.setAlphaF(0.7f);
    const qreal radius = chip.height() / 2.0;
    painter.setPen(QPen(edge, 1.0));
    painter.setBrush(fill);
    // The half-pixel inset puts the one-pixel edge on pixel centres and keeps it inside the chip;
    // without it antialiasing would smear the edge over two pixel rows.
    painter.drawRoundedRect(QRectF(chip).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.setPen(palette.color(QPalette::Text));
    const QRect textRect = chip.adjusted(TagChipsPainter::padding, 0, -TagChipsPainter::padding, 0);
    const QString shown = painter.fontMetrics().elidedText(text, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

} // namespace

QSize TagChipsPainter::chipSize(const QString& tag, const QFontMetrics& metrics)
{
    return QSize(metrics.horizontalAdvance(tag) + 2 * padding, metrics.height() + 4);
}

int TagChipsPainter::width(const QStringList& tags, const QFontMetrics& metrics)
{
    int total = 0;
    for (const QString& tag : tags)
        total += chipSize(tag, metrics).width();
    // Gaps lie only between chips: three tags add 8 pixels, and qMax keeps an empty list at 0
    // instead of -4.
    return total + spacing * qMax(0, int(tags.size()) - 1);
}

int TagChipsPainter::paint(QPainter& painter, QRect room, const QStringList& tags, const QPalette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics = painter.fontMetrics();
    int x = room.left();
    int drawn = 0;
    for (const QString& tag : tags) {
        // QRect::right() is the last pixel inside, hence the + 1: a room 100 wide from 0 with x at
        // 60 has 40 left.
        const int left = room.right() + 1 - x;
        if (left < narrowest(metrics))
            break;
        const QSize size = chipSize(tag, metrics);
        const QRect chip(x, room.top() + (room.height() - size.height()) / 2, qMin(size.width(), left), size.height());
        paintChip(painter, chip, tag, palette);
        x += chip.width() + spacing;
        ++drawn;
    }
    painter.restore();
    return drawn;
}

} // namespace platform::ui
