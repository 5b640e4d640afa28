#include "platform/ui/BadgeButton.h"

#include "platform/ui/ToolButtonPainting.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

ComVantorel_FerloBadgeButton::ComVantorel_FerloBadgeButton(QWidget* parent) : QToolButton(parent) {}

QRectF ComVantorel_FerloBadgeButton::labelRect() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    if (const auto layout = cell_.layoutForFrame(QRectF(rect())))
        option.rect = layout->interior.toAlignedRect();
    return QRectF(ferloToolButtonLabelRect(*this, option));
}

QRectF ComVantorel_FerloBadgeButton::badgeRect() const
{
    const auto layout = cell_.layoutForFrame(QRectF(rect()));
    return layout ? layout->badge : QRectF();
}

void ComVantorel_FerloBadgeButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    ferloPaintToolButtonBevel(*this, painter, option);
    if (cell_.shouldDrawBadge() && !cell_.badgeImage().isNull()) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(badgeRect().topLeft(), cell_.badgeImage());
        painter.restore();
    }
    ferloPaintToolButtonLabel(*this, painter, option, labelRect());
}
