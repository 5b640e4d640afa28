#pragma once

#include "pane/tokens/options/TokenOptionEditor.h"

#include <QPointer>

#include <QComboBox>
#include "platform/ui/Int64SpinBox.h"

// Picks the N-th one from the start or from the end, stored as one signed
// number: 0, 1, 2 ... are the 1st, 2nd, 3rd from the start; -1, -2 ... the
// 1st, 2nd from the end. It is the list item picker of a list-valued token
// (runForToken edits the token's list selection; a token that shows the
// whole list starts at the first item) and, embedded (embeddedView), the
// match occurrence picker of a content pattern.
//
// The up and down arrows in the number field step the stored value, so
// they pass from the 1st from the end to the 1st from the start; typed text
// is taken first. The stepper's arrows step the shown number. One picker
// serves one of the two places: the view is the popover's or the holder's.
class ComVantorel_FerloOccurrencePicker : public ComVantorel_FerloTokenOptionEditor {
    Q_OBJECT

public:
    enum ReferencePoint { FromStart = 1, FromEnd = -1 };

    using ComVantorel_FerloTokenOptionEditor::ComVantorel_FerloTokenOptionEditor;
    // Takes along an embedded view that nobody holds.
    ~ComVantorel_FerloOccurrencePicker() override;

    qint64 occurrenceValue() const { return occurrenceValue_; }
    void setOccurrenceValue(qint64 value);
    // Takes N (below 1 counts as 1) counted from the selected reference point.
    void updateNumber(qint64 number);
    // The N the field shows for a stored value. The two ends of the stored
    // range stand for one past the largest N; they show as the largest and
    // are kept as stored until the user changes the field.
    static qint64 shownNumber(qint64 value);
    // The number field's text, confirmed or not, and the reference point.
    void commitTypedText() override;
    // The picker's view for another editor to hold (made on first use).
    QWidget* embeddedView();
    platform::ui::Int64SpinBox* numberField() const { return numberField_; }
    QComboBox* referencePointButtons() const { return referencePointButtons_; }

signals:
    void occurrenceValueChanged(qint64 value);

protected:
    QWidget* makeView() override;
    QWidget* initialFirstResponder() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void takeValueFromToken(const ComVantorel_FerloFormatToken& token) override;
    void applyValueToToken(ComVantorel_FerloFormatToken& token) const override;

private:
    void updateUI();
    bool selectsFromEnd() const;

    qint64 occurrenceValue_ = 0;
    bool startedOnWholeList_ = false;
    QPointer<QWidget> embedded_;
    QPointer<platform::ui::Int64SpinBox> numberField_;
    QPointer<QComboBox> referencePointButtons_;
};
