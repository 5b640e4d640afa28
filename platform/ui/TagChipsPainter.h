#pragma once

#include <QPalette>
#include <QRect>
#include <QSize>
#include <QStringList>

class QFontMetrics;
class QPainter;

namespace platform::ui {

// Draws tags as rounded chips in a row: a highlight tint with a highlight
// edge and the text colour, so they follow the theme (dark and high
// contrast included). A tag too long for the room left is elided; chips
// that would start past the room are left out.
class TagChipsPainter {
public:
    static constexpr int spacing = 4;
    static constexpr int padding = 7;

    static QSize chipSize(const QString& tag, const QFontMetrics& metrics);
    // The width of all chips side by side, spacing included.
    static int width(const QStringList& tags, const QFontMetrics& metrics);
    // Draws into `room` (chips centred in its height, from its left edge)
    // and answers how many tags were drawn.
    static int paint(QPainter& painter, QRect room, const QStringList& tags, const QPalette& palette);
};

} // namespace platform::ui
