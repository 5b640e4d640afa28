/*
 * Draws a non-editable combo box in two steps, the frame and then the label, with the current text
 * shortened to the width left for it. Only the style option's copy of the text is changed, so
 * currentText() stays whole.
 */
#include "platform/ui/ElidingComboBox.h"

#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <algorithm>

namespace platform::ui {

namespace {

// The room Qt's combo label leaves between an icon and the text.
constexpr int iconSpacing = 4;

} // namespace

int ElidingComboBox::textRoom() const
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    int room = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this).width();
    // The label draws the icon inside the edit field: 100 pixels with a 16 pixel icon leave 100 -
    // 16 - 4 = 80 for text. In a very narrow box this goes below zero, hence the clamp.
    if (!option.currentIcon.isNull())
        room -= option.iconSize.width() + iconSpacing;
    return std::max(0, room);
}

QString ElidingComboBox::shownText() const
{
    return fontMetrics().elidedText(currentText(), Qt::ElideMiddle, textRoom());
}

void ElidingComboBox::paintEvent(QPaintEvent* event)
{
    if (isEditable())
        return QComboBox::paintEvent(event);
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    option.currentText = shownText();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

} // namespace platform::ui
