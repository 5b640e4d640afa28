#pragma once

#include <QRectF>
#include <QSizeF>

// The drawing geometry of the pane's buttons: where a button's contents go
// inside its bounds, by bezel style and image position, so that images and
// titles line up in the pane's layouts. The geometry is a pure function of
// its inputs (static members); a cell object carries the settings of one
// button and applies them (ComVantorel_FerloButton draws through it).
//
// Bezel styles and image positions keep their platform numbers, so stored
// layouts and callers can name them by value.
class ComVantorel_FerloButtonCell {
public:
    enum BezelStyle : int {
        RoundedBezel = 1,
        ShadowlessSquareBezel = 6,
        SmallSquareBezel = 10,
        RoundRectBezel = 12,
    };
    enum ImagePosition : int {
        NoImage = 0,
        ImageOnly = 1,
        ImageLeft = 2,
        ImageRight = 3,
        ImageBelow = 4,
        ImageAbove = 5,
        ImageOverlaps = 6,
    };

    // ---- Geometry ------------------------------------------------------------

    // Where the contents are drawn. `standardRect` is the style's own contents
    // rectangle inside `bounds`; `scaleFactor` the device pixel ratio (above 1
    // the origin may move by `retinaNudge`).
    static QRectF drawingRectForBounds(const QRectF& bounds, const QRectF& standardRect, int bezelStyle,
                                       int imagePosition, qreal scaleFactor, const QSizeF& retinaNudge);
    // The frame an image is drawn in: an unbordered button's image sits a
    // point higher and a point taller.
    static QRectF imageFrame(const QRectF& frame, bool bordered);

    // ---- Settings of one button ----------------------------------------------

    int bezelStyle() const { return bezelStyle_; }
    void setBezelStyle(int style) { bezelStyle_ = style; }
    int imagePosition() const { return imagePosition_; }
    void setImagePosition(int position) { imagePosition_ = position; }
    // Added to the contents' origin on screens with a device pixel ratio above 1.
    QSizeF retinaImageNudge() const { return retinaImageNudge_; }
    void setRetinaImageNudge(const QSizeF& nudge) { retinaImageNudge_ = nudge; }

    QRectF drawingRectForBounds(const QRectF& bounds, const QRectF& standardRect, qreal scaleFactor) const
    {
        return drawingRectForBounds(bounds, standardRect, bezelStyle_, imagePosition_, scaleFactor, retinaImageNudge_);
    }

private:
    int bezelStyle_ = RoundedBezel;
    int imagePosition_ = NoImage;
    QSizeF retinaImageNudge_;
};
