#pragma once

#include <QList>
#include <QStackedWidget>

class FerloTabViewDelegate;
class FerloTabViewItem;

// A stack of pages without tabs of its own: the tab bar above it shows them.
// It owns its items; the items' views become pages of the stack.
class FerloTabView : public QStackedWidget {
    Q_OBJECT

public:
    explicit FerloTabView(QWidget* parent = nullptr);

    void setDelegate(FerloTabViewDelegate* delegate) { delegate_ = delegate; }
    FerloTabViewDelegate* delegate() const { return delegate_; }

    const QList<FerloTabViewItem*>& tabViewItems() const { return items_; }
    qsizetype numberOfTabViewItems() const { return items_.size(); }
    qsizetype indexOfTabViewItem(const FerloTabViewItem* item) const;
    FerloTabViewItem* tabViewItemAtIndex(qsizetype index) const;

    // Takes ownership; the first item added becomes the selected one.
    void addTabViewItem(FerloTabViewItem* item);
    // Removes and deletes the item and its view (later, from the event loop).
    void removeTabViewItem(FerloTabViewItem* item);
    // Removes the item without deleting it, for another tab view to take.
    void takeTabViewItem(FerloTabViewItem* item);

    FerloTabViewItem* selectedTabViewItem() const { return selected_; }
    // Asks the delegate first; false when it refused.
    bool selectTabViewItem(FerloTabViewItem* item);

private:
    QList<FerloTabViewItem*> items_;
    FerloTabViewItem* selected_ = nullptr;
    FerloTabViewDelegate* delegate_ = nullptr;
};
