#pragma once

#include <QRect>
#include <QRectF>

class QPainter;
class QStyleOptionToolButton;
class QWidget;

// Painting of the pane's tool buttons whose label (image and title) sits in
// a place of their own: the bevel and the menu indicator are drawn where the
// style puts them, the label in the given rectangle, fractions included.

// The style's own label rectangle of a tool button with this option.
QRect ferloToolButtonLabelRect(const QWidget& button, const QStyleOptionToolButton& option);

// Draws the button's bevel (and menu indicator) in `option.rect`, without label.
void ferloPaintToolButtonBevel(const QWidget& button, QPainter& painter, const QStyleOptionToolButton& option);
// Draws the button's label in `labelRect`.
void ferloPaintToolButtonLabel(const QWidget& button, QPainter& painter, const QStyleOptionToolButton& option,
                               const QRectF& labelRect);
