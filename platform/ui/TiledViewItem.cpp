/*
 * Keeps the tree of rows, which can be built before it is in any view. Links run both ways,
 * parent_ upwards and subitems_ downwards, and must change together. Levels and ancestry are
 * walked afresh on each call, so a moved row needs no update.
 */
#include "platform/ui/TiledViewItem.h"

#include "platform/ui/TiledView.h"

#include <utility>

namespace platform::ui {

TiledViewItem::TiledViewItem(QWidget* view) : view_(view) {}

TiledViewItem::~TiledViewItem()
{
    // This must come before the sub-rows are taken out: forget() walks them to clear their
    // tiledView_, so their own deletion below no longer calls the view.
    if (tiledView_)
        tiledView_->forget(this);
    else if (parent_)
        parent_->subitems_.removeOne(this);
    // Each sub-row would take itself out of the list being walked.
    for (TiledViewItem* item : std::exchange(subitems_, {})) {
        item->parent_ = nullptr;
        delete item;
    }
    // The slot holds the row widget once the row has been in a view.
    if (slot_)
        delete slot_;
    else
        delete view_;
}

int TiledViewItem::indexOfSubitem(const TiledViewItem* item) const
{
    return int(subitems_.indexOf(item));
}

int TiledViewItem::nestingLevel() const
{
    int level = 0;
    for (const TiledViewItem* walk = parent_; walk; walk = walk->parent_)
        ++level;
    return level;
}

// Levels of sub-rows below this row: 0 without any, 2 when a sub-row has sub-rows of its own.
int TiledViewItem::depth() const
{
    int deepest = 0;
    for (const TiledViewItem* item : subitems_)
        deepest = qMax(deepest, item->depth() + 1);
    return deepest;
}

// A row is not its own ancestor, and null gives false.
bool TiledViewItem::isAncestorOf(const TiledViewItem* item) const
{
    for (const TiledViewItem* walk = item ? item->parent_ : nullptr; walk; walk = walk->parent_) {
        if (walk == this)
            return true;
    }
    return false;
}

bool TiledViewItem::insertSubitem(TiledViewItem* item, int index)
{
    if (tiledView_)
        return tiledView_->insertItem(item, this, index);
    // Outside a view no nesting limit applies yet; the ancestor test keeps the tree free of loops.
    if (!canHaveSubitems() || !item || item->parent_ || item == this || item->isAncestorOf(this))
        return false;
    item->parent_ = this;
    subitems_.insert(qBound(0, index, int(subitems_.size())), item);
    return true;
}

// Visits a row before its sub-rows, which is display order; `visit` must not change the lists
// being walked.
void TiledViewItem::enumerateTree(const std::function<void(TiledViewItem*)>& visit)
{
    visit(this);
    for (TiledViewItem* item : std::as_const(subitems_))
        item->enumerateTree(visit);
}

} // namespace platform::ui
