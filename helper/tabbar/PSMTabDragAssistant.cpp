/*
 * Moves one cell out of a bar's cell list, animates gaps for it and puts it into a list again.
 * startDraggingCell takes ownership of the cell and lines the bar with placeholder cells; pointer
 * moves then only record the destination and the mouse position, while the timer picks the target
 * placeholder and resizes the gaps. dropOrEnd either swaps the cell into the target's slot or
 * reinserts it at its old index, and both ways end in finishDrag, which clears the shared drag
 * state. A bar stays in the participating set until its gaps have closed, even after the pointer
 * has left it.
 */
#include "helper/tabbar/PSMTabDragAssistant.h"

#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/FerloTabViewItem.h"
#include "helper/tabbar/PSMOverflowPopUpButton.h"
#include "helper/tabbar/PSMProgressIndicator.h"
#include "helper/tabbar/PSMRolloverButton.h"
#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabBarControl.h"

#include <QApplication>
#include <QLabel>
#include <QTimerEvent>

#include <cmath>

namespace {

using Cells = std::vector<std::unique_ptr<PSMTabBarCell>>;

// Compares addresses only and returns cells.size() when nothing matches. Callers depend on that:
// performDragOperation passes a target that may belong to another bar and treats "not found" as a
// reason to choose again.
std::size_t indexOfCell(const Cells& cells, const PSMTabBarCell* cell)
{
    for (std::size_t index = 0; index < cells.size(); ++index) {
        if (cells[index].get() == cell)
            return index;
    }
    return cells.size();
}

// The visible bar whose cell area lies under a point of the screen.
PSMTabBarControl* tabBarAt(const QPointF& globalPoint)
{
    // Where bars overlap on the screen, the first match in this order wins, whichever window is in
    // front.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (PSMTabBarControl* bar : window->findChildren<PSMTabBarControl*>()) {
            if (bar->isVisible() && bar->rect().contains(bar->mapFromGlobal(globalPoint).toPoint()))
                return bar;
        }
    }
    return nullptr;
}

} // namespace

PSMTabDragAssistant& PSMTabDragAssistant::sharedDragAssistant()
{
    // Created on first use and never deleted, so no destructor runs during static destruction,
    // after the application object may be gone.
    static PSMTabDragAssistant* assistant = new PSMTabDragAssistant;
    return *assistant;
}

bool PSMTabDragAssistant::isParticipating(const PSMTabBarControl* bar) const
{
    // The set holds non-const pointers; the cast serves the lookup alone and the bar is not
    // changed.
    return participatingTabBars_.contains(const_cast<PSMTabBarControl*>(bar));
}

// An index past the end is clamped and appends. While startDraggingCell sets up the source bar,
// draggedCell_ is still null, so the generic cell rectangle supplies the frame; bars entered later
// get the dragged cell's frame.
void PSMTabDragAssistant::insertPlaceholder(PSMTabBarControl* bar, std::size_t index, bool expanded)
{
    Cells& cells = bar->mutableCells();
    const QRectF frame = draggedCell_ ? draggedCell_->frame() : bar->genericCellRect();
    auto placeholder = std::make_unique<PSMTabBarCell>(frame, expanded, bar);
    cells.insert(cells.begin() + qsizetype(std::min(index, cells.size())), std::move(placeholder));
}

void PSMTabDragAssistant::startDraggingCell(PSMTabBarCell* cell, PSMTabBarControl* bar, const QPointF& mouseDownPoint)
{
    Cells& cells = bar->mutableCells();
    const std::size_t index = indexOfCell(cells, cell);
    // A second drag cannot begin during a running one, and a cell that is not in this bar is
    // refused before any state changes.
    if (isDragging_ || index == cells.size())
        return;
    isDragging_ = true;
    sourceTabBar_ = bar;
    destinationTabBar_ = bar;
    participatingTabBars_.insert(bar);
    // Recorded before placeholders go in, so it counts real cells only. draggedImageEndedAt relies
    // on this when it puts the cell back.
    draggedCellIndex_ = int(index);
    const double width = cell->width();
    for (int step = 0; step < 8; ++step) {
        // Gap width for each animation step, rising along half a cosine wave from zero towards the
        // cell's width. For a cell 100 wide the table is 0, 3, 14, 30, 50, 69, 85, 96. Every bar
        // in the drag uses this one table, so a gap has the dragged cell's size wherever it opens.
        sineCurveWidths_[std::size_t(step)] =
            int(width - (width / 2 * std::sin(step * 0.125 * 3.1417 + 1.57085) + width / 2));
    }
    bar->overflowPopUpButton()->hide();
    bar->addTabButton()->hide();
    // Pushes one cursor on the application's override stack; finishDrag pops it, so each started
    // drag has to end there.
    QApplication::setOverrideCursor(Qt::ClosedHandCursor);
    if (cell->indicator())
        cell->indicator()->hide();
    dragImageWindow_ = new QLabel(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    dragImageWindow_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dragImageWindow_->setAttribute(Qt::WA_TranslucentBackground);
    dragImageWindow_->setPixmap(cell->dragImage());
    dragImageWindow_->resize(cell->frame().size().toSize());
    // Keeps the grab point fixed inside the picture: a press 12 right of the cell's left edge
    // leaves the picture's left edge 12 left of the pointer for the whole drag.
    dragImageOffset_ = mouseDownPoint - cell->frame().topLeft();
    dragImageWindow_->move(bar->mapToGlobal(cell->frame().topLeft()).toPoint());
    dragImageWindow_->show();

    // Moves ownership of the cell from the bar to draggedCell_. The raw pointer stays valid
    // because the object itself does not move.
    distributePlaceholdersInTabBar(bar, cell);
    cell->setHighlighted(false);
    animationTimer_.start(animationIntervalMs, this);
    bar->update();
}

void PSMTabDragAssistant::distributePlaceholdersInTabBar(PSMTabBarControl* bar)
{
    const int visible = bar->numberOfVisibleTabs();
    if (visible == 0)
        return;
    // Each insertion shifts the later cells by one, hence the even indices. Tabs A B C take
    // placeholders at 0, 2 and 4, then the one below at 6, giving P A P B P C P. Overflow cells
    // stay behind the last placeholder.
    for (int k = 0; k < visible; ++k)
        insertPlaceholder(bar, std::size_t(2 * k), false);
    const std::size_t last = std::size_t(2 * visible);
    insertPlaceholder(bar, std::min(last, bar->mutableCells().size()), false);
}

// The cell must be in the bar, which startDraggingCell has checked. Its slot becomes an expanded
// placeholder, and the closed ones on both sides go so that gaps and tabs still alternate:
// dragging B out of P A P B P C P leaves P A gap C P.
void PSMTabDragAssistant::distributePlaceholdersInTabBar(PSMTabBarControl* bar, PSMTabBarCell* cell)
{
    distributePlaceholdersInTabBar(bar);
    Cells& cells = bar->mutableCells();
    const std::size_t index = indexOfCell(cells, cell);
    draggedCell_ = std::move(cells[index]);
    cells[index] = std::make_unique<PSMTabBarCell>(draggedCell_->frame(), true, bar);
    // The right neighbour is erased first; erasing the left one first would shift the index.
    if (index + 1 < cells.size() && cells[index + 1]->isPlaceholder())
        cells.erase(cells.begin() + qsizetype(index + 1));
    if (index > 0 && cells[index - 1]->isPlaceholder())
        cells.erase(cells.begin() + qsizetype(index - 1));
}

void PSMTabDragAssistant::draggingMovedTo(const QPointF& globalPoint)
{
    if (!isDragging_)
        return;
    if (dragImageWindow_)
        dragImageWindow_->move((globalPoint - dragImageOffset_).toPoint());
    PSMTabBarControl* bar = tabBarAt(globalPoint);
    // A bar that refuses the cell counts as no bar, so the previous destination is left just as
    // over empty screen.
    if (bar && bar->acceptsDragFrom(sourceTabBar_)) {
        draggingEnteredTabBar(bar, bar->mapFromGlobal(globalPoint));
        return;
    }
    if (destinationTabBar_)
        draggingExitedTabBar(destinationTabBar_);
}

void PSMTabDragAssistant::draggingEnteredTabBar(PSMTabBarControl* bar, const QPointF& point)
{
    destinationTabBar_ = bar;
    currentMouseLoc_ = point;
    bar->overflowPopUpButton()->hide();
    bar->addTabButton()->hide();
    const Cells& cells = bar->cells();
    // Runs on every move inside the bar, so a placeholder in front is the sign that the gaps are
    // already in place. Without the test each move would add another set.
    if (!cells.empty() && !cells.front()->isPlaceholder())
        distributePlaceholdersInTabBar(bar);
    participatingTabBars_.insert(bar);
}

// The bar stays in the participating set on purpose: the timer goes on shrinking its gaps and
// removes it once they reach step 0.
void PSMTabDragAssistant::draggingExitedTabBar(PSMTabBarControl*)
{
    destinationTabBar_ = nullptr;
    currentMouseLoc_ = QPointF(-1, -1);
}

void PSMTabDragAssistant::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == animationTimer_.timerId())
        animateDrag();
}

void PSMTabDragAssistant::animateDrag()
{
    // Works on a copy, since calculateDragAnimationForTabBar may remove a bar from the set during
    // the loop.
    const QList<PSMTabBarControl*> bars = participatingTabBars_.values();
    for (PSMTabBarControl* bar : bars) {
        calculateDragAnimationForTabBar(bar);
        bar->update();
    }
}

// Does one step for one bar: choose the target if the pointer is here, move each placeholder a
// step open or closed, then lay the visible cells out from left to right. When the bar is not the
// destination and no gap is above step 0, its placeholders are taken out.
void PSMTabDragAssistant::calculateDragAnimationForTabBar(PSMTabBarControl* bar)
{
    bool removeFlag = true;
    Cells& cells = bar->mutableCells();
    const QRectF generic = bar->genericCellRect();
    if (bar == destinationTabBar_) {
        removeFlag = false;
        if (currentMouseLoc_.x() < generic.x()) {
            targetCell_ = cells.empty() ? nullptr : cells.front().get();
        } else {
            PSMTabBarCell* under = bar->cellForPoint(currentMouseLoc_);
            if (!under) {
                targetCell_ = bar->lastVisibleTab();
            } else if (under->isPlaceholder()) {
                targetCell_ = under;
            } else {
                const std::size_t index = indexOfCell(cells, under);
                const bool leftHalf = currentMouseLoc_.x() < under->frame().center().x();
                // Over a real tab the gap opens on the nearer side: in P A P B P the left half of
                // B, index 3, selects index 2. For index 0 the subtraction wraps around, but the
                // next line tests index > 0 before using it.
                const std::size_t neighbour = leftHalf ? index - 1 : index + 1;
                targetCell_ = (leftHalf ? index > 0 : neighbour < cells.size()) ? cells[neighbour].get() : nullptr;
            }
        }
    } else if (participatingTabBars_.contains(bar)) {
        // Not under the pointer: no gap opens here.
    }
    double x = generic.x();
    for (auto& cell : cells) {
        if (cell->isInOverflowMenu())
            break;
        double width = cell->width();
        if (cell->isPlaceholder()) {
            const bool opening = bar == destinationTabBar_ && cell.get() == targetCell_;
            cell->setCurrentStep(cell->currentStep() + (opening ? 1 : -1));
            if (cell->currentStep() > 0)
                removeFlag = false;
            // The step is an index into an eight-entry table, so it has to stay within 0 to 7.
            width = sineCurveWidths_[std::size_t(cell->currentStep())];
        }
        QRectF frame = cell->frame();
        // setX keeps the right edge and so alters the width; setWidth has to come after it.
        frame.setX(x);
        frame.setWidth(width);
        cell->setFrame(frame);
        if (PSMProgressIndicator* indicator = cell->indicator(); indicator && indicator->isVisible())
            indicator->setGeometry(bar->style().indicatorRectForTabCell(*cell).toRect());
        x += width;
    }
    if (removeFlag) {
        participatingTabBars_.remove(bar);
        removeAllPlaceholdersFromTabBar(bar);
    }
}

void PSMTabDragAssistant::dropOrEnd()
{
    if (!isDragging_)
        return;
    if (destinationTabBar_)
        performDragOperation();
    else
        draggedImageEndedAt();
}

void PSMTabDragAssistant::performDragOperation()
{
    PSMTabBarControl* destination = destinationTabBar_;
    if (!destination || !draggedCell_)
        return draggedImageEndedAt();
    // A drop can come before a timer tick has chosen a target here, or with a target left from
    // another bar. One extra pass chooses it from the last mouse position.
    if (!targetCell_ || indexOfCell(destination->cells(), targetCell_) == destination->cells().size())
        calculateDragAnimationForTabBar(destination);
    Cells& cells = destination->mutableCells();
    std::size_t index = targetCell_ ? indexOfCell(cells, targetCell_) : cells.size();
    // Only a placeholder may be overwritten, because the assignment below destroys the cell in
    // that slot. Otherwise the dragged cell goes back to its source.
    if (index == cells.size() || !cells[index]->isPlaceholder()) {
        draggedImageEndedAt();
        return;
    }
    PSMTabBarCell* cell = draggedCell_.get();
    cell->setControlView(destination);
    cells[index] = std::move(draggedCell_);
    PSMTabBarControl* source = sourceTabBar_;
    // The tab view item changes owner view only when the bars differ. The cell already sits in the
    // destination's list by the time the item is added there.
    if (source && destination != source && source->tabView() && destination->tabView()) {
        FerloTabViewItem* item = cell->representedObject();
        source->tabView()->takeTabViewItem(item);
        destination->tabView()->addTabViewItem(item);
        destination->tabView()->selectTabViewItem(item);
    }
    finishDrag();
}

void PSMTabDragAssistant::draggedImageEndedAt()
{
    if (!isDragging_)
        return;
    if (draggedCell_ && sourceTabBar_) {
        // Placeholders go first because the saved index does not count them. P A gap C P becomes A
        // C, and inserting at 1 restores A B C. The clamp covers a list that has become shorter
        // meanwhile.
        removeAllPlaceholdersFromTabBar(sourceTabBar_);
        Cells& cells = sourceTabBar_->mutableCells();
        const std::size_t index = std::min(std::size_t(std::max(draggedCellIndex_, 0)), cells.size());
        cells.insert(cells.begin() + qsizetype(index), std::move(draggedCell_));
    }
    finishDrag();
}

// Common end of every drag. A cell still held in draggedCell_ is destroyed here, so callers must
// have handed it to a bar before if it is to survive.
void PSMTabDragAssistant::finishDrag()
{
    isDragging_ = false;
    QPointer<PSMTabBarControl> source = sourceTabBar_;
    QPointer<PSMTabBarControl> destination = destinationTabBar_;
    // The source may already have left the participating set when its gaps closed, so it is
    // cleaned separately from the loop below.
    if (source)
        removeAllPlaceholdersFromTabBar(source);
    sourceTabBar_ = nullptr;
    destinationTabBar_ = nullptr;
    const QList<PSMTabBarControl*> bars = participatingTabBars_.values();
    participatingTabBars_.clear();
    for (PSMTabBarControl* bar : bars)
        removeAllPlaceholdersFromTabBar(bar);
    draggedCell_.reset();
    if (dragImageWindow_)
        dragImageWindow_->deleteLater();
    animationTimer_.stop();
    sineCurveWidths_.fill(0);
    targetCell_ = nullptr;
    currentMouseLoc_ = QPointF(-1, -1);
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    for (PSMTabBarControl* bar : {source.data(), destination.data()}) {
        if (bar)
            bar->updateTabBar();
    }
}

void PSMTabDragAssistant::removeAllPlaceholdersFromTabBar(PSMTabBarControl* bar)
{
    Cells& cells = bar->mutableCells();
    // Goes backwards so that an erase does not shift the indices still to be visited.
    for (auto index = qsizetype(cells.size()) - 1; index >= 0; --index) {
        if (cells[std::size_t(index)]->isPlaceholder()) {
            if (cells[std::size_t(index)].get() == targetCell_)
                targetCell_ = nullptr;
            cells.erase(cells.begin() + index);
        }
    }
    // Queued, so the bar is laid out again only after the current call chain returns;
    // draggedImageEndedAt still inserts into the list right after this call. The QPointer covers a
    // bar deleted before then.
    QMetaObject::invokeMethod(bar, [bar = QPointer<PSMTabBarControl>(bar)] {
        if (bar) {
            bar->updateTabBar();
            bar->update();
        }
    }, Qt::QueuedConnection);
}

void PSMTabDragAssistant::forgetTabBar(PSMTabBarControl* bar)
{
    // Taken out of the set before finishDrag, whose placeholder cleanup walks that set.
    participatingTabBars_.remove(bar);
    if (bar == sourceTabBar_ || bar == destinationTabBar_) {
        draggedCell_.reset();
        sourceTabBar_ = nullptr;
        finishDrag();
    }
}
