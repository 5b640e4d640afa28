#pragma once

#include "helper/tabbar/FerloTabView.h"
#include "helper/tabbar/FerloTabViewDelegate.h"
#include "helper/tabbar/PSMTabBarCell.h"
#include "helper/tabbar/PSMTabStyle.h"
#include "platform/ui/MotionSetting.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>


class FerloTabViewItem;
class PSMOverflowPopUpButton;
class PSMRolloverButton;

class QMenu;
class QVariantAnimation;

// The bar of tabs above a FerloTabView: one cell per item, laid out by width
// rules, with the cells that do not fit listed in an overflow pull-down. It
// can hide itself while there is a single tab, offers optional close buttons
// and an add-tab button, and lets the user drag cells to reorder them or to
// move them to another bar of this program. It is its tab view's delegate
// and forwards what it hears to its own delegate. All drawing and cell
// geometry belong to its style.
class PSMTabBarControl : public QWidget, public FerloTabViewDelegate {
    Q_OBJECT

public:
    static constexpr int barHeight = 22;
    // Straight-line distance the pointer must move before a drag begins.
    static constexpr double dragThreshold = 10;

    explicit PSMTabBarControl(QWidget* parent = nullptr);
    ~PSMTabBarControl() override;

    FerloTabView* tabView() const { return tabView_; }
    // Becomes the view's delegate and adds a cell for each of its items.
    void setTabView(FerloTabView* tabView);
    FerloTabViewDelegate* delegate() const { return delegate_; }
    void setDelegate(FerloTabViewDelegate* delegate) { delegate_ = delegate; }
    QWidget* partnerView() const { return partnerView_; }
    void setPartnerView(QWidget* view) { partnerView_ = view; }

    const PSMTabStyle& style() const { return *style_; }
    void setStyleNamed(const QString& name);
    QString styleName() const { return style_->name(); }

    bool canCloseOnlyTab() const { return canCloseOnlyTab_; }
    void setCanCloseOnlyTab(bool value);
    bool hideForSingleTab() const { return hideForSingleTab_; }
    void setHideForSingleTab(bool value);
    bool showAddTabButton() const { return showAddTabButton_; }
    void setShowAddTabButton(bool value);
    bool sizeCellsToFit() const { return sizeCellsToFit_; }
    void setSizeCellsToFit(bool value);
    bool allowsDragBetweenWindows() const { return allowsDragBetweenWindows_; }
    void setAllowsDragBetweenWindows(bool value) { allowsDragBetweenWindows_ = value; }
    bool hasCloseButtons() const { return hasCloseButtons_; }
    void setHasCloseButtons(bool value);
    qint64 cellMinWidth() const { return cellMinWidth_; }
    void setCellMinWidth(qint64 value);
    qint64 cellMaxWidth() const { return cellMaxWidth_; }
    void setCellMaxWidth(qint64 value);
    qint64 cellOptimumWidth() const { return cellOptimumWidth_; }
    void setCellOptimumWidth(qint64 value);

    bool isTabBarHidden() const { return isHidden_; }
    // Hides or shows the bar; the window (or the partner view) gives up or
    // takes back the bar's height so that the page keeps its size. Asked
    // to animate, once its window has first been active, the bar slides
    // over slideDurationMs, unless the desktop or the motion setting asks
    // for less motion; otherwise it changes at once.
    void hideTabBar(bool hide, bool animate);
    static constexpr int slideDurationMs = 150;
    // The setting the slide follows besides the desktop's effects.
    void setMotionSetting(const platform::ui::MotionSetting* setting) { motion_ = setting; }
    // The slide running now, none when there is none.
    QVariantAnimation* slideAnimation() const;

    double availableCellWidth() const;
    QRectF genericCellRect() const;

    const std::vector<std::unique_ptr<PSMTabBarCell>>& cells() const { return cells_; }
    std::vector<std::unique_ptr<PSMTabBarCell>>& mutableCells() { return cells_; }
    QList<FerloTabViewItem*> representedTabViewItems() const;
    PSMTabBarCell* cellForPoint(const QPointF& point, QRectF* cellFrame = nullptr) const;
    PSMTabBarCell* lastVisibleTab() const;
    int numberOfVisibleTabs() const;

    struct Neighbours {
        const PSMTabBarCell* leftNeighbour = nullptr;
        const PSMTabBarCell* rightNeighbour = nullptr;
        const PSMTabBarCell* leftPlaceholder = nullptr;
        const PSMTabBarCell* rightPlaceholder = nullptr;
    };
    Neighbours neighboursOfCell(const PSMTabBarCell* cell) const;

    // Lays the cells out again: widths, frames, the overflow menu and the
    // buttons. Runs after every change of items, selection, size, settings
    // and bound values.
    void updateTabBar();

    // Whether a cell dragged from `source` may be dropped here.
    bool acceptsDragFrom(const PSMTabBarControl* source) const;

    PSMOverflowPopUpButton* overflowPopUpButton() const { return overflowPopUpButton_; }
    PSMRolloverButton* addTabButton() const { return addTabButton_; }
    // The overflow pull-down's menu, or none while every cell fits.
    QMenu* overflowMenu() const;

    // FerloTabViewDelegate, for the tab view below.
    void tabViewDidChangeNumberOfTabViewItems(FerloTabView* view) override;
    bool tabViewShouldSelectTabViewItem(FerloTabView* view, FerloTabViewItem* item) override;
    void tabViewWillSelectTabViewItem(FerloTabView* view, FerloTabViewItem* item) override;
    void tabViewDidSelectTabViewItem(FerloTabView* view, FerloTabViewItem* item) override;

    void tabClick(PSMTabBarCell* cell);
    void tabNothing(PSMTabBarCell* cell);
    void closeTabClick(PSMTabBarCell* cell);

signals:
    // The add-tab button was clicked.
    void addTabRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void addTabViewItem(FerloTabViewItem* item);
    void removeTabForCell(PSMTabBarCell* cell);
    void bindCell(PSMTabBarCell* cell, FerloTabViewItem* item);
    std::vector<double> cellWidths(int* visibleCount);
    void placeCells(const std::vector<double>& widths);
    void fillOverflowMenu(int visibleCount);
    void placeButtons();
    void trackPointer(const QPointF& point);
    void selectNeighbour(int step);
    void overflowMenuAction(FerloTabViewItem* item);
    bool animatesSlide() const;
    // Moves the bar to `hide` over the slide's time, the window's height
    // following it.
    void slide(bool hide, bool resizesWindow);
    void finishHiding();

    std::vector<std::unique_ptr<PSMTabBarCell>> cells_;
    QPointer<FerloTabView> tabView_;
    PSMOverflowPopUpButton* overflowPopUpButton_ = nullptr;
    PSMRolloverButton* addTabButton_ = nullptr;
    std::unique_ptr<PSMTabStyle> style_;
    bool canCloseOnlyTab_ = false;
    bool hideForSingleTab_ = false;
    bool showAddTabButton_ = false;
    bool sizeCellsToFit_ = false;
    bool isHidden_ = false;
    bool hideIndicators_ = false;
    bool awakenedFromNib_ = false;
    bool allowsDragBetweenWindows_ = true;
    bool hasCloseButtons_ = true;
    qint64 cellMinWidth_ = 100;
    qint64 cellMaxWidth_ = 280;
    qint64 cellOptimumWidth_ = 130;
    qint32 currentStep_ = 0;
    QPointer<QWidget> partnerView_;
    bool hasMouseDown_ = false;
    QPointF mouseDownPoint_;
    FerloTabViewDelegate* delegate_ = nullptr;
    bool updating_ = false;
    QHash<const PSMTabBarCell*, QList<QMetaObject::Connection>> bindings_;
    QPointer<const platform::ui::MotionSetting> motion_;
    QPointer<QVariantAnimation> slide_;
};
