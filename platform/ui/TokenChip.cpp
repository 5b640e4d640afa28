#include "platform/ui/TokenChip.h"

#include "platform/ui/TokenField.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPalette>
#include <QTextCursor>
#include <QTextDocument>

namespace platform::ui {

namespace {

constexpr qreal paddingX = 5.0;
constexpr qreal paddingY = 1.0;
constexpr qreal gap = 1.0; // between neighbouring chips
constexpr qreal radius = 4.0;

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
    painter->save();
    painter->setFont(format.toCharFormat().font());
    paint(*painter, rect, delegate.displayString(token), delegate.style(token), field_.palette(), selected);
    painter->restore();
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
        // The accent tinted into the base, so the chip stands out yet keeps the text's contrast.
        QColor fill = selected ? palette.color(QPalette::Highlight) : palette.color(QPalette::Base);
        if (!selected) {
            const QColor accent = palette.color(QPalette::Highlight);
            fill = QColor::fromRgbF(fill.redF() * 0.8f + accent.redF() * 0.2f, fill.greenF() * 0.8f + accent.greenF() * 0.2f,
                                    fill.blueF() * 0.8f + accent.blueF() * 0.2f);
        }
        painter.setPen(QPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight), 1.0));
        painter.setBrush(fill);
        const qreal corner = style == TokenStyle::Rounded ? radius : 0.0;
        painter.drawRoundedRect(chip, corner, corner);
    }
    painter.setPen(palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(chip, Qt::AlignCenter, text);
}

} // namespace platform::ui
