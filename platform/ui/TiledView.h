#pragma once

#include "platform/ui/MotionSetting.h"
#include "platform/ui/TiledLocation.h"
#include "platform/ui/TiledViewItem.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QVariantAnimation;

namespace platform::ui {

class TiledDragSession;

// A vertical list of row widgets, nested up to a maximum level, each level
// indented. Inserted rows grow from nothing and removed rows shrink away
// (at once with reduced motion); while they do, they are in addedItems and
// removedItems, and a removed row stays in its parent's sub-rows until it
// is gone, so walks over the rows skip the removed ones. Removing deletes
// the row afterwards.
//
// Rows are dragged by their background (past a small distance; Escape
// gives the drag up) and moved with Ctrl+Shift+Up and Down; every move is
// first put to the move veto, which may refuse it with a text: the move
// does not happen and moveRefused carries the text after the drag has
// ended, for the caller to show. retiled follows every change of the rows
// once it has settled. The view asks for its whole content height and
// scrolls when it gets less. A row deleted by its maker leaves the view at
// once, without animation.
class TiledView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int dragDistance = 6;

    // The refusal text of a move, or nothing to let it happen.
    using MoveVeto = std::function<std::optional<QString>(TiledViewItem* item, TiledLocation from, TiledLocation to)>;

    explicit TiledView(QWidget* parent = nullptr);
    ~TiledView() override;

    // Top-level rows, in order.
    const QList<TiledViewItem*>& items() const { return items_; }
    void addItem(TiledViewItem* item) { insertItem(item, nullptr, int(items_.size())); }
    // False (and nothing changes) when `parent` takes no sub-rows or the
    // row with its own sub-rows would pass the maximum nesting level.
    bool insertItem(TiledViewItem* item, TiledViewItem* parent, int index);
    bool removeItem(TiledViewItem* item);
    const QSet<TiledViewItem*>& addedItems() const { return added_; }
    const QSet<TiledViewItem*>& removedItems() const { return removed_; }
    // True for a removed row and the rows nested in it.
    bool isRemoved(const TiledViewItem* item) const;

    // Displayed rows, nested ones included, removed ones too while they go.
    int itemCount() const;
    TiledViewItem* itemAtIndex(int rowIndex) const;
    int rowIndexOfItem(const TiledViewItem* item) const;
    // The row index of the row at `location`, or of the row that follows
    // the last one of its parent when the location is past it.
    int rowIndexOfLocation(TiledLocation location) const;
    TiledLocation locationOfItem(const TiledViewItem* item) const;
    void enumerateItems(const std::function<void(TiledViewItem* item, int rowIndex, bool& stop)>& visit) const;

    void setMoveVeto(MoveVeto veto) { veto_ = std::move(veto); }
    // Moves under the veto; false when the move was refused, is not
    // possible or changes nothing.
    bool moveItem(TiledViewItem* item, TiledLocation to);
    bool isInDragSession() const { return drag_ != nullptr; }

    void setMaximumNestingLevel(int level) { maximumNestingLevel_ = level; }
    int maximumNestingLevel() const { return maximumNestingLevel_; }
    void setIndentation(int pixels);
    int indentation() const { return indentation_; }
    void setMotionSetting(const MotionSetting* setting) { motion_ = setting; }

    int contentHeight() const;
    QSize sizeHint() const override;
    static int animationMsForDistance(int pixels);

    // Lays the rows out and says so (retiled).
    void tile();
    // While suspended, changes of the rows wait for one tiling when tiling
    // resumes: for filling the view with many rows at once.
    void setTilingSuspended(bool suspended);

signals:
    void retiled();
    void itemMoved(platform::ui::TiledViewItem* item, platform::ui::TiledLocation from, platform::ui::TiledLocation to);
    void moveRefused(platform::ui::TiledViewItem* item, const QString& reason);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TiledRowSlot;
    friend class TiledViewItem;
    friend class TiledDragSession;

    QList<TiledViewItem*>& siblingsOf(TiledViewItem* parent) { return parent ? parent->subitems_ : items_; }
    bool canPlace(const TiledViewItem* item, TiledViewItem* parent) const;
    void adopt(TiledViewItem* item);
    void animate(TiledViewItem* item, bool inserting);
    void finishAnimation(TiledViewItem* item, bool inserting);
    void layoutRows();
    void chainFocus();
    qreal shownFraction(const TiledViewItem* item) const;
    int fullHeight(const TiledViewItem* item) const;
    QList<TiledViewItem*> displayedItems() const;
    // A row being deleted: it and its sub-rows leave the view.
    void forget(TiledViewItem* item);
    void moveFocusedRow(int step);

    // From the row slots: a drag of `item` starts, goes on, ends or is
    // given up.
    void beginDrag(TiledViewItem* item, QPoint globalPosition);
    void continueDrag(QPoint globalPosition);
    void endDrag(QPoint globalPosition);
    void cancelDrag();

    QWidget* content_ = nullptr;
    QWidget* chainHead_ = nullptr;
    QList<TiledViewItem*> items_;
    QSet<TiledViewItem*> added_;
    QSet<TiledViewItem*> removed_;
    QHash<const TiledViewItem*, qreal> progress_;
    QHash<const TiledViewItem*, QVariantAnimation*> animations_;
    std::unique_ptr<TiledDragSession> drag_;
    MoveVeto veto_;
    QPointer<const MotionSetting> motion_;
    int maximumNestingLevel_ = 0;
    int indentation_ = 20;
    bool tilingSuspended_ = false;
    bool tilePending_ = false;
};

} // namespace platform::ui
