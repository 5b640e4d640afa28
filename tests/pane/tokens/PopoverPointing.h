#pragma once

// Where an editor of one token opens, checked as drawn: its tail ends on the
// token's chip in the field it was opened from (on the field's edge when
// the field does not show the token), and its body leaves that field
// uncovered, so the pattern being edited stays in sight.

#include "platform/core/Object.h"
#include "platform/ui/Popover.h"
#include "platform/ui/PopoverPlacement.h"
#include "platform/ui/TokenField.h"

#include <QRect>
#include <QString>

#include <gtest/gtest.h>

namespace tokenstest {

inline QString describeRect(const QRect& rect)
{
    return QStringLiteral("(%1,%2 %3x%4)").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The popover's body, without its tail, in its window's coordinates.
inline QRect popoverBody(const platform::ui::Popover& popover)
{
    const int tail = platform::ui::PopoverPlacement::tailLength;
    const QRect frame = popover.geometry();
    switch (popover.side()) {
    case platform::ui::PopoverSide::Below: return frame.adjusted(0, tail, 0, 0);
    case platform::ui::PopoverSide::Above: return frame.adjusted(0, 0, 0, -tail);
    case platform::ui::PopoverSide::Right: return frame.adjusted(tail, 0, 0, 0);
    case platform::ui::PopoverSide::Left: return frame.adjusted(0, 0, -tail, 0);
    }
    return frame;
}

inline void expectPointsAtTokenInSight(const platform::ui::Popover& popover, const platform::ui::TokenField& field,
                                       const platform::ObjectPtr& token, const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(popover.isOpen());
    QWidget* window = popover.parentWidget();
    const QRect chip = field.rectForToken(token);
    ASSERT_FALSE(chip.isEmpty()) << "the field does not show the token";
    const QRect chipInWindow(field.mapTo(window, chip.topLeft()), chip.size());
    const QPoint tip = popover.mapTo(window, popover.tailTip());
    // The tip touches the chip's edge: a pixel outside it counts as on it.
    EXPECT_TRUE(chipInWindow.adjusted(-1, -1, 1, 1).contains(tip))
        << "tail tip " << tip.x() << "," << tip.y() << " chip " << describeRect(chipInWindow).toStdString();
    const QRect fieldInWindow(field.mapTo(window, QPoint(0, 0)), field.size());
    EXPECT_FALSE(popoverBody(popover).intersects(fieldInWindow))
        << "body " << describeRect(popoverBody(popover)).toStdString() << " covers the field "
        << describeRect(fieldInWindow).toStdString();
}

// For a token the field does not show: the popover opens beside the whole
// field, its tail on the field's edge and its body clear of the field.
inline void expectBesideFieldInSight(const platform::ui::Popover& popover, const platform::ui::TokenField& field,
                                     const char* what)
{
    SCOPED_TRACE(what);
    ASSERT_TRUE(popover.isOpen());
    const platform::ui::PopoverSide side = popover.side();
    EXPECT_TRUE(side == platform::ui::PopoverSide::Right || side == platform::ui::PopoverSide::Left)
        << "opens on side " << int(side) << ", not beside the field";
    QWidget* window = popover.parentWidget();
    const QRect fieldInWindow(field.mapTo(window, QPoint(0, 0)), field.size());
    const QPoint tip = popover.mapTo(window, popover.tailTip());
    EXPECT_TRUE(fieldInWindow.adjusted(-1, -1, 1, 1).contains(tip))
        << "tail tip " << tip.x() << "," << tip.y() << " field " << describeRect(fieldInWindow).toStdString();
    EXPECT_FALSE(popoverBody(popover).intersects(fieldInWindow))
        << "body " << describeRect(popoverBody(popover)).toStdString() << " covers the field "
        << describeRect(fieldInWindow).toStdString();
}

} // namespace tokenstest
