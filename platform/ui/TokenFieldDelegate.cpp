/*
 * Carries elements as plain text by default: writing flattens tokens to their display strings, so
 * reading gives back one string at most and no token.
 */
#include "platform/ui/TokenFieldDelegate.h"

#include <QMimeData>

namespace platform::ui {

void TokenFieldDelegate::writeElements(const Array& elements, QMimeData& mime) const
{
    mime.setText(displayText(elements));
}

bool TokenFieldDelegate::canReadElements(const QMimeData& mime) const
{
    return mime.hasText();
}

Array TokenFieldDelegate::readElements(const QMimeData& mime)
{
    const QString text = mime.text();
    // Empty text gives no elements, not one empty string.
    return text.isEmpty() ? Array() : Array{Value(text)};
}

QString TokenFieldDelegate::displayText(const Array& elements) const
{
    QString text;
    for (const Value& element : elements)
        text += element.isString() ? element.toString() : displayString(element.toObject());
    return text;
}

} // namespace platform::ui
