#include "platform/ui/Button.h"

#include "platform/ui/ToolButtonPainting.h"

#include <QFocusEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

ComVantorel_FerloButton::ComVantorel_FerloButton(QWidget* parent) : QToolButton(parent) {}

QRectF ComVantorel_FerloButton::labelRect() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    const QRectF drawing =
        cell_.drawingRectForBounds(QRectF(rect()), QRectF(ferloToolButtonLabelRect(*this, option)), devicePixelRatioF());
    const bool imageAlone = !icon().isNull() && (toolButtonStyle() == Qt::ToolButtonIconOnly || text().isEmpty());
    return imageAlone ? ComVantorel_FerloButtonCell::imageFrame(drawing, !autoRaise()) : drawing;
}

void ComVantorel_FerloButton::focusInEvent(QFocusEvent* event)
{
    QToolButton::focusInEvent(event);
    const Qt::FocusReason reason = event->reason();
    const bool byKeyboardOrProgram = reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason &&
                                     reason != Qt::PopupFocusReason;
    if (sendActionOnBecomingFirstResponder_ && byKeyboardOrProgram && isEnabled())
        emit clicked(isChecked());
}

void ComVantorel_FerloButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    ferloPaintToolButtonBevel(*this, painter, option);
    ferloPaintToolButtonLabel(*this, painter, option, labelRect());
}
