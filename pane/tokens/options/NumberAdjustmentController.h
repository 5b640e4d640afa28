/*
 * Pairs a stored offset with the spin box that edits it. Loading sets both, and the token is
 * written from the stored offset, not from the field.
 */
#pragma once

#include "pane/tokens/options/TokenOptionEditor.h"

#include <QPointer>

#include "platform/ui/Int64SpinBox.h"

// Sets the signed offset added to a number token's number; 0 stores no
// adjustment.
class ComVantorel_FerloNumberAdjustmentController : public ComVantorel_FerloTokenOptionEditor {
    Q_OBJECT

public:
    using ComVantorel_FerloTokenOptionEditor::ComVantorel_FerloTokenOptionEditor;

    qint64 adjustment() const { return adjustment_; }
    platform::ui::Int64SpinBox* numberField() const { return numberField_; }

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    void takeValueFromToken(const ComVantorel_FerloFormatToken& token) override;
    void commitTypedText() override;
    void applyValueToToken(ComVantorel_FerloFormatToken& token) const override;

private:
    qint64 adjustment_ = 0;
    // Becomes null when the field is deleted with its view, while adjustment_ keeps its value.
    QPointer<platform::ui::Int64SpinBox> numberField_;
};
