/*
 * Draws a tool button whose image sits where the cell class puts it, starting from the style's
 * label rectangle. paintEvent passes imageRect() to the label painting, so the place reported to
 * callers and the one used for drawing come from the same calculation.
 */
#include "platform/ui/HybridPullDownButton.h"

#include "platform/ui/HybridPullDownButtonCell.h"
#include "platform/ui/ToolButtonPainting.h"

#include <QStyleOptionToolButton>
#include <QStylePainter>

ComVantorel_FerloHybridPullDownButton::ComVantorel_FerloHybridPullDownButton(QWidget* parent) : QToolButton(parent)
{
    // The menu opens on the press itself, without the delay or separate arrow of the other modes.
    setPopupMode(QToolButton::InstantPopup);
}

QRectF ComVantorel_FerloHybridPullDownButton::imageRect() const
{
    QStyleOptionToolButton option;
    initStyleOption(&option);
    return ComVantorel_FerloHybridPullDownButtonCell::imageRectForBounds(
        QRectF(ferloToolButtonLabelRect(*this, option)));
}

void ComVantorel_FerloHybridPullDownButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    ferloPaintToolButtonBevel(*this, painter, option);
    ferloPaintToolButtonLabel(*this, painter, option, imageRect());
}
