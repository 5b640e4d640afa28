/*
 * Lets Qt's accessibility read a token field by its elements. The factory that install() registers
 * makes the interface, which asks the field for its elements and read-only state at each query and
 * keeps no copy.
 */
#include "platform/ui/TokenFieldAccessible.h"

#include "platform/ui/TokenField.h"

#include <mutex>

namespace platform::ui {

namespace {

QAccessibleInterface* makeInterface(const QString& className, QObject* object)
{
    auto* field = qobject_cast<TokenField*>(object);
    // Qt tries the object's class name and then those of its bases, so a subclass is accepted once
    // the name reaches TokenField.
    if (!field || className != QLatin1String(TokenField::staticMetaObject.className()))
        return nullptr;
    return new TokenFieldAccessible(field);
}

} // namespace

TokenFieldAccessible::TokenFieldAccessible(TokenField* field) : QAccessibleWidget(field, QAccessible::EditableText) {}

void TokenFieldAccessible::install()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(makeInterface); });
}

TokenField* TokenFieldAccessible::field() const
{
    return static_cast<TokenField*>(widget());
}

QString TokenFieldAccessible::spokenText(const TokenField& field)
{
    const TokenFieldDelegate& delegate = field.effectiveDelegate();
    QStringList pieces;
    for (const Value& element : field.elements()) {
        const QString piece = element.isString() ? element.toString() : delegate.displayString(element.toObject());
        // Blank pieces are dropped so that no lone comma is read: "Size ", " " and a token shown
        // as "MB" give "Size, MB".
        if (!piece.trimmed().isEmpty())
            pieces.append(piece.trimmed());
    }
    return pieces.join(QStringLiteral(", "));
}

QString TokenFieldAccessible::text(QAccessible::Text t) const
{
    if (t == QAccessible::Value)
        return spokenText(*field());
    // A description set on the widget wins; the value only fills in for an empty one.
    if (t == QAccessible::Description && field()->accessibleDescription().isEmpty())
        return spokenText(*field());
    return QAccessibleWidget::text(t);
}

QAccessible::State TokenFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !field()->isReadOnly();
    state.readOnly = field()->isReadOnly();
    state.multiLine = true;
    return state;
}

} // namespace platform::ui
