/*
 * Keeps a combo box's size hints until something that affects them changes. With a cache set, the
 * hints are fetched on first request and stay in sizes_; changes to the items, font or style drop
 * them and tell the layout to ask again. Opening the list, keys and the wheel emit aboutToChoose()
 * before the base class acts, so receivers can still alter the items.
 */
#include "platform/ui/SharedWidthComboBox.h"

#include <QEvent>

namespace platform::ui {

SharedWidthComboBox::SharedWidthComboBox(QWidget* parent) : QComboBox(parent)
{
    QAbstractItemModel* items = model();
    connect(items, &QAbstractItemModel::rowsInserted, this, &SharedWidthComboBox::forgetSizes);
    connect(items, &QAbstractItemModel::rowsRemoved, this, &SharedWidthComboBox::forgetSizes);
    connect(items, &QAbstractItemModel::dataChanged, this, &SharedWidthComboBox::forgetSizes);
    connect(items, &QAbstractItemModel::modelReset, this, &SharedWidthComboBox::forgetSizes);
}

void SharedWidthComboBox::setSizeCache(std::shared_ptr<PopUpSizeCache> cache)
{
    cache_ = std::move(cache);
    sizes_.reset();
    // A layout may hold the size asked for before.
    updateGeometry();
}

const PopUpSizeCache::Sizes& SharedWidthComboBox::cachedSizes() const
{
    // Needs a cache; both callers test for one first.
    if (!sizes_)
        sizes_ = cache_->sizes(*this);
    return *sizes_;
}

QSize SharedWidthComboBox::sizeHint() const
{
    return cache_ ? cachedSizes().hint : QComboBox::sizeHint();
}

QSize SharedWidthComboBox::minimumSizeHint() const
{
    return cache_ ? cachedSizes().minimum : QComboBox::minimumSizeHint();
}

void SharedWidthComboBox::showPopup()
{
    emit aboutToChoose();
    QComboBox::showPopup();
}

void SharedWidthComboBox::keyPressEvent(QKeyEvent* event)
{
    emit aboutToChoose();
    QComboBox::keyPressEvent(event);
}

void SharedWidthComboBox::wheelEvent(QWheelEvent* event)
{
    emit aboutToChoose();
    QComboBox::wheelEvent(event);
}

void SharedWidthComboBox::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        forgetSizes();
    QComboBox::changeEvent(event);
}

void SharedWidthComboBox::forgetSizes()
{
    // No hint was fetched since the last drop, so the layout holds nothing stale from here. Adding
    // 100 items in a row thus costs one layout request at most, unless hints are read in between.
    if (!sizes_)
        return;
    sizes_.reset();
    updateGeometry();
}

} // namespace platform::ui
