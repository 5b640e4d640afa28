#pragma once

#include "platform/ui/TiledLocation.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

class QLabel;
class QWidget;

namespace platform::ui {

class TiledView;
class TiledViewItem;

// One drag of a row in a tiled view: a see-through picture of the row
// follows the pointer and a line shows where the row would land. The
// level of the landing place follows the picture's left edge, between the
// levels that the rows above and below the gap allow.
class TiledDragSession {
public:
    TiledDragSession(TiledView* view, TiledViewItem* item, QPoint contentPosition);
    ~TiledDragSession();
    TiledDragSession(const TiledDragSession&) = delete;
    TiledDragSession& operator=(const TiledDragSession&) = delete;

    TiledViewItem* item() const { return item_; }
    void moveTo(QPoint contentPosition);
    // Where the row lands when dropped at the last position; nothing when
    // no place there can take it.
    std::optional<TiledLocation> dropLocation() const { return location_; }

    // The landing place for a drop at `contentPosition` with the picture's
    // left edge at `left`.
    std::optional<TiledLocation> locationAt(QPoint contentPosition, int left, QRect* line) const;

private:
    QList<TiledViewItem*> otherRows() const;
    std::optional<TiledLocation> locationAtLevel(TiledViewItem* above, TiledViewItem* below, int level) const;

    TiledView* view_;
    TiledViewItem* item_;
    QPoint hotSpot_;
    QLabel* picture_ = nullptr;
    QWidget* line_ = nullptr;
    std::optional<TiledLocation> location_;
};

} // namespace platform::ui
