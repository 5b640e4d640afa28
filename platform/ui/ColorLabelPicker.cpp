#include "platform/ui/ColorLabelPicker.h"

#include "platform/ui/ColorLabelSwatch.h"
#include "platform/ui/LabelColourTable.h"

#include <QHBoxLayout>
#include <QKeyEvent>

namespace platform::ui {

ColorLabelPicker::ColorLabelPicker(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Colour label"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    for (int index = 0; index < LabelColourTable::count; ++index) {
        auto* swatch = new ColorLabelSwatch(index, this);
        connect(swatch, &QAbstractButton::clicked, this, [this, index] {
            setValue(index);
            setFocus(Qt::MouseFocusReason);
            emit activated(index);
        });
        layout->addWidget(swatch);
        swatches_.append(swatch);
    }
    swatches_[0]->setChecked(true);
    setAccessibleDescription(LabelColourTable::name(0));
}

void ColorLabelPicker::setValue(int value)
{
    if (value < 0 || value >= LabelColourTable::count || value == value_) {
        // A click on the picked swatch unchecks it; it stays picked.
        if (value == value_)
            swatches_[value_]->setChecked(true);
        return;
    }
    swatches_[value_]->setChecked(false);
    value_ = value;
    swatches_[value]->setChecked(true);
    setAccessibleDescription(LabelColourTable::name(value));
    emit valueChanged(value);
}

void ColorLabelPicker::keyPressEvent(QKeyEvent* event)
{
    const bool rightToLeft = layoutDirection() == Qt::RightToLeft;
    switch (event->key()) {
    case Qt::Key_Left: setValue(qMax(0, value_ + (rightToLeft ? 1 : -1))); break;
    case Qt::Key_Right: setValue(qMin(LabelColourTable::count - 1, value_ + (rightToLeft ? -1 : 1))); break;
    case Qt::Key_Home: setValue(0); break;
    case Qt::Key_End: setValue(LabelColourTable::count - 1); break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: emit activated(value_); break;
    default: return QWidget::keyPressEvent(event);
    }
    event->accept();
}

void ColorLabelPicker::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    swatches_[value_]->update();
}

void ColorLabelPicker::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    swatches_[value_]->update();
}

} // namespace platform::ui
