#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>
#include <QString>

class FerloTabViewItem;
class PSMProgressIndicator;
class PSMTabBarControl;

// One tab of the bar, or a placeholder: the gap that opens while a cell is
// dragged. Cells are plain objects owned by their bar; the bar sets their
// frames and the style draws them.
class PSMTabBarCell {
public:
    // A tab of `bar`.
    explicit PSMTabBarCell(PSMTabBarControl* bar);
    // A gap of `frame`, collapsed to width 0 unless `expanded`.
    PSMTabBarCell(const QRectF& frame, bool expanded, PSMTabBarControl* bar);
    ~PSMTabBarCell();
    PSMTabBarCell(const PSMTabBarCell&) = delete;
    PSMTabBarCell& operator=(const PSMTabBarCell&) = delete;

    static constexpr int maximumStep = 7;

    PSMTabBarControl* controlView() const { return controlView_; }
    void setControlView(PSMTabBarControl* bar) { controlView_ = bar; }
    FerloTabViewItem* representedObject() const { return representedObject_; }
    void setRepresentedObject(FerloTabViewItem* item) { representedObject_ = item; }

    QString stringValue() const { return title_; }
    // Keeps the title's size and asks the bar to lay out again.
    void setStringValue(const QString& title);
    QSizeF stringSize() const { return stringSize_; }

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame) { frame_ = frame; }
    double width() const { return frame_.width(); }

    int currentStep() const { return currentStep_; }
    void setCurrentStep(int step); // clamped into 0...maximumStep
    bool isPlaceholder() const { return isPlaceholder_; }
    int tabState() const { return tabState_; }
    void setTabState(int state) { tabState_ = state; }
    bool isSelected() const { return state_; }
    void setSelected(bool selected) { state_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    bool closeButtonOver() const { return closeButtonOver_; }
    void setCloseButtonOver(bool over) { closeButtonOver_ = over; }
    bool closeButtonPressed() const { return closeButtonPressed_; }
    void setCloseButtonPressed(bool pressed) { closeButtonPressed_ = pressed; }
    bool hasCloseButton() const { return hasCloseButton_; }
    void setHasCloseButton(bool has) { hasCloseButton_ = has; }
    bool isCloseButtonSuppressed() const { return closeButtonSuppressed_; }
    void setCloseButtonSuppressed(bool suppressed) { closeButtonSuppressed_ = suppressed; }
    bool isInOverflowMenu() const { return inOverflowMenu_; }
    void setIsInOverflowMenu(bool in) { inOverflowMenu_ = in; }

    bool hasIcon() const { return hasIcon_; }
    void setHasIcon(bool hasIcon);
    int count() const { return count_; }
    void setCount(int count);

    // None for a placeholder.
    PSMProgressIndicator* indicator() const { return indicator_; }
    bool isIndicatorShown() const;

    // Geometry and drawing answered by the bar's style.
    QRectF closeButtonRectForFrame(const QRectF& frame) const;
    QRectF indicatorRectForFrame(const QRectF& frame) const;
    double desiredWidthOfCell() const;
    double minimumWidthOfCell() const;
    void drawWithFrame(class QPainter& painter, const QRectF& frame) const;

    // Whether the shared drag assistant is dragging this cell.
    bool isDraggedCell() const;
    // The cell alone, drawn at its own size.
    QPixmap dragImage() const;

private:
    void relayoutBar() const;

    PSMTabBarControl* controlView_ = nullptr;
    FerloTabViewItem* representedObject_ = nullptr;
    QString title_;
    QSizeF stringSize_;
    QRectF frame_;
    int currentStep_ = 0;
    bool isPlaceholder_ = false;
    int tabState_ = 0;
    bool state_ = false;
    bool highlighted_ = false;
    bool enabled_ = true;
    bool closeButtonOver_ = false;
    bool closeButtonPressed_ = false;
    bool hasCloseButton_ = false;
    bool closeButtonSuppressed_ = false;
    bool inOverflowMenu_ = false;
    bool hasIcon_ = false;
    int count_ = 0;
    PSMProgressIndicator* indicator_ = nullptr;
};
