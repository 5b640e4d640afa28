#include "platform/ui/TokenChip.h"

#include "platform/ui/TokenField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace platform::ui {

namespace {

constexpr qreal paddingX = 5.0;
constexpr qreal paddingY = 1.0;
constexpr qreal gap = 1.0; // between neighbouring chips
constexpr qreal radius = 4.0;
constexpr float tintAlpha = 0.2f;

} // namespace

TokenChip::TokenChip(const TokenField& field) : QObject(nullptr), field_(field) {}

QSizeF TokenChip::intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format)
{
    (void)document;
    (void)positionInDocument;
    const ObjectPtr token = field_.tokenOfFormat(format);
    const TokenFieldDelegate& delegate = field_.effectiveDelegate();
    return chipSize(format.toCharFormat().font(), delegate.displayString(token), delegate.style(token));
}

void TokenChip::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                           const QTextFormat& format)
{
    (void)document;
    const ObjectPtr token = field_.tokenOfFormat(format);
    const TokenFieldDelegate& delegate = field_.effectiveDelegate();
    const QTextCursor cursor = field_.textCursor();
    const bool selected = cursor.hasSelection() && cursor.selectionStart() <= positionInDocument
                          && positionInDocument < cursor.selectionEnd();
    const QFont font = format.toCharFormat().font();
    // Objects stand on the baseline; lowered by the descent, the chip's text
    // shares its baseline with the text around it. A line of chips alone has
    // no text to share it with, nor a descent to be lowered into: there the
    // chip stays where the layout put it, or its bottom would be cut off.
    const qreal drop = lineHasText(document, positionInDocument) ? QFontMetricsF(font).descent() + paddingY : 0.0;
    const QRectF onBaseline = rect.translated(0, drop);
    painter->save();
    QFont drawn = font;
    drawn.setUnderline(delegate.isUnderlined(token));
    painter->setFont(drawn);
    paint(*painter, onBaseline, delegate.displayString(token), delegate.style(token), field_.palette(), selected);
    painter->restore();
}

bool TokenChip::lineHasText(QTextDocument* document, int position)
{
    const QTextBlock block = document ? document->findBlock(position) : QTextBlock();
    const QTextLayout* layout = block.isValid() ? block.layout() : nullptr;
    if (!layout)
        return true;
    const QTextLine line = layout->lineForTextPosition(position - block.position());
    if (!line.isValid())
        return true;
    const QString text = block.text().mid(line.textStart(), line.textLength());
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c != QChar::ObjectReplacementCharacter; });
}

QSizeF TokenChip::chipSize(const QFont& font, const QString& text, TokenStyle style)
{
    const QFontMetricsF metrics(font);
    const qreal padding = style == TokenStyle::PlainText ? 0.0 : paddingX;
    return {metrics.horizontalAdvance(text) + 2 * padding + 2 * gap, metrics.height() + 2 * paddingY};
}

void TokenChip::paint(QPainter& painter, const QRectF& rect, const QString& text, TokenStyle style,
                      const QPalette& palette, bool selected)
{
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF chip = rect.adjusted(gap, 0.5, -gap, -0.5);
    if (style != TokenStyle::PlainText) {
        // Unselected chips are the accent at an alpha over the field, so they follow any theme.
        QColor fill = palette.color(QPalette::Highlight);
        if (!selected)
            fill.setAlphaF(tintAlpha);
        painter.setPen(QPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 1.0));
        painter.setBrush(fill);
        const qreal corner = style == TokenStyle::Rounded ? radius : 0.0;
        painter.drawRoundedRect(chip, corner, corner);
    }
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(chip, Qt::AlignCenter, text);
}

} // namespace platform::ui
