#include "platform/ui/ColorLabelSwatch.h"

#include "platform/ui/ColorLabelPicker.h"
#include "platform/ui/LabelColourTable.h"

#include <QPainter>

namespace platform::ui {

ColorLabelSwatch::ColorLabelSwatch(int index, QWidget* picker) : QAbstractButton(picker), index_(index)
{
    setFocusPolicy(Qt::NoFocus);
    setCheckable(true);
    setFixedSize(ColorLabelPicker::swatchSize, ColorLabelPicker::swatchSize);
    setAccessibleName(LabelColourTable::name(index));
    setToolTip(LabelColourTable::name(index));
}

QSize ColorLabelSwatch::sizeHint() const
{
    return QSize(ColorLabelPicker::swatchSize, ColorLabelPicker::swatchSize);
}

void ColorLabelSwatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF cell = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QRectF dot = cell.adjusted(3, 3, -3, -3);
    const QColor colour = LabelColourTable::colour(index_);
    QColor edge = palette().color(QPalette::WindowText);
    edge.setAlphaF(0.45f);
    painter.setPen(QPen(edge, 1.0));
    painter.setBrush(colour.isValid() ? QBrush(colour) : Qt::NoBrush);
    painter.drawEllipse(dot);
    if (!colour.isValid())
        painter.drawLine(dot.bottomLeft() + QPointF(2, -2), dot.topRight() + QPointF(-2, 2));
    if (!isChecked())
        return;
    const bool focused = parentWidget()->hasFocus();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(focused ? QPalette::Highlight : QPalette::WindowText), focused ? 2.0 : 1.5));
    painter.drawEllipse(cell);
}

} // namespace platform::ui
