#pragma once

#include "platform/ui/ButtonCell.h"

#include <QRectF>

// The geometry of the pane's pop-up buttons by bezel style (the platform's
// numbers, ComVantorel_FerloButtonCell::BezelStyle): where the bezel, the
// image and the title go, each given the style's own rectangle. Pure
// functions; ComVantorel_FerloPopUpButton draws through them.
class ComVantorel_FerloPopUpButtonCell {
public:
    ComVantorel_FerloPopUpButtonCell() = delete;

    // The small-square bezel reaches a point past the top and the bottom,
    // so that stacked pop-ups share their edges.
    static QRectF bezelFrame(const QRectF& frame, int bezelStyle);
    static QRectF imageRectForBounds(const QRectF& standardImageRect, int bezelStyle, bool hasImage);
    static QRectF titleRectForBounds(const QRectF& standardTitleRect, int bezelStyle, bool hasImage);
};
