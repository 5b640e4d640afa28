/*
 * A list view that leaves the content and outcome of drags to a drop target and handles the
 * gestures and the drawing itself. A press on a selected row followed by enough movement starts a
 * drag with data from the target. While a drag is over the list, its position is turned into a row
 * and a half of that row, and the target answers with an action and a place. The place is kept for
 * painting until the drag leaves or drops. Without a target, drags are neither started nor
 * accepted.
 */
#include "pane/lists/FolderTableView.h"

#include <QApplication>
#include <QDrag>
#include <QMouseEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using Decision = ComVantorel_FerloDropDecision;

ComVantorel_FerloFolderTableView::ComVantorel_FerloFolderTableView(QWidget* parent) : QListView(parent)
{
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The drop place is drawn here, as the target decides it.
    setDropIndicatorShown(false);
}

void ComVantorel_FerloFolderTableView::setDropTarget(ComVantorel_FerloListDropTarget* target)
{
    target_ = target;
}

void ComVantorel_FerloFolderTableView::startDrag(Qt::DropActions)
{
    if (!target_)
        return;
    QList<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection does not promise row order, so the target is given the rows sorted from top to
    // bottom. It may answer null, and then no drag starts.
    std::sort(rows.begin(), rows.end());
    QMimeData* mime = rows.isEmpty() ? nullptr : target_->mimeDataForRows(rows);
    if (!mime)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    // The drop decides and carries out the move: nothing is removed here.
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void ComVantorel_FerloFolderTableView::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first because it updates the selection: a plain press on an unselected
    // row selects it and can start a drag at once, while a press that deselects a row cannot.
    QListView::mousePressEvent(event);
    const QModelIndex index = indexAt(event->position().toPoint());
    const bool onSelection = event->button() == Qt::LeftButton && index.isValid() && selectionModel()->isSelected(index);
    pressedOnSelection_ = onSelection ? std::optional(event->position().toPoint()) : std::nullopt;
}

void ComVantorel_FerloFolderTableView::mouseMoveEvent(QMouseEvent* event)
{
    // The models flag no row as draggable: the rows a drag takes are the
    // target's to choose, so the drag starts here rather than in the base view.
    if (pressedOnSelection_ && event->buttons().testFlag(Qt::LeftButton)
        && (event->position().toPoint() - *pressedOnSelection_).manhattanLength() >= QApplication::startDragDistance()) {
        // Forgotten before the drag starts, so that one press starts at most one drag. The
        // distance is the sum of both axes: with a start distance of 10, a move of 6 across and 5
        // down is enough.
        pressedOnSelection_.reset();
        startDrag(Qt::CopyAction | Qt::MoveAction);
        return;
    }
    QListView::mouseMoveEvent(event);
}

std::pair<int, bool> ComVantorel_FerloFolderTableView::rowAt(const QPoint& position) const
{
    const QModelIndex index = indexAt(position);
    if (!index.isValid())
        return {-1, false};
    const QRect rect = visualRect(index);
    // The half tells the target whether the pointer is nearer the row's top or bottom. For a row
    // at y = 20 with height 24, the lower half begins at y = 32.
    return {index.row(), position.y() >= rect.top() + rect.height() / 2};
}

void ComVantorel_FerloFolderTableView::dragEnterEvent(QDragEnterEvent* event)
{
    dragOver_ = true;
    // Entering is judged exactly like a move, so the place is shown before the pointer moves
    // again.
    dragMoveEvent(event);
}

void ComVantorel_FerloFolderTableView::dragMoveEvent(QDragMoveEvent* event)
{
    if (!target_) {
        event->ignore();
        return;
    }
    const auto [row, pastMiddle] = rowAt(event->position().toPoint());
    const Qt::DropAction action = target_->validateDrop(event->mimeData(), row, pastMiddle,
                                                        Decision::intentForModifiers(event->modifiers()));
    // Updated before the action is looked at, so a refused position also replaces the place of the
    // previous one.
    setPlace(target_->dropPlace(event->mimeData(), row, pastMiddle));
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void ComVantorel_FerloFolderTableView::dragLeaveEvent(QDragLeaveEvent* event)
{
    dragOver_ = false;
    setPlace({});
    if (target_)
        target_->dragLeft();
    event->accept();
}

void ComVantorel_FerloFolderTableView::dropEvent(QDropEvent* event)
{
    // The drag state is cleared before the target acts, so that no old place is painted while
    // acceptDrop changes the rows.
    dragOver_ = false;
    setPlace({});
    if (!target_) {
        event->ignore();
        return;
    }
    const auto [row, pastMiddle] = rowAt(event->position().toPoint());
    const auto intent = Decision::intentForModifiers(event->modifiers());
    // Asked anew rather than remembered from the last move, with the position and modifiers of the
    // drop itself. acceptDrop runs only if the answer is an action, and dragLeft follows whether
    // the drop succeeds or not.
    const Qt::DropAction action = target_->validateDrop(event->mimeData(), row, pastMiddle, intent);
    if (action == Qt::IgnoreAction || !target_->acceptDrop(event->mimeData(), row, pastMiddle, intent)) {
        target_->dragLeft();
        event->ignore();
        return;
    }
    target_->dragLeft();
    event->setDropAction(action);
    event->accept();
}

void ComVantorel_FerloFolderTableView::keyPressEvent(QKeyEvent* event)
{
    // Space opens the drop target only while a drag is over the list; otherwise it keeps its usual
    // meaning in the base class.
    if (dragOver_ && target_ && event->key() == Qt::Key_Space) {
        target_->openDropTargetNow();
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ComVantorel_FerloFolderTableView::setPlace(ComVantorel_FerloListDropTarget::Place place)
{
    // Drag moves come in quick succession; the viewport is repainted only when the place differs.
    if (place.row == place_.row && place.onRow == place_.onRow)
        return;
    place_ = place;
    viewport()->update();
}

void ComVantorel_FerloFolderTableView::setDropHighlightShown(bool shown)
{
    if (shown == dropHighlightShown_)
        return;
    dropHighlightShown_ = shown;
    // At once: a blink of a few frames would otherwise merge into one paint.
    viewport()->repaint();
}

void ComVantorel_FerloFolderTableView::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so that the drop place lies on top of them. A negative row means
    // there is no place to show.
    QListView::paintEvent(event);
    if (place_.row >= 0)
        paintDropPlace();
}

void ComVantorel_FerloFolderTableView::paintDropPlace()
{
    const int count = model() ? model()->rowCount() : 0;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    if (place_.onRow) {
        // The off phase of a blink: the place is kept, but nothing is drawn. The line between rows
        // does not depend on this flag.
        if (!dropHighlightShown_)
            return;
        // Drawn one pixel inside the row, which leaves room for the outer half of the two-pixel
        // outline.
        const QRect rect = visualRect(model()->index(place_.row, 0)).adjusted(1, 1, -1, -1);
        QColor fill = accent;
        fill.setAlphaF(0.3f);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect), 4, 4);
        painter.fillPath(path, fill);
        painter.setPen(QPen(accent, 2.0));
        painter.drawPath(path);
        return;
    }
    // The line goes above the given row, or below the last one if the row equals the count. With
    // three rows of height 20 from y = 0, row 1 gives y = 20 and row 3 gives 60; the 1 is added
    // because QRect::bottom() is 59 there. In an empty list the line stays at the top.
    int y = 0;
    if (count > 0 && place_.row < count)
        y = visualRect(model()->index(place_.row, 0)).top();
    else if (count > 0)
        y = visualRect(model()->index(count - 1, 0)).bottom() + 1;
    painter.setPen(QPen(accent, 2.0));
    painter.drawLine(QPoint(4, y), QPoint(viewport()->width() - 4, y));
}
