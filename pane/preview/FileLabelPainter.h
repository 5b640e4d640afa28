#pragma once

#include <QPalette>
#include <QRect>
#include <QStringList>

class QFontMetrics;
class QPainter;

// Draws what a file is marked with: its colour label as a dot in the
// label's colour, ringed in the text colour, and its tags as chips after
// it (platform::ui::TagChipsPainter). The file info panel and the folder
// preview's file column both draw a file's marks this way.
class ComVantorel_FerloFileLabelPainter {
public:
    static constexpr int dotSize = 12;
    static constexpr int gap = 4;

    // The width the marks take side by side; 0 without a label or tags.
    static int width(int labelIndex, const QStringList& tags, const QFontMetrics& metrics);
    // A dot for `labelIndex` (nothing for 0) centred in `room`'s height at its left edge.
    static void paintDot(QPainter& painter, const QRect& room, int labelIndex, const QPalette& palette);
    // The dot, then the chips in what is left of `room`.
    static void paint(QPainter& painter, const QRect& room, int labelIndex, const QStringList& tags,
                      const QPalette& palette);
};
