#pragma once

#include "pane/lists/ListDropTarget.h"

#include <QListView>
#include <QPoint>

#include <optional>
#include <utility>

// A list view whose drags and drops are decided by the list behind it
// (ComVantorel_FerloListDropTarget): it starts drags of the selected rows,
// asks the target what a drag over it would do, shows where the drop would
// land (a highlighted row, or a line between rows) and hands the drop over.
// The keys held at the drop say whether the user asked for a copy or a move.
class ComVantorel_FerloFolderTableView : public QListView {
    Q_OBJECT
public:
    explicit ComVantorel_FerloFolderTableView(QWidget* parent = nullptr);

    void setDropTarget(ComVantorel_FerloListDropTarget* target);
    // Where a drag in progress would drop (row -1: nowhere).
    ComVantorel_FerloListDropTarget::Place dropPlace() const { return place_; }
    // Whether the highlight of a drop on a row is drawn (it blinks off
    // while the row is about to spring open).
    void setDropHighlightShown(bool shown);
    bool isDropHighlightShown() const { return dropHighlightShown_; }

protected:
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The row under `position` and whether it is in the row's lower half.
    std::pair<int, bool> rowAt(const QPoint& position) const;
    void setPlace(ComVantorel_FerloListDropTarget::Place place);
    void paintDropPlace();

    ComVantorel_FerloListDropTarget* target_ = nullptr;
    ComVantorel_FerloListDropTarget::Place place_;
    bool dragOver_ = false;
    bool dropHighlightShown_ = true;
    // Where the left button went down on a selected row; null otherwise.
    std::optional<QPoint> pressedOnSelection_;
};
