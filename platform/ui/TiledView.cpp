#include "platform/ui/TiledView.h"

#include "platform/ui/MotionSetting.h"
#include "platform/ui/TiledDragSession.h"
#include "platform/ui/TiledRowSlot.h"

#include <QApplication>
#include <QLayout>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace platform::ui {

namespace {

void collectDisplayed(const QList<TiledViewItem*>& items, QList<TiledViewItem*>& into)
{
    for (TiledViewItem* item : items) {
        into.append(item);
        collectDisplayed(item->subitems(), into);
    }
}

bool isTabStop(const QWidget* widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

void collectInLayoutOrder(QWidget* widget, QList<QWidget*>& into);

// The widgets a layout holds, nested layouts included, in the layout's
// order, with what lies in them; `held` gets the layout's own widgets.
void collectLayoutItems(const QLayout* layout, QList<QWidget*>& into, QSet<const QWidget*>& held)
{
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem* item = layout->itemAt(index);
        if (QWidget* child = item->widget()) {
            held.insert(child);
            collectInLayoutOrder(child, into);
        } else if (const QLayout* nested = item->layout()) {
            collectLayoutItems(nested, into, held);
        }
    }
}

// `widget` and what it shows below it, in the order their layouts place
// them (the order they are drawn in and read); children outside any layout
// follow in the order they were made. Hidden widgets (the other pages of a
// stacked control) and windows of their own (menus) are left out, with
// all they hold.
void collectInLayoutOrder(QWidget* widget, QList<QWidget*>& into)
{
    if (widget->isHidden() || widget->isWindow())
        return;
    into.append(widget);
    QSet<const QWidget*> held;
    if (const QLayout* layout = widget->layout())
        collectLayoutItems(layout, into, held);
    for (QObject* object : widget->children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !held.contains(child))
            collectInLayoutOrder(child, into);
}

// The widgets of `slot` that Tab stops at, in the order the row's layouts
// place them: a control made later (a page of a stacked control shown for
// the first time) still comes where it is drawn, not where Qt put it in
// the chain. Widgets hidden inside the row are left out: a row that shows
// one asks for a tiling, which chains it then.
QList<QWidget*> tabStopsIn(QWidget* slot)
{
    QList<QWidget*> widgets;
    for (QObject* object : slot->children())
        if (auto* child = qobject_cast<QWidget*>(object))
            collectInLayoutOrder(child, widgets);
    QList<QWidget*> stops;
    for (QWidget* widget : std::as_const(widgets))
        if (isTabStop(widget))
            stops.append(widget);
    return stops;
}

} // namespace

TiledView::TiledView(QWidget* parent) : QScrollArea(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackgroundRole(QPalette::Base);
    content_ = new QWidget;
    content_->setBackgroundRole(QPalette::Base);
    setWidget(content_);
    // The head of the rows' Tab chain: it keeps the rows where the view is
    // in its window's chain, however they were made and moved.
    chainHead_ = new QWidget(content_);
    chainHead_->setFocusPolicy(Qt::ClickFocus);
    chainHead_->hide();
    auto* up = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Up), this);
    auto* down = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Down), this);
    up->setContext(Qt::WidgetWithChildrenShortcut);
    down->setContext(Qt::WidgetWithChildrenShortcut);
    connect(up, &QShortcut::activated, this, [this] { moveFocusedRow(-1); });
    connect(down, &QShortcut::activated, this, [this] { moveFocusedRow(1); });
}

TiledView::~TiledView()
{
    drag_.reset();
    for (QVariantAnimation* animation : std::as_const(animations_))
        animation->stop();
    const QList<TiledViewItem*> items = std::exchange(items_, {});
    for (TiledViewItem* item : items) {
        item->enumerateTree([](TiledViewItem* row) { row->tiledView_ = nullptr; });
        delete item;
    }
}

bool TiledView::canPlace(const TiledViewItem* item, TiledViewItem* parent) const
{
    if (parent && (!parent->canHaveSubitems() || parent == item || item->isAncestorOf(parent)))
        return false;
    const int level = parent ? parent->nestingLevel() + 1 : 0;
    return level + item->depth() <= maximumNestingLevel_;
}

bool TiledView::insertItem(TiledViewItem* item, TiledViewItem* parent, int index)
{
    if (!item || item->parent_ || item->tiledView_ || (parent && parent->tiledView_ != this) || !canPlace(item, parent))
        return false;
    QList<TiledViewItem*>& siblings = siblingsOf(parent);
    siblings.insert(qBound(0, index, int(siblings.size())), item);
    item->parent_ = parent;
    adopt(item);
    animate(item, true);
    return true;
}

void TiledView::adopt(TiledViewItem* item)
{
    item->enumerateTree([this](TiledViewItem* row) {
        row->tiledView_ = this;
        auto* slot = new TiledRowSlot(this, row, content_);
        row->view_->setParent(slot);
        row->view_->show();
        row->slot_ = slot;
        slot->show();
    });
}

bool TiledView::removeItem(TiledViewItem* item)
{
    if (!item || item->tiledView_ != this || removed_.contains(item))
        return false;
    if (drag_ && (drag_->item() == item || item->isAncestorOf(drag_->item())))
        drag_.reset();
    added_.remove(item);
    removed_.insert(item);
    animate(item, false);
    return true;
}

bool TiledView::isRemoved(const TiledViewItem* item) const
{
    for (const TiledViewItem* walk = item; walk; walk = walk->parent_) {
        if (removed_.contains(const_cast<TiledViewItem*>(walk)))
            return true;
    }
    return false;
}

void TiledView::animate(TiledViewItem* item, bool inserting)
{
    const qreal start = progress_.value(item, inserting ? 0.0 : 1.0);
    delete animations_.take(item);
    if (inserting)
        added_.insert(item);
    if (!MotionSetting::animates(motion_)) {
        finishAnimation(item, inserting);
        return;
    }
    int distance = 0;
    item->enumerateTree([&](TiledViewItem* row) { distance += fullHeight(row); });
    auto* animation = new QVariantAnimation(this);
    animation->setStartValue(start);
    animation->setEndValue(inserting ? 1.0 : 0.0);
    animation->setDuration(animationMsForDistance(distance));
    animations_.insert(item, animation);
    progress_.insert(item, start);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, item](const QVariant& value) {
        progress_.insert(item, value.toReal());
        layoutRows();
    });
    connect(animation, &QVariantAnimation::finished, this,
            [this, item, inserting] { finishAnimation(item, inserting); });
    layoutRows();
    animation->start();
}

void TiledView::finishAnimation(TiledViewItem* item, bool inserting)
{
    if (QVariantAnimation* animation = animations_.take(item))
        animation->deleteLater();
    progress_.remove(item);
    if (inserting)
        added_.remove(item);
    else
        delete item; // it leaves the view on its way out
    tile();
}

void TiledView::forget(TiledViewItem* item)
{
    if (drag_ && (drag_->item() == item || item->isAncestorOf(drag_->item())))
        drag_.reset();
    siblingsOf(item->parent_).removeOne(item);
    item->enumerateTree([this](TiledViewItem* row) {
        added_.remove(row);
        removed_.remove(row);
        progress_.remove(row);
        delete animations_.take(row);
        row->tiledView_ = nullptr;
    });
    // The rows around it close up once the row is wholly gone.
    QMetaObject::invokeMethod(this, &TiledView::tile, Qt::QueuedConnection);
}

int TiledView::itemCount() const
{
    return int(displayedItems().size());
}

TiledViewItem* TiledView::itemAtIndex(int rowIndex) const
{
    const QList<TiledViewItem*> rows = displayedItems();
    return rowIndex >= 0 && rowIndex < rows.size() ? rows[rowIndex] : nullptr;
}

int TiledView::rowIndexOfItem(const TiledViewItem* item) const
{
    return int(displayedItems().indexOf(item));
}

int TiledView::rowIndexOfLocation(TiledLocation location) const
{
    const QList<TiledViewItem*>& siblings = location.parent ? location.parent->subitems_ : items_;
    if (location.index >= 0 && location.index < siblings.size())
        return rowIndexOfItem(siblings[location.index]);
    // Past the last sub-row: the row after the parent's whole tree.
    int after = location.parent ? rowIndexOfItem(location.parent) + 1 : 0;
    for (const TiledViewItem* sibling : siblings)
        const_cast<TiledViewItem*>(sibling)->enumerateTree([&after](TiledViewItem*) { ++after; });
    return after;
}

TiledLocation TiledView::locationOfItem(const TiledViewItem* item) const
{
    const QList<TiledViewItem*>& siblings = item->parent_ ? item->parent_->subitems_ : items_;
    return {item->parent_, int(siblings.indexOf(item))};
}

void TiledView::enumerateItems(const std::function<void(TiledViewItem*, int, bool&)>& visit) const
{
    const QList<TiledViewItem*> rows = displayedItems();
    bool stop = false;
    for (int index = 0; index < rows.size() && !stop; ++index)
        visit(rows[index], index, stop);
}

QList<TiledViewItem*> TiledView::displayedItems() const
{
    QList<TiledViewItem*> rows;
    collectDisplayed(items_, rows);
    return rows;
}

bool TiledView::moveItem(TiledViewItem* item, TiledLocation to)
{
    if (!item || item->tiledView_ != this || isRemoved(item) || (to.parent && isRemoved(to.parent))
        || !canPlace(item, to.parent))
        return false;
    const TiledLocation from = locationOfItem(item);
    QList<TiledViewItem*>& target = siblingsOf(to.parent);
    if (to.index < 0 || to.index > target.size())
        return false;
    if (to.parent == from.parent && (to.index == from.index || to.index == from.index + 1))
        return false;
    if (veto_) {
        if (std::optional<QString> refusal = veto_(item, from, to)) {
            // Shown by the caller once the drag has ended, not inside it.
            QTimer::singleShot(0, this, [this, item = QPointer<TiledViewItem>(item), text = *refusal] {
                if (item)
                    emit moveRefused(item, text);
            });
            return false;
        }
    }
    siblingsOf(from.parent).removeAt(from.index);
    const int index = to.parent == from.parent && to.index > from.index ? to.index - 1 : to.index;
    target.insert(index, item);
    item->parent_ = to.parent;
    tile();
    emit itemMoved(item, from, to);
    return true;
}

void TiledView::moveFocusedRow(int step)
{
    QWidget* focus = QApplication::focusWidget();
    const QList<TiledViewItem*> rows = displayedItems();
    TiledViewItem* focused = nullptr;
    for (TiledViewItem* row : rows) {
        if (row->slot_ && row->slot_->isAncestorOf(focus))
            focused = row;
    }
    if (!focused || drag_)
        return;
    const TiledLocation from = locationOfItem(focused);
    if (step < 0 && from.index == 0)
        return;
    if (moveItem(focused, {from.parent, from.index + (step < 0 ? -1 : 2)}))
        ensureWidgetVisible(focus);
}

void TiledView::setTilingSuspended(bool suspended)
{
    tilingSuspended_ = suspended;
    if (!suspended && std::exchange(tilePending_, false))
        tile();
}

void TiledView::tile()
{
    if (tilingSuspended_) {
        tilePending_ = true;
        return;
    }
    layoutRows();
    chainFocus();
    updateGeometry();
    emit retiled();
}

void TiledView::layoutRows()
{
    const int width = viewport()->width();
    int y = 0;
    int rowIndex = 0;
    for (TiledViewItem* row : displayedItems()) {
        const int x = row->nestingLevel() * indentation_;
        const int full = fullHeight(row);
        const int shown = qRound(full * shownFraction(row));
        row->slot_->setGeometry(x, y, qMax(0, width - x), shown);
        row->slot_->setVisible(shown > 0);
        row->view_->setGeometry(0, 0, qMax(0, width - x), full);
        row->tileWithIndex(rowIndex++);
        y += shown;
    }
    content_->resize(width, y);
}

// Tab walks the rows in display order, whatever order they were made in.
// Qt's setTabOrder walks the window's chain on every call, so the chain is
// only rewired from the first stop that is out of place: rows made in
// display order, the common case, cost one walk.
void TiledView::chainFocus()
{
    QList<QWidget*> wanted;
    for (TiledViewItem* row : displayedItems())
        wanted += row->orderTabStops(tabStopsIn(row->slot_));
    // Widgets Tab skips may sit anywhere between the stops; any other stop
    // in between (another row's, or one outside the view) is out of place.
    qsizetype inPlace = 0;
    for (QWidget* walk = chainHead_->nextInFocusChain(); walk != chainHead_ && inPlace < wanted.size();
         walk = walk->nextInFocusChain()) {
        if (walk == wanted[inPlace])
            ++inPlace;
        else if (isTabStop(walk))
            break;
    }
    QWidget* previous = inPlace > 0 ? wanted[inPlace - 1] : chainHead_;
    for (qsizetype i = inPlace; i < wanted.size(); ++i) {
        QWidget::setTabOrder(previous, wanted[i]);
        previous = wanted[i];
    }
}

qreal TiledView::shownFraction(const TiledViewItem* item) const
{
    qreal fraction = 1.0;
    for (const TiledViewItem* walk = item; walk; walk = walk->parent_)
        fraction *= progress_.value(walk, 1.0);
    return fraction;
}

int TiledView::fullHeight(const TiledViewItem* item) const
{
    const QWidget* view = item->view_;
    if (!view)
        return 0;
    const int width = qMax(0, viewport()->width() - item->nestingLevel() * indentation_);
    const int hint = view->hasHeightForWidth() ? view->heightForWidth(width) : view->sizeHint().height();
    const int least = std::max({hint, view->minimumSizeHint().height(), view->minimumHeight(), 0});
    return qMin(least, view->maximumHeight());
}

int TiledView::contentHeight() const
{
    int height = 0;
    for (const TiledViewItem* row : displayedItems())
        height += qRound(fullHeight(row) * shownFraction(row));
    return height;
}

QSize TiledView::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return QSize(QScrollArea::sizeHint().width(), contentHeight() + frame);
}

int TiledView::animationMsForDistance(int pixels)
{
    return qBound(120, 100 + qAbs(pixels), 300);
}

void TiledView::setIndentation(int pixels)
{
    indentation_ = qMax(0, pixels);
    layoutRows();
}

void TiledView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    layoutRows();
}

void TiledView::beginDrag(TiledViewItem* item, QPoint globalPosition)
{
    if (isRemoved(item))
        return;
    drag_ = std::make_unique<TiledDragSession>(this, item, content_->mapFromGlobal(globalPosition));
}

void TiledView::continueDrag(QPoint globalPosition)
{
    if (!drag_)
        return;
    const QPoint position = content_->mapFromGlobal(globalPosition);
    drag_->moveTo(position);
    ensureVisible(position.x(), position.y(), 0, 20);
}

void TiledView::endDrag(QPoint globalPosition)
{
    if (!drag_)
        return;
    drag_->moveTo(content_->mapFromGlobal(globalPosition));
    const std::optional<TiledLocation> location = drag_->dropLocation();
    TiledViewItem* item = drag_->item();
    drag_.reset();
    if (location)
        moveItem(item, *location);
}

void TiledView::cancelDrag()
{
    drag_.reset();
}

} // namespace platform::ui
