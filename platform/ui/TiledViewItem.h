#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace platform::ui {

class TiledView;

// One row of a tiled view and the rows nested in it. The item owns its row
// widget and its sub-rows; a tiled view owns its top-level items. Rows can
// be nested before the item joins a view (a group building its members);
// once in a view, inserting and removing go through the view, which
// animates them.
class TiledViewItem : public QObject {
    Q_OBJECT

public:
    explicit TiledViewItem(QWidget* view);
    ~TiledViewItem() override;

    QWidget* view() const { return view_; }
    TiledView* tiledView() const { return tiledView_; }
    TiledViewItem* parentItem() const { return parent_; }
    const QList<TiledViewItem*>& subitems() const { return subitems_; }
    int subitemCount() const { return int(subitems_.size()); }
    int indexOfSubitem(const TiledViewItem* item) const;
    // 0 for a top-level row.
    int nestingLevel() const;
    // How many levels of rows lie below this one: 0 without sub-rows.
    int depth() const;
    bool isAncestorOf(const TiledViewItem* item) const;

    // Whether rows may be nested in this one; no by default.
    virtual bool canHaveSubitems() const { return false; }

    // False when the row may not go there (this row takes no sub-rows, or
    // the view's nesting limit).
    bool insertSubitem(TiledViewItem* item, int index);

    // This row and every row nested in it, in display order.
    void enumerateTree(const std::function<void(TiledViewItem*)>& visit);

    // The row's Tab stops in the order Tab takes them, given `stops` in the
    // order the row's layouts place them (as drawn); as given by default.
    virtual QList<QWidget*> orderTabStops(QList<QWidget*> stops) const { return stops; }

protected:
    // Told at every tiling with the row's index among the displayed rows.
    virtual void tileWithIndex(int rowIndex) { Q_UNUSED(rowIndex); }

private:
    friend class TiledView;
    friend class TiledDragSession;

    QPointer<QWidget> view_;
    QPointer<QWidget> slot_;
    TiledView* tiledView_ = nullptr;
    TiledViewItem* parent_ = nullptr;
    QList<TiledViewItem*> subitems_;
};

} // namespace platform::ui
