#pragma once

#include <QHash>
#include <QSize>
#include <QString>

class QComboBox;

namespace platform::ui {

// The sizes a pop-up adjusted to its contents asks for, measured once for
// each list of titles in each font. The rows of a long editor show the same
// pop-up again and again, and measuring every title of every one of them is
// most of what laying them out costs. One cache serves one window's
// pop-ups (SharedWidthComboBox); it never empties, for a window offers few
// distinct lists.
class PopUpSizeCache {
public:
    struct Sizes {
        QSize hint;
        QSize minimum;
    };

    // What a QComboBox adjusted to its contents, with `popUp`'s font and
    // item titles (icons left out), answers for sizeHint() and
    // minimumSizeHint().
    Sizes sizes(const QComboBox& popUp);
    // How many lists were measured (tests).
    qsizetype measuredCount() const { return sizes_.size(); }

private:
    QHash<QString, Sizes> sizes_;
};

} // namespace platform::ui
