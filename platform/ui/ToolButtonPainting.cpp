/*
 * Draws a tool button in two separate passes through its style, so that the label can stand at a
 * fractional position while the bevel stays in the option's rectangle.
 */
#include "platform/ui/ToolButtonPainting.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QWidget>

QRect ferloToolButtonLabelRect(const QWidget& button, const QStyleOptionToolButton& option)
{
    QStyle* style = button.style();
    const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
    // With a frame of 2, a button part of 100 by 30 leaves 96 by 26 for the label.
    return style->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, &button)
        .adjusted(frame, frame, -frame, -frame);
}

void ferloPaintToolButtonBevel(const QWidget& button, QPainter& painter, const QStyleOptionToolButton& option)
{
    QStyleOptionToolButton bevel = option;
    // Emptied in a copy, so the style has no label to draw and the caller's option stays whole.
    bevel.icon = QIcon();
    bevel.text.clear();
    button.style()->drawComplexControl(QStyle::CC_ToolButton, &bevel, &painter, &button);
}

void ferloPaintToolButtonLabel(const QWidget& button, QPainter& painter, const QStyleOptionToolButton& option,
                               const QRectF& labelRect)
{
    QStyle* style = button.style();
    QStyleOptionToolButton label = option;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The option's rectangle holds whole pixels only, so the painter carries the fraction of the
    // position; the size is rounded.
    painter.translate(labelRect.topLeft());
    label.rect = QRect(QPoint(0, 0), labelRect.size().toSize());
    style->drawControl(QStyle::CE_ToolButtonLabel, &label, &painter, &button);
    painter.restore();
}
