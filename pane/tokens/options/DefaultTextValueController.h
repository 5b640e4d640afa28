#pragma once

#include "pane/tokens/options/TokenOptionEditor.h"

#include <QPointer>

#include <QLineEdit>

// Sets the text a token renders when its value renders empty. An empty
// field stores no default at all, not an empty one.
class ComVantorel_FerloDefaultTextValueController : public ComVantorel_FerloTokenOptionEditor {
    Q_OBJECT

public:
    using ComVantorel_FerloTokenOptionEditor::ComVantorel_FerloTokenOptionEditor;

    const QString& defaultValue() const { return defaultValue_; }
    QLineEdit* defaultValueField() const { return defaultValueField_; }

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    void takeValueFromToken(const ComVantorel_FerloFormatToken& token) override;
    void commitTypedText() override;
    void applyValueToToken(ComVantorel_FerloFormatToken& token) const override;

private:
    QString defaultValue_;
    QPointer<QLineEdit> defaultValueField_;
};
