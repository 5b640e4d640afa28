#pragma once

#include <QAbstractSpinBox>

#include <limits>

namespace platform::ui {

// A spin box over the whole signed 64-bit range, for numbers stored as 64
// bits: QSpinBox holds an int, so a stored value beyond it would come back
// cut when the field is merely shown and read again. Steps saturate at the
// range's ends instead of wrapping. Typed text counts as soon as it is a
// number in range (as QSpinBox with keyboard tracking); other text is
// refused, and leaving the field shows the value again.
class Int64SpinBox : public QAbstractSpinBox {
    Q_OBJECT

public:
    explicit Int64SpinBox(QWidget* parent = nullptr);

    qint64 value() const { return value_; }
    // Clamped into the range; valueChanged only when it changed.
    void setValue(qint64 value);
    void setRange(qint64 minimum, qint64 maximum);
    qint64 minimum() const { return minimum_; }
    qint64 maximum() const { return maximum_; }

    // Takes the typed text as QSpinBox's interpretText does with
    // CorrectToNearestValue: a number outside the range becomes its nearest
    // end, anything else that is no number shows the value again. (It hides
    // the base class's, which knows no value of ours.)
    void interpretText();

    // `value` plus `steps`, held inside [minimum, maximum] without overflow.
    static qint64 steppedValue(qint64 value, qint64 steps, qint64 minimum, qint64 maximum);

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;

signals:
    void valueChanged(qint64 value);

protected:
    StepEnabled stepEnabled() const override;

private:
    void takeTypedText(const QString& text);
    void showValue();
    bool parse(const QString& text, qint64* value) const;

    qint64 value_ = 0;
    qint64 minimum_ = std::numeric_limits<qint64>::min();
    qint64 maximum_ = std::numeric_limits<qint64>::max();
    bool showing_ = false;
};

} // namespace platform::ui
