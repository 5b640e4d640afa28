/*
 * Shows a line of text followed by tag chips in a framed, focusable box. The setters go through
 * changed(), which refreshes what depends on the content; painting works out the layout anew from
 * the current width. When room is short the text is elided first, down to a small minimum, and
 * only then do the chips lose space.
 */
#include "platform/ui/ValueDisplay.h"

#include "platform/ui/TagChipsPainter.h"

#include <QPainter>

namespace platform::ui {

namespace {

constexpr int margin = 5;
constexpr int gap = 6;
// The least of the text kept when tags need the room: a few letters.
constexpr int leastTextCharacters = 4;

} // namespace

ValueDisplay::ValueDisplay(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ValueDisplay::setText(const QString& text)
{
    text_ = text;
    changed();
}

void ValueDisplay::setTags(const QStringList& tags)
{
    tags_ = tags;
    changed();
}

QString ValueDisplay::wholeText() const
{
    QStringList parts;
    if (!text_.isEmpty())
        parts.append(text_);
    if (!tags_.isEmpty())
        parts.append(tags_.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral(" "));
}

// The tool tip and the accessible description carry the whole content, since the painted text may
// be elided. The size hint depends on text and tags, so the layout is told as well as the
// painting.
void ValueDisplay::changed()
{
    setToolTip(wholeText());
    setAccessibleDescription(wholeText());
    updateGeometry();
    update();
}

QRect ValueDisplay::textRoom() const
{
    const QRect inner = rect().adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics = fontMetrics();
    const int textWidth = metrics.horizontalAdvance(text_);
    if (tags_.isEmpty())
        return inner;
    const int chips = TagChipsPainter::width(tags_, metrics) + (text_.isEmpty() ? 0 : gap);
    // A text shorter than the minimum reserves only its own width, and an empty one nothing.
    const int least = qMin(textWidth, metrics.averageCharWidth() * leastTextCharacters);
    // With 100 inside the margins and chips of 60 plus the gap of 6, the text gets 34. With 80
    // inside, 14 would be left, so a long text at 7 per character keeps its minimum of 28.
    const int width = qMax(least, inner.width() - chips);
    return QRect(inner.left(), inner.top(), width, inner.height());
}

QString ValueDisplay::shownText() const
{
    return fontMetrics().elidedText(text_, Qt::ElideRight, textRoom().width());
}

QSize ValueDisplay::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    int width = metrics.horizontalAdvance(text_) + 2 * margin;
    if (!tags_.isEmpty())
        width += TagChipsPainter::width(tags_, metrics) + (text_.isEmpty() ? 0 : gap);
    const int height = TagChipsPainter::chipSize(QStringLiteral("X"), metrics).height() + 6;
    return QSize(width, height);
}

QSize ValueDisplay::minimumSizeHint() const
{
    // Tags do not count here, so a layout may shrink the field below what the chips need.
    return QSize(fontMetrics().averageCharWidth() * leastTextCharacters + 2 * margin, sizeHint().height());
}

void ValueDisplay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool focused = hasFocus();
    painter.setPen(QPen(palette().color(focused ? QPalette::Highlight : QPalette::Mid), focused ? 2.0 : 1.0));
    painter.setBrush(palette().color(QPalette::Base));
    // Drawn 1 pixel inside the edge, so that the focus pen, 2 wide and centred on the outline, is
    // not clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    const QRect room = textRoom();
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shownText());
    if (tags_.isEmpty())
        return;
    // The chips follow the text as drawn, not the end of its room, so a short text leaves no hole
    // before them.
    const int textWidth = qMin(room.width(), fontMetrics().horizontalAdvance(shownText()));
    const int chipsLeft = room.left() + textWidth + (text_.isEmpty() ? 0 : gap);
    const QRect chips(chipsLeft, 0, width() - margin - chipsLeft, height());
    TagChipsPainter::paint(painter, chips, tags_, palette());
}

} // namespace platform::ui
