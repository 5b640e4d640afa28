#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QWidget;

namespace ferlotest {

// Geometry as it is drawn, asserted rather than only shot: with the
// fonts, style and scale the program runs with, no two sibling controls
// overlap and every control lies inside the area it belongs to (a popover,
// a sheet).
//
// A control here is anything drawn for the user to read or operate: a
// label, a button, a field, a list, a pop-up (ferlotest::isControl) and any
// text field. Containers (plain widgets, frames) are walked into; a
// control's own parts (a combo box's line edit, a scroll area's viewport)
// are not.
class LayoutCheck {
public:
    // The visible controls inside `root`, in tree order.
    static QList<QWidget*> controls(QWidget* root);
    // `widget`'s rectangle in `root`'s coordinates.
    static QRect rectIn(const QWidget* widget, const QWidget* root);

    // Each pair of visible controls under `root` whose rectangles overlap
    // while neither holds the other, described for a failure message.
    // Controls in different containers are compared too: a squeezed layout
    // draws a row of one container over the next.
    static QStringList overlaps(QWidget* root);
    // Each visible control under `root` that does not lie wholly inside
    // `area` (in `root`'s coordinates; its whole rectangle when empty) and
    // inside every container between it and `root` (a container clips it).
    static QStringList outside(QWidget* root, QRect area = {});
    // Pairs among `rects` (named by `names`) that overlap: for things drawn
    // inside one widget, chips in their fields.
    static QStringList overlapsAmong(const QList<QRect>& rects, const QStringList& names);

    // Describes `widget` for a failure message: class, name and text.
    static QString describe(const QWidget* widget);
};

} // namespace ferlotest
