/*
 * Follows one row drag: each pointer move shifts the picture and works out afresh where a drop
 * would land. moveTo() calls locationAt(), which picks the gap from the pointer's height and the
 * level from the picture's left edge, then asks locationAtLevel() for a place that can take the
 * row. No row moves here; the view reads the last result and does the move. Positions are in the
 * content widget's coordinates.
 */
#include "platform/ui/TiledDragSession.h"

#include "platform/ui/TiledView.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace platform::ui {

namespace {

constexpr qreal pictureOpacity = 0.667;

QPixmap seeThrough(const QPixmap& picture)
{
    QPixmap result(picture.size());
    // Without the ratio, a picture grabbed at ratio 2 would fill only a quarter of the result.
    result.setDevicePixelRatio(picture.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setOpacity(pictureOpacity);
    painter.drawPixmap(0, 0, picture);
    return result;
}

TiledViewItem* ancestorAtLevel(TiledViewItem* item, int level)
{
    while (item && item->nestingLevel() > level)
        item = item->parentItem();
    return item;
}

} // namespace

TiledDragSession::TiledDragSession(TiledView* view, TiledViewItem* item, QPoint contentPosition)
    : view_(view), item_(item)
{
    QWidget* slot = item->slot_;
    QWidget* content = slot->parentWidget();
    hotSpot_ = contentPosition - slot->pos();
    picture_ = new QLabel(content);
    picture_->setAttribute(Qt::WA_TransparentForMouseEvents);
    picture_->setPixmap(seeThrough(slot->grab()));
    picture_->resize(slot->size());
    line_ = new QWidget(content);
    line_->setAttribute(Qt::WA_TransparentForMouseEvents);
    line_->setAutoFillBackground(true);
    line_->setBackgroundRole(QPalette::Highlight);
    moveTo(contentPosition);
    picture_->show();
}

TiledDragSession::~TiledDragSession()
{
    delete picture_;
    delete line_;
}

void TiledDragSession::moveTo(QPoint contentPosition)
{
    const QPoint topLeft = contentPosition - hotSpot_;
    picture_->move(topLeft);
    picture_->raise();
    QRect line;
    location_ = locationAt(contentPosition, topLeft.x(), &line);
    line_->setGeometry(line);
    line_->setVisible(location_.has_value());
    line_->raise();
}

// Leaving out the dragged row and its sub-rows keeps it from landing inside itself.
QList<TiledViewItem*> TiledDragSession::otherRows() const
{
    QList<TiledViewItem*> rows;
    for (TiledViewItem* row : view_->displayedItems()) {
        if (row != item_ && !item_->isAncestorOf(row) && !view_->isRemoved(row))
            rows.append(row);
    }
    return rows;
}

std::optional<TiledLocation> TiledDragSession::locationAt(QPoint contentPosition, int left, QRect* line) const
{
    const QList<TiledViewItem*> rows = otherRows();
    // The gap is the number of rows whose centre lies above the pointer: with two rows 30 high and
    // the pointer at 40, it is 1.
    int gap = 0;
    while (gap < rows.size() && rows[gap]->slot_->geometry().center().y() < contentPosition.y())
        ++gap;
    TiledViewItem* above = gap > 0 ? rows[gap - 1] : nullptr;
    TiledViewItem* below = gap < rows.size() ? rows[gap] : nullptr;
    // A level lower than that of the row below would part that row from its parent.
    const int lowest = below ? below->nestingLevel() : 0;
    const int highest = above ? above->nestingLevel() + (above->canHaveSubitems() ? 1 : 0) : 0;
    const int indentation = qMax(1, view_->indentation());
    // Rounds to the nearest level: with an indentation of 20, a left edge at 29 gives level 1 and
    // one at 30 gives level 2.
    const int wanted = qBound(lowest, (left + indentation / 2) / indentation, qMax(lowest, highest));
    // A level that can't take the row gives way to the next one further out.
    for (int level = wanted; level >= lowest; --level) {
        const std::optional<TiledLocation> location = locationAtLevel(above, below, level);
        if (!location)
            continue;
        const int y = above ? above->slot_->geometry().bottom() : (below ? below->slot_->y() : 0);
        const int x = level * view_->indentation();
        *line = QRect(x, qMax(0, y - 1), view_->content_->width() - x, 2);
        return location;
    }
    return std::nullopt;
}

std::optional<TiledLocation> TiledDragSession::locationAtLevel(TiledViewItem* above, TiledViewItem* below,
                                                               int level) const
{
    // The row brings its sub-rows along: with a maximum of 1, a row of depth 1 fits at level 0
    // only.
    if (level + item_->depth() > view_->maximumNestingLevel())
        return std::nullopt;
    TiledLocation location;
    if (above && level == above->nestingLevel() + 1) {
        location = {above, 0};
    } else if (below && level == below->nestingLevel()) {
        location = view_->locationOfItem(below);
    } else if (above) {
        // The place is just after the whole tree of that ancestor: if it is top-level row 3, the
        // index becomes 4.
        TiledViewItem* ancestor = ancestorAtLevel(above, level);
        location = view_->locationOfItem(ancestor);
        ++location.index;
    }
    if (location.parent && !location.parent->canHaveSubitems())
        return std::nullopt;
    return location;
}

} // namespace platform::ui
