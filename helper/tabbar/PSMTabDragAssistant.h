#pragma once

#include "helper/tabbar/PSMTabBarControl.h"

#include <QBasicTimer>
#include <QLabel>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSet>

#include <array>
#include <memory>

class PSMTabBarCell;

// Runs the drag of one tab cell, within its bar or to another bar of this
// program: while the pointer moves, a gap (a placeholder cell) opens under
// it and closes behind it in seven steps of 1/30 s; on release the cell
// takes the gap's place, and a drag that ends outside any bar puts the cell
// back where it was. One assistant serves every bar.
class PSMTabDragAssistant : public QObject {
    Q_OBJECT

public:
    static PSMTabDragAssistant& sharedDragAssistant();

    static constexpr int animationIntervalMs = 1000 / 30;

    bool isDragging() const { return isDragging_; }
    PSMTabBarControl* sourceTabBar() const { return sourceTabBar_; }
    PSMTabBarControl* destinationTabBar() const { return destinationTabBar_; }
    const PSMTabBarCell* draggedCell() const { return draggedCell_.get(); }
    int draggedCellIndex() const { return draggedCellIndex_; }
    const PSMTabBarCell* targetCell() const { return targetCell_; }
    QPointF currentMouseLoc() const { return currentMouseLoc_; }
    const std::array<int, 8>& sineCurveWidths() const { return sineCurveWidths_; }
    bool isParticipating(const PSMTabBarControl* bar) const;

    // Takes the cell out of its bar, leaving an open gap where it was.
    void startDraggingCell(PSMTabBarCell* cell, PSMTabBarControl* bar, const QPointF& mouseDownPoint);
    // The pointer is at `globalPoint`: enters the bar there that accepts the
    // cell, or leaves the one it was over.
    void draggingMovedTo(const QPointF& globalPoint);
    void draggingEnteredTabBar(PSMTabBarControl* bar, const QPointF& point);
    void draggingExitedTabBar(PSMTabBarControl* bar);
    // The button was released: drops into the bar under the pointer, or
    // puts the cell back.
    void dropOrEnd();
    void performDragOperation();
    void draggedImageEndedAt();
    void finishDrag();

    // One step of the gap animation, for every bar taking part.
    void animateDrag();
    void calculateDragAnimationForTabBar(PSMTabBarControl* bar);
    void distributePlaceholdersInTabBar(PSMTabBarControl* bar);
    void distributePlaceholdersInTabBar(PSMTabBarControl* bar, PSMTabBarCell* draggedCell);
    void removeAllPlaceholdersFromTabBar(PSMTabBarControl* bar);

    // A bar that goes away in the middle of a drag.
    void forgetTabBar(PSMTabBarControl* bar);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    PSMTabDragAssistant() = default;
    void insertPlaceholder(PSMTabBarControl* bar, std::size_t index, bool expanded);

    QPointer<PSMTabBarControl> sourceTabBar_;
    QPointer<PSMTabBarControl> destinationTabBar_;
    QSet<PSMTabBarControl*> participatingTabBars_;
    std::unique_ptr<PSMTabBarCell> draggedCell_;
    int draggedCellIndex_ = -1;
    bool isDragging_ = false;
    QBasicTimer animationTimer_;
    std::array<int, 8> sineCurveWidths_{};
    QPointF currentMouseLoc_{-1, -1};
    // The picture of the dragged cell that follows the pointer.
    QPointer<QLabel> dragImageWindow_;
    QPointF dragImageOffset_;
    PSMTabBarCell* targetCell_ = nullptr;
};
