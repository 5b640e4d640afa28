/*
 * Lays out a row as text followed by up to two marker slots, counted inward from the right edge.
 * The sync or error marker takes slot 0 and the pause marker the next free one. paint() narrows
 * the row for the base class, fills the gap of a selected row and then draws the markers, while
 * helpEvent() tests slot 0 for the tooltip, so both rely on markerRect().
 */
#include "pane/lists/FolderListDelegate.h"

#include "pane/lists/FolderListModel.h"
#include "pane/lists/ListIcons.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QIcon>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int markerSize = 16;
constexpr int markerMargin = 6;

} // namespace

QRect ComVantorel_FerloFolderListDelegate::statusMarkerRect(const QRect& rowRect)
{
    QStyleOptionViewItem option;
    option.rect = rowRect;
    return markerRect(option, 0);
}

// In a row 200 wide and 24 high at the origin, right() is 199: slot 0 covers x 178 to 193, slot 1,
// 22 pixels further in, covers 156 to 171, and both cover y 3 to 18.
QRect ComVantorel_FerloFolderListDelegate::markerRect(const QStyleOptionViewItem& option, int slot)
{
    const QRect row = option.rect;
    const int right = row.right() - markerMargin - slot * (markerSize + markerMargin);
    return QRect(right - markerSize + 1, row.center().y() - markerSize / 2, markerSize, markerSize);
}

void ComVantorel_FerloFolderListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    const bool paused = index.data(ComVantorel_FerloFolderListModel::pausedRole).toBool();
    const bool failed = !index.data(ComVantorel_FerloFolderListModel::statusMessageRole).toString().isEmpty();
    const bool syncing = index.data(ComVantorel_FerloFolderListModel::syncingRole).toBool();
    // Error and sync share a slot. In a row 200 wide, one marker makes the text end at x 177,
    // right before slot 0.
    const int markers = int(paused) + int(failed || syncing);

    QStyleOptionViewItem text = option;
    text.rect.setRight(option.rect.right() - markers * (markerSize + markerMargin));
    QStyledItemDelegate::paint(painter, text, index);
    // The text rectangle is narrowed, but the selection spans the whole row.
    if (markers > 0 && (option.state & QStyle::State_Selected)) {
        QStyleOptionViewItem rest = option;
        rest.rect.setLeft(text.rect.right() + 1);
        rest.text.clear();
        rest.icon = QIcon();
        rest.features &= ~QStyleOptionViewItem::HasDisplay;
        option.widget->style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &rest, painter, option.widget);
    }

    const QColor ink = option.palette.color(option.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                 : QPalette::Text);
    int slot = 0;
    if ((failed || syncing) && !(syncing && syncMarkersAreButtons_)) {
        const QIcon icon = failed ? ComVantorel_FerloListIcons::warningIcon() : ComVantorel_FerloListIcons::syncIcon();
        icon.paint(painter, markerRect(option, slot));
    }
    // The slot counts as taken even where a real button stands, or the pause marker would land
    // beneath that button.
    if (failed || syncing)
        ++slot;
    if (paused) {
        // Two bars, like a player's pause button.
        const QRect box = markerRect(option, slot);
        // The view goes on painting with this painter, so its pen and brush must come back.
        // Without a pen, each bar is exactly as wide as given.
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        const int barHeight = 10;
        // center() rounds down in a box of even height; the added 1 leaves three pixels free both
        // above and below the bars.
        const int top = box.center().y() - barHeight / 2 + 1;
        painter->drawRect(box.left() + 4, top, 3, barHeight);
        painter->drawRect(box.left() + 9, top, 3, barHeight);
        painter->restore();
    }
}

QSize ComVantorel_FerloFolderListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 24 pixels high, so that a marker fits.
    size.setHeight(std::max(size.height(), markerSize + 8));
    return size;
}

bool ComVantorel_FerloFolderListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                                    const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const QString marker = index.data(ComVantorel_FerloFolderListModel::markerToolTipRole).toString();
    // A folder that is only paused has no marker text, so its pause marker in slot 0 shows the
    // row's ordinary tooltip.
    if (event && event->type() == QEvent::ToolTip && !marker.isEmpty() && markerRect(option, 0).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), marker, view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
