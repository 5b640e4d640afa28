#pragma once

#include "pane/tokens/options/TokenOptionEditor.h"
#include "platform/core/DateComponents.h"

#include <QList>
#include <QPointer>

#include "platform/ui/Int64SpinBox.h"

// Sets the offset added to a date token's date: years, months, days,
// hours and minutes, each signed and unclamped. An offset of all zeros
// stores no adjustment.
class ComVantorel_FerloDateAdjustmentController : public ComVantorel_FerloTokenOptionEditor {
    Q_OBJECT

public:
    using Component = platform::DateComponents::Component;
    // The components offered, in the order of their fields.
    static const QList<Component>& components();

    using ComVantorel_FerloTokenOptionEditor::ComVantorel_FerloTokenOptionEditor;

    const platform::DateComponents& dateComponents() const { return dateComponents_; }
    // The field of `component` (null before the view exists).
    platform::ui::Int64SpinBox* fieldFor(Component component) const;

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    void takeValueFromToken(const ComVantorel_FerloFormatToken& token) override;
    void commitTypedText() override;
    void applyValueToToken(ComVantorel_FerloFormatToken& token) const override;

private:
    void updateUI();

    platform::DateComponents dateComponents_;
    platform::DateComponents startComponents_;
    QList<QPointer<platform::ui::Int64SpinBox>> fields_;
};
