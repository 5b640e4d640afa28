/*
 * Keeps a vector of cells in step with the items of a FerloTabView and turns it into a laid-out,
 * clickable row of tabs. Changes end in updateTabBar, which settles whether the bar shows,
 * computes widths, frames the cells that fit, lists the rest in a menu and then places the
 * buttons. The cells that fit are a prefix of the vector, so hit testing stops at the first cell
 * flagged as overflowing. A mouse press is only remembered; the release decides between closing,
 * selecting and nothing, unless the pointer has travelled far enough to start a drag. Selecting
 * and closing go through the tab view, whose delegate callbacks bring cells and layout up to date.
 */
#include "helper/tabbar/PSMTabBarControl.h"

#include "helper/tabbar/FerloTabContent.h"
#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/FerloTabViewItem.h"
#include "helper/tabbar/PSMOverflowPopUpButton.h"
#include "helper/tabbar/PSMProgressIndicator.h"
#include "helper/tabbar/PSMRolloverButton.h"
#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabDragAssistant.h"
#include "platform/ui/MotionSetting.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

PSMTabBarControl::PSMTabBarControl(QWidget* parent)
    : QWidget(parent), style_(PSMTabStyle::styleNamed(QStringLiteral("Unified")))
{
    setFixedHeight(barHeight);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(tr("Tabs"));
    overflowPopUpButton_ = new PSMOverflowPopUpButton(this);
    overflowPopUpButton_->hide();
    addTabButton_ = new PSMRolloverButton(this);
    addTabButton_->setAccessibleName(tr("New Tab"));
    addTabButton_->setToolTip(tr("New Tab"));
    addTabButton_->hide();
    connect(addTabButton_, &QToolButton::clicked, this, &PSMTabBarControl::addTabRequested);
    // Must come after addTabButton_ is created, since it sets that button's images. The layout it
    // asks for returns at once, as there is no tab view yet.
    setStyleNamed(QStringLiteral("Unified"));
}

PSMTabBarControl::~PSMTabBarControl()
{
    if (PSMTabDragAssistant::sharedDragAssistant().isDragging())
        PSMTabDragAssistant::sharedDragAssistant().forgetTabBar(this);
    // The connections use the items, not this bar, as context, and their lambdas hold raw cell
    // pointers. Items can outlive the bar, so Qt would not drop these connections in time by
    // itself.
    for (const QList<QMetaObject::Connection>& connections : std::as_const(bindings_)) {
        for (const auto& connection : connections)
            disconnect(connection);
    }
    // Another object may have become the view's delegate since; only this bar's own registration
    // is cleared.
    if (tabView_ && tabView_->delegate() == this)
        tabView_->setDelegate(nullptr);
}

void PSMTabBarControl::setTabView(FerloTabView* tabView)
{
    tabView_ = tabView;
    if (!tabView)
        return;
    tabView->setDelegate(this);
    for (FerloTabViewItem* item : tabView->tabViewItems()) {
        // Items that already have a cell are skipped, so setting the same view again adds no
        // duplicates.
        if (!representedTabViewItems().contains(item))
            addTabViewItem(item);
    }
}

void PSMTabBarControl::setStyleNamed(const QString& name)
{
    style_ = PSMTabStyle::styleNamed(name);
    addTabButton_->setUsualImage(style_->addTabButtonImage(PSMTabStyle::ButtonState::Usual));
    addTabButton_->setPressedImage(style_->addTabButtonImage(PSMTabStyle::ButtonState::Pressed));
    addTabButton_->setRolloverImage(style_->addTabButtonImage(PSMTabStyle::ButtonState::Rollover));
    for (auto& cell : cells_)
        cell->setStringValue(cell->stringValue());
    updateTabBar();
}

void PSMTabBarControl::setCanCloseOnlyTab(bool value)
{
    canCloseOnlyTab_ = value;
    // The setting only matters to a bar with exactly one cell, so other bars need no new layout.
    if (cells_.size() == 1)
        updateTabBar();
}

void PSMTabBarControl::setHideForSingleTab(bool value)
{
    hideForSingleTab_ = value;
    updateTabBar();
}

void PSMTabBarControl::setShowAddTabButton(bool value)
{
    showAddTabButton_ = value;
    updateTabBar();
}

void PSMTabBarControl::setSizeCellsToFit(bool value)
{
    sizeCellsToFit_ = value;
    updateTabBar();
}

void PSMTabBarControl::setHasCloseButtons(bool value)
{
    hasCloseButtons_ = value;
    updateTabBar();
}

void PSMTabBarControl::setCellMinWidth(qint64 value)
{
    cellMinWidth_ = value;
    updateTabBar();
}

void PSMTabBarControl::setCellMaxWidth(qint64 value)
{
    // Read only while sizeCellsToFit_ is on, where it caps each cell's desired width.
    cellMaxWidth_ = value;
    updateTabBar();
}

void PSMTabBarControl::setCellOptimumWidth(qint64 value)
{
    // Read only while sizeCellsToFit_ is off, where it is the width of every cell until the row is
    // full.
    cellOptimumWidth_ = value;
    updateTabBar();
}

double PSMTabBarControl::availableCellWidth() const
{
    return width() - style_->leftMarginForTabBarControl() - style_->rightMarginForTabBarControl();
}

// The strip between the style's margins, at full bar height. Callers narrow it to one cell's width
// and move it along the row.
QRectF PSMTabBarControl::genericCellRect() const
{
    return {style_->leftMarginForTabBarControl(), 0, availableCellWidth(), double(barHeight)};
}

QList<FerloTabViewItem*> PSMTabBarControl::representedTabViewItems() const
{
    QList<FerloTabViewItem*> items;
    for (const auto& cell : cells_) {
        if (cell->representedObject())
            items.append(cell->representedObject());
    }
    return items;
}

// Adds up cell widths from the left margin until one span holds the point. QRectF::contains counts
// the edges as inside, so a point on the border of two cells goes to the left one. `cellFrame` is
// written only on a hit.
PSMTabBarCell* PSMTabBarControl::cellForPoint(const QPointF& point, QRectF* cellFrame) const
{
    const QRectF area = genericCellRect();
    if (!area.contains(point))
        return nullptr;
    QRectF frame = area;
    for (const auto& cell : cells_) {
        if (cell->isInOverflowMenu())
            break;
        frame.setWidth(cell->width());
        if (frame.contains(point)) {
            if (cellFrame)
                *cellFrame = frame;
            return cell.get();
        }
        frame.translate(cell->width(), 0);
    }
    return nullptr;
}

// Null when there are no cells, or when even the first one is in the overflow menu.
PSMTabBarCell* PSMTabBarControl::lastVisibleTab() const
{
    PSMTabBarCell* last = nullptr;
    for (const auto& cell : cells_) {
        if (cell->isInOverflowMenu())
            return last;
        last = cell.get();
    }
    return last;
}

int PSMTabBarControl::numberOfVisibleTabs() const
{
    for (std::size_t index = 0; index < cells_.size(); ++index) {
        if (cells_[index]->isInOverflowMenu())
            return int(index + 1);
    }
    return int(cells_.size());
}

// Walks the row once. On the left, later cells overwrite earlier ones, so the nearest of each kind
// remains. On the right the walk ends at the first real cell, so a right placeholder always lies
// between the cell and its right neighbour. In the row P, A, X, Q, B with placeholders P and Q,
// asking for X gives P and A on the left, Q and B on the right. A cell that is not in the row gets
// no right side.
PSMTabBarControl::Neighbours PSMTabBarControl::neighboursOfCell(const PSMTabBarCell* cell) const
{
    Neighbours neighbours;
    bool passed = false;
    for (const auto& other : cells_) {
        if (other.get() == cell) {
            passed = true;
            continue;
        }
        if (!passed) {
            if (other->isPlaceholder())
                neighbours.leftPlaceholder = other.get();
            else
                neighbours.leftNeighbour = other.get();
        } else if (other->isPlaceholder()) {
            neighbours.rightPlaceholder = other.get();
        } else {
            neighbours.rightNeighbour = other.get();
            break;
        }
    }
    return neighbours;
}

bool PSMTabBarControl::acceptsDragFrom(const PSMTabBarControl* source) const
{
    // The target bar's setting decides, not the source's; reordering within one bar is always
    // allowed.
    return source == this || allowsDragBetweenWindows_;
}

QMenu* PSMTabBarControl::overflowMenu() const
{
    // isVisibleTo ignores whether the bar itself is shown, so a hidden bar still reports its menu.
    return overflowPopUpButton_->isVisibleTo(this) ? overflowPopUpButton_->menu() : nullptr;
}

// Ties a cell to its item: copies the present values, then follows the change signals. The
// connections are kept by cell so that removeTabForCell can cut them before the cell dies.
void PSMTabBarControl::bindCell(PSMTabBarCell* cell, FerloTabViewItem* item)
{
    cell->setRepresentedObject(item);
    cell->setStringValue(item->label());
    QList<QMetaObject::Connection> connections;
    connections.append(connect(item, &FerloTabViewItem::labelChanged, item,
                               [cell, item] { cell->setStringValue(item->label()); }));
    if (FerloTabContent* content = item->content()) {
        auto refresh = [cell, content] {
            cell->indicator()->setShownWanted(content->isProcessing());
            cell->setHasIcon(!content->icon().isNull());
            cell->setCount(content->objectCount());
        };
        refresh();
        connections.append(connect(content, &FerloTabContent::contentChanged, item, refresh));
    }
    // Connected after the first refresh, so setting the initial values cannot reach this lambda.
    // It asks the cell for its bar when the signal comes, so the bar holding the cell then is the
    // one laid out.
    connections.append(connect(cell->indicator(), &PSMProgressIndicator::visibilityWanted, item,
                               [cell] { if (cell->controlView()) cell->controlView()->updateTabBar(); }));
    bindings_.insert(cell, connections);
}

void PSMTabBarControl::addTabViewItem(FerloTabViewItem* item)
{
    auto cell = std::make_unique<PSMTabBarCell>(this);
    PSMTabBarCell* added = cell.get();
    cells_.push_back(std::move(cell));
    bindCell(added, item);
    // While several items are being added the counts differ, so the layout runs once, after the
    // last cell.
    if (tabView_ && qsizetype(cells_.size()) == tabView_->numberOfTabViewItems())
        updateTabBar();
}

void PSMTabBarControl::removeTabForCell(PSMTabBarCell* cell)
{
    // Must come before the erase: the lambdas behind these connections use the raw cell pointer. A
    // cell with no entry yields an empty list.
    for (const auto& connection : bindings_.take(cell))
        disconnect(connection);
    const auto found = std::find_if(cells_.begin(), cells_.end(), [cell](const auto& owned) { return owned.get() == cell; });
    // Destroys the cell, so `cell` must not be used from here on.
    if (found != cells_.end())
        cells_.erase(found);
    updateTabBar();
}

void PSMTabBarControl::tabViewDidChangeNumberOfTabViewItems(FerloTabView* view)
{
    const QList<FerloTabViewItem*> items = view->tabViewItems();
    // Runs backwards because each removal shifts the cells behind it. Placeholders stand for no
    // item and are left alone.
    for (auto index = qsizetype(cells_.size()) - 1; index >= 0; --index) {
        PSMTabBarCell* cell = cells_[std::size_t(index)].get();
        if (!cell->isPlaceholder() && !items.contains(cell->representedObject()))
            removeTabForCell(cell);
    }
    const QList<FerloTabViewItem*> represented = representedTabViewItems();
    for (FerloTabViewItem* item : items) {
        if (!represented.contains(item))
            addTabViewItem(item);
    }
    if (delegate_)
        delegate_->tabViewDidChangeNumberOfTabViewItems(view);
}

bool PSMTabBarControl::tabViewShouldSelectTabViewItem(FerloTabView* view, FerloTabViewItem* item)
{
    // Without a delegate of its own, the bar allows every selection.
    return !delegate_ || delegate_->tabViewShouldSelectTabViewItem(view, item);
}

void PSMTabBarControl::tabViewWillSelectTabViewItem(FerloTabView* view, FerloTabViewItem* item)
{
    if (delegate_)
        delegate_->tabViewWillSelectTabViewItem(view, item);
}

void PSMTabBarControl::tabViewDidSelectTabViewItem(FerloTabView* view, FerloTabViewItem* item)
{
    // Laid out before forwarding, so the delegate finds the cells already showing the new
    // selection.
    if (!cells_.empty())
        updateTabBar();
    if (delegate_)
        delegate_->tabViewDidSelectTabViewItem(view, item);
}

// Returns widths for the leading cells that fit and sets `visibleCount` to their number; the
// remaining cells go to the overflow menu. With sizeCellsToFit_ each cell asks for its own width,
// up to the maximum; otherwise cells share one width.
std::vector<double> PSMTabBarControl::cellWidths(int* visibleCount)
{
    const double available = availableCellWidth();
    double total = 0;
    std::vector<double> widths;
    *visibleCount = 0;
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        PSMTabBarCell& cell = *cells_[i];
        // The close button flags are set before the desired width is read, so a width that depends
        // on them is right.
        cell.setCloseButtonSuppressed(cells_.size() == 1 && !canCloseOnlyTab_);
        cell.setHasCloseButton(hasCloseButtons_);
        const double width = sizeCellsToFit_ ? std::min(cell.desiredWidthOfCell(), double(cellMaxWidth_))
                                             : double(cellOptimumWidth_);
        // The test is strict: a cell that would fill the space exactly takes the crowded path
        // below.
        if (total + width < available) {
            widths.push_back(width);
            total += width;
            *visibleCount = int(i + 1);
            continue;
        }
        if (!sizeCellsToFit_) {
            // Equal mode squeezes every cell, the new one included, down to the minimum. With 500
            // available, optimum 130 and minimum 100, the fourth cell makes 4 of 125, the fifth 5
            // of 100; a sixth would get 83, so it overflows and the five keep 100.
            const double equal = std::floor(available / double(i + 1));
            if (equal < cellMinWidth_)
                break;
            widths.assign(i + 1, equal);
            total = double(i + 1) * equal;
            *visibleCount = int(i + 1);
            continue;
        }
        if (double(cellMinWidth_) * double(i + 1) + width <= available) {
            // Shrink the earlier cells, last first, none below the minimum,
            // until the new one fits beside them.
            double excess = total + width - available;
            for (auto q = qsizetype(widths.size()) - 1; q >= 0 && excess > 0; --q) {
                // With 500 available and minimum 100, cells of 200 and 180 and a new one of 150
                // are 30 too wide. The second gives floor(30 / 2) = 15, the first the other 15,
                // leaving 185, 165 and 150.
                const double share = std::floor(excess / double(q + 1));
                const double give = std::min(share, widths[std::size_t(q)] - double(cellMinWidth_));
                widths[std::size_t(q)] -= std::max(0.0, give);
                excess -= std::max(0.0, give);
            }
            // Whatever the earlier cells could not give up comes off the new cell.
            widths.push_back(width - std::max(0.0, excess));
            *visibleCount = int(i + 1);
        } else {
            // The new cell overflows, and the earlier ones share the space left. With 500
            // available, two cells of 200 have 100 to spare and become 250 each.
            double room = available - total;
            for (auto q = qsizetype(widths.size()) - 1; q >= 0; --q) {
                const double share = std::floor(room / double(q + 1));
                widths[std::size_t(q)] += share;
                room -= share;
            }
        }
        // In size-to-fit mode the first crowded cell ends the row, whether or not it found a
        // place.
        break;
    }
    return widths;
}

void PSMTabBarControl::placeCells(const std::vector<double>& widths)
{
    QRectF rect = genericCellRect();
    const FerloTabViewItem* selected = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        PSMTabBarCell& cell = *cells_[i];
        rect.setWidth(widths[i]);
        cell.setFrame(rect);
        cell.setEnabled(true);
        // The null check keeps a cell without an item from matching when nothing is selected
        // either.
        cell.setSelected(cell.representedObject() && cell.representedObject() == selected);
        cell.setIsInOverflowMenu(false);
        if (PSMProgressIndicator* indicator = cell.indicator()) {
            // Indicators stay hidden while the bar slides. The geometry comes from the cell's
            // frame, so setFrame has to run first.
            if (cell.isIndicatorShown() && !hideIndicators_) {
                indicator->setGeometry(style_->indicatorRectForTabCell(cell).toRect());
                // Started only when it was hidden, so a new layout does not restart a running
                // animation.
                if (!indicator->isVisibleTo(this)) {
                    indicator->show();
                    indicator->startAnimation();
                }
            } else {
                indicator->stopAnimation();
                indicator->hide();
            }
        }
        rect.translate(widths[i], 0);
    }
}

// Builds a new menu on each layout, or none when every cell fits; placeButtons reads that to
// choose between the pull-down and the add-tab button.
void PSMTabBarControl::fillOverflowMenu(int visibleCount)
{
    QMenu* menu = nullptr;
    const FerloTabViewItem* selected = tabView_ ? tabView_->selectedTabViewItem() : nullptr;
    for (std::size_t i = std::size_t(visibleCount); i < cells_.size(); ++i) {
        PSMTabBarCell& cell = *cells_[i];
        if (!menu) {
            menu = new QMenu(QStringLiteral("TITLE"), overflowPopUpButton_);
        }
        QString title = cell.stringValue();
        if (cell.count() > 0)
            title += QStringLiteral(" (%1)").arg(cell.count());
        FerloTabViewItem* item = cell.representedObject();
        QAction* action = menu->addAction(title);
        action->setCheckable(true);
        action->setChecked(item && item == selected);
        if (cell.hasIcon() && item && item->content())
            action->setIcon(item->content()->icon());
        // The menu can outlast an item, so the action holds a QPointer and does nothing once the
        // item is gone.
        connect(action, &QAction::triggered, this, [this, item = QPointer<FerloTabViewItem>(item)] {
            if (item)
                overflowMenuAction(item);
        });
        cell.setIsInOverflowMenu(true);
        if (PSMProgressIndicator* indicator = cell.indicator()) {
            indicator->stopAnimation();
            indicator->hide();
        }
    }
    QMenu* old = overflowPopUpButton_->menu();
    overflowPopUpButton_->setMenu(menu);
    // Deleted later, not now, because this layout may have been started by an action of that very
    // menu.
    if (old)
        old->deleteLater();
}

// The two buttons exclude each other: as soon as a cell overflows, the add-tab button is hidden
// even if showAddTabButton_ is set.
void PSMTabBarControl::placeButtons()
{
    const double right = style_->rightMarginForTabBarControl();
    if (!overflowPopUpButton_->menu()) {
        overflowPopUpButton_->hide();
        if (showAddTabButton_) {
            const PSMTabBarCell* last = lastVisibleTab();
            const double x = last ? last->frame().right() + 2 : genericCellRect().x() + 2;
            addTabButton_->move(int(x), 4);
            addTabButton_->setUsualImage(style_->addTabButtonImage(PSMTabStyle::ButtonState::Usual));
            addTabButton_->show();
        } else {
            addTabButton_->hide();
        }
        return;
    }
    // Fills the right margin, one pixel in: for a width of 400 and a margin of 20 it starts at
    // 381.
    overflowPopUpButton_->setGeometry(int(width() - right + 1), 0, int(right), barHeight);
    overflowPopUpButton_->show();
    addTabButton_->hide();
}

void PSMTabBarControl::updateTabBar()
{
    // Layout waits until each item has its cell, and does not nest: hiding or resizing below can
    // send a resize event that leads back here.
    if (updating_ || !tabView_ || tabView_->numberOfTabViewItems() != qsizetype(cells_.size()))
        return;
    updating_ = true;
    // An empty bar counts as a single tab here and is hidden too.
    hideTabBar(hideForSingleTab_ && cells_.size() < 2, true);
    int visibleCount = 0;
    const std::vector<double> widths = cellWidths(&visibleCount);
    placeCells(widths);
    fillOverflowMenu(visibleCount);
    placeButtons();
    updating_ = false;
    QWidget::update();
}

void PSMTabBarControl::hideTabBar(bool hide, bool animate)
{
    if (hide == isHidden_)
        return;
    // A slide still under way ends where it was going before this one.
    if (QVariantAnimation* running = slideAnimation())
        running->setCurrentTime(running->duration());
    hideIndicators_ = true;
    // Set before the slide ends, so layouts during the slide see the target state and do not start
    // another one.
    isHidden_ = hide;
    const bool animates = animate && awakenedFromNib_ && animatesSlide();
    currentStep_ = animates ? 0 : 2;
    // The layouts move the page; the window gives up or takes back the
    // bar's height so that the page keeps its size.
    QWidget* window = this->window();
    // The window keeps its size when a partner view is set, when the bar is itself the window, or
    // while the window is not shown.
    const bool resizesWindow = !partnerView_ && window != this && window->isVisible();
    if (animates) {
        slide(hide, resizesWindow);
        return;
    }
    setVisible(!hide);
    if (resizesWindow)
        window->resize(window->width(), window->height() + (hide ? -barHeight : barHeight));
    finishHiding();
}

bool PSMTabBarControl::animatesSlide() const
{
    return platform::ui::MotionSetting::animates(motion_, *this);
}

QVariantAnimation* PSMTabBarControl::slideAnimation() const
{
    // The state is checked as well as the pointer, since a stopped animation lives on until its
    // deferred deletion.
    return slide_ && slide_->state() == QAbstractAnimation::Running ? slide_.data() : nullptr;
}

void PSMTabBarControl::slide(bool hide, bool resizesWindow)
{
    QWidget* window = this->window();
    const int startHeight = hide ? barHeight : 0;
    const int windowStart = window->height();
    // Set before showing, so that a bar sliding in starts at height 0 and does not flash at full
    // height.
    setFixedHeight(startHeight);
    setVisible(true);
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(slideDurationMs);
    animation->setStartValue(startHeight);
    // Hiding runs from 22 to 0, showing from 0 to 22.
    animation->setEndValue(barHeight - startHeight);
    connect(animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
        setFixedHeight(value.toInt());
        // The window follows by the change in height: from 600 it ends at 578 when hiding and at
        // 622 when showing.
        if (resizesWindow)
            window->resize(window->width(), windowStart + value.toInt() - startHeight);
    });
    connect(animation, &QVariantAnimation::finished, this, [this, hide] {
        // Restores the normal height even when hiding, so a later show without a slide has the
        // right size. The layout at the end brings the indicators back.
        setFixedHeight(barHeight);
        setVisible(!hide);
        finishHiding();
        updateTabBar();
    });
    slide_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PSMTabBarControl::finishHiding()
{
    hideIndicators_ = false;
}

void PSMTabBarControl::tabClick(PSMTabBarCell* cell)
{
    if (tabView_ && cell && cell->representedObject())
        tabView_->selectTabViewItem(cell->representedObject());
    updateTabBar();
}

void PSMTabBarControl::tabNothing(PSMTabBarCell*)
{
    updateTabBar();
}

void PSMTabBarControl::overflowMenuAction(FerloTabViewItem* item)
{
    if (tabView_)
        tabView_->selectTabViewItem(item);
    updateTabBar();
}

// Asks the delegate, announces the close, removes the item and then reports it. The only tab is
// refused here as well, whatever the caller checked.
void PSMTabBarControl::closeTabClick(PSMTabBarCell* cell)
{
    if (!cell || !tabView_ || (cells_.size() == 1 && !canCloseOnlyTab_))
        return;
    FerloTabViewItem* item = cell->representedObject();
    if (delegate_ && !delegate_->tabViewShouldCloseTabViewItem(tabView_, item)) {
        // After a refusal the button must not stay drawn as pressed.
        cell->setCloseButtonPressed(false);
        QWidget::update();
        return;
    }
    if (delegate_)
        delegate_->tabViewWillCloseTabViewItem(tabView_, item);
    FerloTabView* view = tabView_;
    // The view's report of this change can make the bar erase the cell, so only `item` and `view`
    // are used afterwards.
    view->removeTabViewItem(item);
    if (delegate_)
        delegate_->tabViewDidCloseTabViewItem(view, item);
}

void PSMTabBarControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style_->drawTabBar(painter, *this, QRectF(rect()));
}

void PSMTabBarControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateTabBar();
}

void PSMTabBarControl::mousePressEvent(QMouseEvent* event)
{
    hasMouseDown_ = true;
    mouseDownPoint_ = event->position();
    if (PSMTabBarCell* cell = cellForPoint(mouseDownPoint_)) {
        cell->setCloseButtonPressed(cell->hasCloseButton() && !cell->isCloseButtonSuppressed() &&
                                    style_->closeButtonRectForTabCell(*cell).contains(mouseDownPoint_));
        QWidget::update();
    }
}

// Three cases in order: a drag from this bar follows the pointer, a held left button may start
// one, and otherwise the hover marks are updated.
void PSMTabBarControl::mouseMoveEvent(QMouseEvent* event)
{
    PSMTabDragAssistant& assistant = PSMTabDragAssistant::sharedDragAssistant();
    if (assistant.isDragging() && assistant.sourceTabBar() == this) {
        assistant.draggingMovedTo(event->globalPosition());
        return;
    }
    if (hasMouseDown_ && (event->buttons() & Qt::LeftButton)) {
        // The cell under the press is dragged, even if the pointer has since moved over another
        // one.
        PSMTabBarCell* cell = cellForPoint(mouseDownPoint_);
        const QPointF moved = event->position() - mouseDownPoint_;
        // The distance is straight-line: a move of 6 across and 8 down is exactly 10 and starts
        // the drag, 5 and 8 is about 9.4 and does not. A lone cell cannot be dragged.
        if (cell && cells_.size() > 1 && std::hypot(moved.x(), moved.y()) >= dragThreshold &&
            !assistant.isDragging()) {
            cell->setCloseButtonPressed(false);
            assistant.startDraggingCell(cell, this, mouseDownPoint_);
            assistant.draggingMovedTo(event->globalPosition());
        }
        return;
    }
    trackPointer(event->position());
}

void PSMTabBarControl::mouseReleaseEvent(QMouseEvent* event)
{
    PSMTabDragAssistant& assistant = PSMTabDragAssistant::sharedDragAssistant();
    if (assistant.isDragging() && assistant.sourceTabBar() == this) {
        // The drag gets the final position before it is told to drop.
        assistant.draggingMovedTo(event->globalPosition());
        assistant.dropOrEnd();
        hasMouseDown_ = false;
        return;
    }
    const bool hadMouseDown = hasMouseDown_;
    hasMouseDown_ = false;
    PSMTabBarCell* upCell = cellForPoint(event->position());
    QRectF downFrame;
    PSMTabBarCell* downCell = hadMouseDown ? cellForPoint(mouseDownPoint_, &downFrame) : nullptr;
    if (!upCell || !downCell)
        return;
    // Closing needs both the press and the release on the close button of the same cell.
    if (style_->closeButtonRectForTabCell(*downCell).contains(event->position()) && downCell->closeButtonPressed()) {
        closeTabClick(upCell);
        return;
    }
    downCell->setCloseButtonPressed(false);
    // Released outside the pressed cell's frame, the click is dropped and the bar is only laid out
    // again.
    if (downFrame.contains(event->position()))
        tabClick(upCell);
    else
        tabNothing(upCell);
}

// Marks the cell under the pointer and clears the others, repainting only if some mark changed,
// since this runs on each plain move.
void PSMTabBarControl::trackPointer(const QPointF& point)
{
    PSMTabBarCell* under = cellForPoint(point);
    bool changed = false;
    for (auto& cell : cells_) {
        const bool highlighted = cell.get() == under;
        const bool overClose = highlighted && style_->closeButtonRectForTabCell(*cell).contains(point);
        if (highlighted != cell->isHighlighted() || overClose != cell->closeButtonOver()) {
            cell->setHighlighted(highlighted);
            cell->setCloseButtonOver(overClose);
            changed = true;
        }
    }
    if (changed)
        QWidget::update();
}

void PSMTabBarControl::leaveEvent(QEvent* event)
{
    // This point lies above the cell area, which starts at y = 0, so no cell matches and the marks
    // are cleared.
    trackPointer(QPointF(-1, -1));
    QWidget::leaveEvent(event);
}

void PSMTabBarControl::selectNeighbour(int step)
{
    if (!tabView_ || cells_.empty())
        return;
    const QList<FerloTabViewItem*> items = representedTabViewItems();
    const qsizetype index = items.indexOf(tabView_->selectedTabViewItem());
    // Wraps at both ends. Adding the size keeps the left operand from going negative, as % would
    // keep the sign: with 3 items, left from 0 gives (0 - 1 + 3) % 3 = 2. With nothing selected
    // the index is -1, and right goes to the first item.
    const qsizetype next = (index + step + items.size()) % items.size();
    tabView_->selectTabViewItem(items.at(next));
    updateTabBar();
}

void PSMTabBarControl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Left)
        selectNeighbour(-1);
    else if (event->key() == Qt::Key_Right)
        selectNeighbour(1);
    else
        QWidget::keyPressEvent(event);
}

void PSMTabBarControl::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange) {
        // Until the window's first activation change, hiding and showing happen at once. The flag
        // is set before the layout, so that layout can already slide.
        awakenedFromNib_ = true;
        updateTabBar();
    }
    QWidget::changeEvent(event);
}
