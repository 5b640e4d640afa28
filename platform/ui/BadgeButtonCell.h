#pragma once

#include <QPixmap>
#include <QRectF>
#include <QSizeF>

#include <optional>

// A button's badge: a small image pinned to one of nine places of the
// button, with the button's own contents (its interior) moved out of the
// way. The geometry is a pure function (layoutForFrame); the cell holds one
// button's badge settings, and copies of a cell copy all of them.
//
// The interior gives up the badge's size less 3 points on the badge's side
// (it may overlap the contents' padding by that much); a centred badge takes
// no room. The room is taken whether or not the badge is drawn, so that
// switching the badge on and off does not move the title.
class ComVantorel_FerloBadgeButtonCell {
public:
    // The platform's image alignments, by value.
    enum Alignment : unsigned {
        AlignCenter = 0,
        AlignTop = 1,
        AlignTopLeft = 2,
        AlignTopRight = 3,
        AlignLeft = 4,
        AlignBottom = 5,
        AlignBottomLeft = 6,
        AlignBottomRight = 7,
        AlignRight = 8,
    };
    // How much of the badge's size may overlap the interior.
    static constexpr qreal interiorOverlap = 3.0;

    struct Layout {
        QRectF badge;    // where the badge image is drawn
        QRectF interior; // where the button's contents are drawn
    };

    // The layout inside `frame` for a badge of `badgeSize` at `position`
    // (an unknown position centres the badge). `flipped`: y grows downwards,
    // as in every Qt widget; the other form is that of y growing upwards.
    static Layout layoutForFrame(const QRectF& frame, const QSizeF& badgeSize, unsigned position, bool flipped = true);

    QPixmap badgeImage() const { return badgeImage_; }
    void setBadgeImage(const QPixmap& image) { badgeImage_ = image; }
    bool shouldDrawBadge() const { return drawBadge_; }
    void setShouldDrawBadge(bool on) { drawBadge_ = on; }
    unsigned badgeImagePosition() const { return badgePosition_; }
    void setBadgeImagePosition(unsigned position) { badgePosition_ = position; }

    // This cell's layout in a widget's frame; none without a badge image
    // (the button then draws as a plain button).
    std::optional<Layout> layoutForFrame(const QRectF& frame) const;

private:
    QPixmap badgeImage_;
    bool drawBadge_ = false;
    unsigned badgePosition_ = AlignCenter;
};
