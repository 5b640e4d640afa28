/*
 * Hosts the embedded view of an occurrence picker in a layout without margins and switches its
 * visibility with the kind of pattern.
 */
#include "pane/tokens/options/OccurrenceBottomView.h"

#include "pane/tokens/options/OccurrencePicker.h"

#include <QVBoxLayout>

ComVantorel_FerloOccurrenceBottomView::ComVantorel_FerloOccurrenceBottomView(QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
}

void ComVantorel_FerloOccurrenceBottomView::setContentPattern(bool contentPattern)
{
    contentPattern_ = contentPattern;
    if (contentPattern && !picker_) {
        picker_ = new ComVantorel_FerloOccurrencePicker(this);
        pickerView_ = picker_->embeddedView();
        layout_->addWidget(pickerView_);
    }
    if (pickerView_)
        pickerView_->setVisible(contentPattern);
    updateGeometry();
}

bool ComVantorel_FerloOccurrenceBottomView::showsOccurrencePicker() const
{
    // isHidden, unlike isVisible, does not depend on whether the window around this widget is
    // shown yet.
    return pickerView_ && !pickerView_->isHidden();
}
