/*
 * Swaps the button's icon as the pointer enters, leaves, presses and releases. Each handler sets
 * the icon first and then passes the event to the base class, so normal click handling still
 * works.
 */
#include "helper/tabbar/PSMRolloverButton.h"

#include <QMouseEvent>

PSMRolloverButton::PSMRolloverButton(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setIconSize(QSize(16, 16));
    setFixedSize(16, 16);
    setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; }"));
}

void PSMRolloverButton::setUsualImage(const QIcon& image)
{
    usualImage_ = image;
    setIcon(image);
}

void PSMRolloverButton::enterEvent(QEnterEvent* event)
{
    // Without a rollover image the current icon simply stays.
    if (!rolloverImage_.isNull())
        setIcon(rolloverImage_);
    if (parentWidget())
        parentWidget()->update();
    QToolButton::enterEvent(event);
}

void PSMRolloverButton::leaveEvent(QEvent* event)
{
    setIcon(usualImage_);
    if (parentWidget())
        parentWidget()->update();
    QToolButton::leaveEvent(event);
}

void PSMRolloverButton::mousePressEvent(QMouseEvent* event)
{
    if (!pressedImage_.isNull())
        setIcon(pressedImage_);
    if (parentWidget())
        parentWidget()->update();
    QToolButton::mousePressEvent(event);
}

void PSMRolloverButton::mouseReleaseEvent(QMouseEvent* event)
{
    // The icon is settled before the base call, because that call emits clicked() and its handlers
    // may run code of their own.
    setIcon(underMouse() && !rolloverImage_.isNull() ? rolloverImage_ : usualImage_);
    QToolButton::mouseReleaseEvent(event);
}
