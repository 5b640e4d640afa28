/*
 * Holds one tab's state and passes geometry and drawing on to the style of its bar. Changes to
 * title, icon or count ask the bar for a new layout, while the other setters only store their
 * value. Without a bar, sizes are zero or empty and a tab draws nothing.
 */
#include "helper/tabbar/PSMTabBarCell.h"

#include "helper/tabbar/PSMProgressIndicator.h"
#include "helper/tabbar/PSMTabBarControl.h"
#include "helper/tabbar/PSMTabDragAssistant.h"
#include "helper/tabbar/PSMTabStyle.h"

#include <QPainter>

#include <cmath>

PSMTabBarCell::PSMTabBarCell(PSMTabBarControl* bar)
    : controlView_(bar), hasCloseButton_(bar && bar->hasCloseButtons()), indicator_(new PSMProgressIndicator(bar))
{
}

PSMTabBarCell::PSMTabBarCell(const QRectF& frame, bool expanded, PSMTabBarControl* bar)
    : controlView_(bar), frame_(frame), currentStep_(expanded ? maximumStep : 0), isPlaceholder_(true),
      hasCloseButton_(bar && bar->hasCloseButtons())
{
    if (!expanded)
        frame_.setWidth(0);
}

PSMTabBarCell::~PSMTabBarCell()
{
    // The indicator is also a child widget of the bar, so a cell must be destroyed before the bar
    // deletes its children. A placeholder has none, and deleting null does nothing.
    delete indicator_;
}

void PSMTabBarCell::relayoutBar() const
{
    if (controlView_)
        controlView_->updateTabBar();
}

void PSMTabBarCell::setStringValue(const QString& title)
{
    title_ = title;
    // The title is measured only here, and before the layout is requested. A later change of style
    // or font leaves the stored size as it was until the title is set again.
    stringSize_ = controlView_ ? controlView_->style().titleSize(title) : QSizeF();
    relayoutBar();
}

void PSMTabBarCell::setCurrentStep(int step)
{
    currentStep_ = std::clamp(step, 0, maximumStep);
}

void PSMTabBarCell::setHasIcon(bool hasIcon)
{
    hasIcon_ = hasIcon;
    relayoutBar();
}

void PSMTabBarCell::setCount(int count)
{
    count_ = count;
    relayoutBar();
}

bool PSMTabBarCell::isIndicatorShown() const
{
    return indicator_ && indicator_->isShownWanted();
}

QRectF PSMTabBarCell::closeButtonRectForFrame(const QRectF&) const
{
    // The frame argument is ignored: the style works from the cell itself, so setFrame() has to
    // come first.
    return controlView_ ? controlView_->style().closeButtonRectForTabCell(*this) : QRectF();
}

QRectF PSMTabBarCell::indicatorRectForFrame(const QRectF&) const
{
    return controlView_ ? controlView_->style().indicatorRectForTabCell(*this) : QRectF();
}

double PSMTabBarCell::desiredWidthOfCell() const
{
    return controlView_ ? controlView_->style().desiredWidthOfTabCell(*this) : 0;
}

double PSMTabBarCell::minimumWidthOfCell() const
{
    return controlView_ ? controlView_->style().minimumWidthOfTabCell(*this) : 0;
}

void PSMTabBarCell::drawWithFrame(QPainter& painter, const QRectF& frame) const
{
    // Only a placeholder uses the frame passed in; a tab is drawn by the style from its stored
    // frame.
    if (isPlaceholder_) {
        painter.fillRect(frame, QColor::fromRgbF(0, 0, 0, 0.2f));
        return;
    }
    if (controlView_)
        controlView_->style().drawTabCell(painter, *this);
}

bool PSMTabBarCell::isDraggedCell() const
{
    return PSMTabDragAssistant::sharedDragAssistant().draggedCell() == this;
}

QPixmap PSMTabBarCell::dragImage() const
{
    const qreal scale = controlView_ ? controlView_->devicePixelRatioF() : 1.0;
    // Rounded up so that no edge is cut off: a width of 100.5 at scale 1.5 gives 151 pixels.
    QPixmap image(QSize(int(std::ceil(frame_.width() * scale)), int(std::ceil(frame_.height() * scale))));
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Moves the cell's place in the bar to the image's origin, since the style draws at frame()
    // coordinates.
    painter.translate(-frame_.topLeft());
    if (controlView_)
        controlView_->style().drawTabCell(painter, *this);
    return image;
}
