#pragma once

#include "platform/ui/TokenFieldDelegate.h"

#include <QObject>
#include <QTextObjectInterface>

class QPalette;

namespace platform::ui {

class TokenField;

// Draws the tokens of a TokenField: each token is one object character
// (U+FFFC) of the field's document whose format names the token, laid out
// as a chip with the token's display string. Colours come from the field's
// palette only, so chips follow light, dark and high-contrast themes.
class TokenChip : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    // The document object type of token characters.
    static constexpr int objectType = QTextFormat::UserObject + 1;

    explicit TokenChip(const TokenField& field);

    QSizeF intrinsicSize(QTextDocument* document, int positionInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int positionInDocument,
                    const QTextFormat& format) override;

    // The size of a chip showing `text` in `font`.
    static QSizeF chipSize(const QFont& font, const QString& text, TokenStyle style);
    // Draws one chip in `rect`; `selected` chips take the highlight colours.
    static void paint(QPainter& painter, const QRectF& rect, const QString& text, TokenStyle style,
                      const QPalette& palette, bool selected);

private:
    // Whether the line holding the object at `position` has text beside its chips.
    static bool lineHasText(QTextDocument* document, int position);

    const TokenField& field_;
};

} // namespace platform::ui
