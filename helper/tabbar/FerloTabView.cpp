/*
 * Keeps an ordered list of items beside the widget stack and one selected item, and tells the
 * delegate about changes to either. Adding and taking items both go through selectTabViewItem()
 * when a selection is needed, so the delegate can refuse there too, which leaves no item selected.
 */
#include "helper/tabbar/FerloTabView.h"

#include "helper/tabbar/FerloTabViewDelegate.h"
#include "helper/tabbar/FerloTabViewItem.h"

FerloTabView::FerloTabView(QWidget* parent) : QStackedWidget(parent) {}

qsizetype FerloTabView::indexOfTabViewItem(const FerloTabViewItem* item) const
{
    return items_.indexOf(const_cast<FerloTabViewItem*>(item));
}

FerloTabViewItem* FerloTabView::tabViewItemAtIndex(qsizetype index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

void FerloTabView::addTabViewItem(FerloTabViewItem* item)
{
    item->setParent(this);
    items_.append(item);
    // The view must be in the stack before the selection below, because setCurrentWidget() accepts
    // only widgets already added.
    if (item->view())
        addWidget(item->view());
    if (!selected_)
        selectTabViewItem(item);
    if (delegate_)
        delegate_->tabViewDidChangeNumberOfTabViewItems(this);
}

void FerloTabView::removeTabViewItem(FerloTabViewItem* item)
{
    if (!items_.contains(item))
        return;
    QWidget* view = item->view();
    takeTabViewItem(item);
    if (view)
        view->deleteLater();
    item->deleteLater();
}

void FerloTabView::takeTabViewItem(FerloTabViewItem* item)
{
    const qsizetype index = items_.indexOf(item);
    if (index < 0)
        return;
    items_.removeAt(index);
    // removeWidget() does not delete the view or change its parent; it stays a child of this stack
    // until another one adopts it.
    if (item->view())
        removeWidget(item->view());
    item->setParent(nullptr);
    if (selected_ == item) {
        selected_ = nullptr;
        // The item that moved into the gap is selected, or the last one: from A, B, C, taking B
        // selects C and taking C selects B.
        if (!items_.isEmpty())
            selectTabViewItem(items_.at(qMin(index, items_.size() - 1)));
    }
    if (delegate_)
        delegate_->tabViewDidChangeNumberOfTabViewItems(this);
}

bool FerloTabView::selectTabViewItem(FerloTabViewItem* item)
{
    if (!items_.contains(item) || item == selected_)
        return item == selected_;
    if (delegate_ && !delegate_->tabViewShouldSelectTabViewItem(this, item))
        return false;
    if (delegate_)
        delegate_->tabViewWillSelectTabViewItem(this, item);
    selected_ = item;
    if (item->view())
        setCurrentWidget(item->view());
    if (delegate_)
        delegate_->tabViewDidSelectTabViewItem(this, item);
    return true;
}
