#pragma once

#include <QColor>
#include <QString>

namespace platform::ui {

// The eight file label colours by index: 0 is no label, then red, orange,
// yellow, green, blue, purple and grey. The colours are fixed, the same on
// every theme, so a label reads the same everywhere.
class LabelColourTable {
public:
    static constexpr int count = 8;

    // An invalid colour for 0 and for indexes out of range.
    static QColor colour(int index);
    // The translated name: "No label", "Red", ...
    static QString name(int index);
};

} // namespace platform::ui
