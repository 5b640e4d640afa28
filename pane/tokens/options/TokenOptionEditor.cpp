#include "pane/tokens/options/TokenOptionEditor.h"

#include "platform/ui/Int64SpinBox.h"
#include "platform/ui/TokenField.h"


#include <limits>

void ComVantorel_FerloTokenOptionEditor::runForToken(QWidget* window, platform::ui::TokenField* sourceField,
                                                     const TokenPtr& token, TokenCloseBlock closeBlock)
{
    if (!token || !sourceField)
        return;
    // Opened again while open (another token's menu): the popover only
    // moves, so the edit of the former token is handed back first.
    finishEdit();
    token_ = token;
    field_ = sourceField;
    closeBlock_ = std::move(closeBlock);
    // The view exists once the base has made it; the value goes in afterwards.
    runForWindow(window, QVariant(), QVariant(), sourceField,
                 [this](platform::ui::Popover*, const QVariant&, const QVariant&) { finishEdit(); });
}

void ComVantorel_FerloTokenOptionEditor::finishEdit()
{
    const TokenPtr original = std::exchange(token_, nullptr);
    const TokenCloseBlock block = std::exchange(closeBlock_, nullptr);
    if (!original)
        return;
    commitTypedText();
    const TokenPtr edited = editedCopyOf(*original);
    if (block && !edited->isEqual(*original))
        block(original, edited);
}

ComVantorel_FerloTokenOptionEditor::TokenPtr
ComVantorel_FerloTokenOptionEditor::editedCopyOf(const ComVantorel_FerloFormatToken& token) const
{
    auto copy = std::dynamic_pointer_cast<ComVantorel_FerloFormatToken>(token.copy());
    applyValueToToken(*copy);
    return copy;
}

bool ComVantorel_FerloTokenOptionEditor::replaceTokenInField(platform::ui::TokenField* field,
                                                             const TokenPtr& original, const TokenPtr& edited)
{
    if (!field || !edited)
        return false;
    const qsizetype index = field->stringIndexOfToken(original);
    if (index == platform::ui::TokenField::notFound)
        return false;
    field->replaceRange(index, 1, {platform::Value(platform::ObjectPtr(edited))});
    return true;
}

void ComVantorel_FerloTokenOptionEditor::prepForWindow(QWidget* window, QWidget* sourceView)
{
    Q_UNUSED(window);
    Q_UNUSED(sourceView);
    if (token_)
        takeValueFromToken(*token_);
    pointAtToken(field_, token_);
}

platform::ui::Int64SpinBox* ComVantorel_FerloTokenOptionEditor::makeOffsetField(const QString& accessibleName, QWidget* parent)
{
    auto* field = new platform::ui::Int64SpinBox(parent);
    field->setAccessibleName(accessibleName);
    // Offsets are not clamped to a unit's range: 25 hours or 13 months are
    // kept as typed, and a stored offset keeps all of its 64 bits.
    field->setMinimumWidth(80);
    return field;
}
