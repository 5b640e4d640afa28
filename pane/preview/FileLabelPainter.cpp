/*
 * Measures and paints a file's marks in one row: a dot for a nonzero label index, then the tag
 * chips. width() and paint() both build on dotSize and gap, so a change to the layout has to be
 * made in both.
 */
#include "pane/preview/FileLabelPainter.h"

#include "platform/ui/LabelColourTable.h"
#include "platform/ui/TagChipsPainter.h"

#include <QFontMetrics>
#include <QPainter>

using Painter = ComVantorel_FerloFileLabelPainter;

int Painter::width(int labelIndex, const QStringList& tags, const QFontMetrics& metrics)
{
    const int dot = labelIndex != 0 ? dotSize : 0;
    const int chips = platform::ui::TagChipsPainter::width(tags, metrics);
    // The gap counts only between two marks: a label with chips 50 wide takes 12 + 50 + 4 = 66, a
    // label alone 12.
    return dot + chips + (dot && chips ? gap : 0);
}

void Painter::paintDot(QPainter& painter, const QRect& room, int labelIndex, const QPalette& palette)
{
    const QColor colour = platform::ui::LabelColourTable::colour(labelIndex);
    if (!colour.isValid())
        return;
    const QRect dot(room.left(), room.center().y() - dotSize / 2, dotSize, dotSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette.color(QPalette::Text));
    painter.setBrush(colour);
    painter.drawEllipse(dot);
    painter.restore();
}

void Painter::paint(QPainter& painter, const QRect& room, int labelIndex, const QStringList& tags,
                    const QPalette& palette)
{
    QRect chips = room;
    if (labelIndex != 0) {
        paintDot(painter, room, labelIndex, palette);
        chips.setLeft(room.left() + dotSize + gap);
    }
    if (!tags.isEmpty() && chips.width() > 0)
        platform::ui::TagChipsPainter::paint(painter, chips, tags, palette);
}
