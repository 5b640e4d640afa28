/*
 * Draws a double chevron in place of the usual tool button look and tracks whether its menu is
 * down. A press sets down_, and the menu's aboutToHide clears it.
 */
#include "helper/tabbar/PSMOverflowPopUpButton.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

PSMOverflowPopUpButton::PSMOverflowPopUpButton(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(tr("More tabs"));
    setToolTip(tr("More tabs"));
}

void PSMOverflowPopUpButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = down_ ? QColor(30, 30, 30) : QColor(90, 90, 90);
    painter.setPen(QPen(ink, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF centre = QRectF(rect()).center();
    // The two offsets put the chevrons side by side: from 3 left of the centre to the centre, and
    // from 1 to 4 right of it.
    for (const double offset : {-3.0, 1.0}) {
        QPainterPath chevron;
        chevron.moveTo(centre + QPointF(offset, -4));
        chevron.lineTo(centre + QPointF(offset + 3, 0));
        chevron.lineTo(centre + QPointF(offset, 4));
        painter.drawPath(chevron);
    }
    // The base paintEvent() is not called, so keyboard focus has to be drawn here.
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.drawRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    }
}

void PSMOverflowPopUpButton::mousePressEvent(QMouseEvent* event)
{
    down_ = true;
    update();
    if (QMenu* pulldown = menu()) {
        // Connected before the base call, which opens the menu and returns only after it closes.
        // The handler disconnects itself so that repeated presses do not pile up connections.
        connect(pulldown, &QMenu::aboutToHide, this, [this, pulldown] {
            down_ = false;
            update();
            disconnect(pulldown, &QMenu::aboutToHide, this, nullptr);
        });
    }
    QToolButton::mousePressEvent(event);
}
