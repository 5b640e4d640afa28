#pragma once

#include "pane/tokens/options/TokenOptionEditor.h"

#include <QPointer>

#include "pane/common/fields/UnitField.h"

#include <QLabel>

// Sets a token's minimum number of integer digits, 0 to 38; 0 is no
// minimum and reads "No change". The digit count is an amount with the
// unit "digits"; an example number below shows the padding.
class ComVantorel_FerloNumberFormatEditorController : public ComVantorel_FerloTokenOptionEditor {
    Q_OBJECT

public:
    static constexpr quint64 maximumDigits = 38;
    // The number the example shows padded.
    static constexpr qint64 exampleNumber = 7;

    using ComVantorel_FerloTokenOptionEditor::ComVantorel_FerloTokenOptionEditor;

    quint64 integerDigits() const { return integerDigits_; }
    // Clamps `digits` to 0 to 38, keeps it and shows it.
    void updateIntegerDigits(qint64 digits);
    ComVantorel_FerloUnitField* digitField() const { return digitField_; }
    QString exampleText() const;

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    void takeValueFromToken(const ComVantorel_FerloFormatToken& token) override;
    void commitTypedText() override;
    void applyValueToToken(ComVantorel_FerloFormatToken& token) const override;

private:
    quint64 integerDigits_ = 0;
    QPointer<ComVantorel_FerloUnitField> digitField_;
    QPointer<QLabel> exampleField_;
};
