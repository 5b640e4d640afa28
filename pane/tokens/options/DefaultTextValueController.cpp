/*
 * Edits a token's default text in a single line edit. No signal copies typing into defaultValue_,
 * so commitTypedText has to run before applyValueToToken for an edit to reach the token.
 */
#include "pane/tokens/options/DefaultTextValueController.h"

#include <QFormLayout>
#include <QLineEdit>

QWidget* ComVantorel_FerloDefaultTextValueController::makeView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("DefaultTextValueEditor"));
    defaultValueField_ = new QLineEdit(view);
    defaultValueField_->setAccessibleName(tr("Default text"));
    defaultValueField_->setPlaceholderText(tr("Used when the value is empty"));
    defaultValueField_->setMinimumWidth(200);
    auto* layout = new QFormLayout(view);
    layout->addRow(tr("Default text:"), defaultValueField_);
    return view;
}

QWidget* ComVantorel_FerloDefaultTextValueController::initialFirstResponder() const
{
    return defaultValueField_;
}

void ComVantorel_FerloDefaultTextValueController::takeValueFromToken(const ComVantorel_FerloFormatToken& token)
{
    // makeView leaves the field blank, so the stored text appears only if the view exists when
    // this runs.
    defaultValue_ = token.defaultValue().toString();
    if (defaultValueField_)
        defaultValueField_->setText(defaultValue_);
}

void ComVantorel_FerloDefaultTextValueController::commitTypedText()
{
    // Without a field, defaultValue_ keeps the text that was loaded.
    if (defaultValueField_)
        defaultValue_ = defaultValueField_->text();
}

void ComVantorel_FerloDefaultTextValueController::applyValueToToken(ComVantorel_FerloFormatToken& token) const
{
    token.setDefaultValue(defaultValue_.isEmpty() ? platform::Value() : platform::Value(defaultValue_));
}
