/*
 * Edits a qint64 in a spin box, beyond the int range of QSpinBox. value_ is the truth and the line
 * edit shows it: setValue, stepping and setRange go through one clamp and then rewrite the text.
 * Typing goes the other way, through takeTypedText, which takes a number in range at once but
 * leaves the text alone until editing finishes. showing_ keeps the two directions from feeding
 * each other.
 */
#include "platform/ui/Int64SpinBox.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>

namespace platform::ui {

namespace {

// As QSpinBox shows its numbers: the widget's locale, without group separators.
QLocale numberLocale(const QLocale& widgetLocale)
{
    QLocale locale = widgetLocale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

Int64SpinBox::Int64SpinBox(QWidget* parent) : QAbstractSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &Int64SpinBox::takeTypedText);
    connect(this, &QAbstractSpinBox::editingFinished, this, &Int64SpinBox::interpretText);
    showValue();
}

void Int64SpinBox::setValue(qint64 value)
{
    const qint64 clamped = std::clamp(value, minimum_, maximum_);
    const bool changed = clamped != value_;
    value_ = clamped;
    // Done even when the value is the same, to replace text such as "007" by its usual form, and
    // before the signal, so that receivers find text and value in step.
    showValue();
    if (changed)
        emit valueChanged(value_);
}

void Int64SpinBox::interpretText()
{
    qint64 parsed = 0;
    if (parse(lineEdit()->text(), &parsed))
        setValue(parsed);
    else
        showValue();
}

void Int64SpinBox::setRange(qint64 minimum, qint64 maximum)
{
    minimum_ = minimum;
    // A maximum below the minimum is raised to it, since std::clamp needs ordered limits. The
    // value is then set again to bring it into the new range, which signals if it had to move.
    maximum_ = std::max(minimum, maximum);
    setValue(value_);
}

qint64 Int64SpinBox::steppedValue(qint64 value, qint64 steps, qint64 minimum, qint64 maximum)
{
    qint64 result = 0;
    // The sum can leave the qint64 range before it can be clamped; an overflow then counts as
    // reaching the limit in the step's direction. Without overflow, 95 plus 10 in 0 to 100 is
    // simply clamped to 100.
    if (__builtin_add_overflow(value, steps, &result))
        result = steps > 0 ? maximum : minimum;
    return std::clamp(result, minimum, maximum);
}

void Int64SpinBox::stepBy(int steps)
{
    setValue(steppedValue(value_, steps, minimum_, maximum_));
    selectAll();
}

bool Int64SpinBox::parse(const QString& text, qint64* value) const
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    qint64 parsed = numberLocale(locale()).toLongLong(trimmed, &ok);
    // Digits the widget's locale does not read get a second try in the C locale. On failure
    // `*value` stays untouched.
    if (!ok)
        parsed = trimmed.toLongLong(&ok);
    if (ok)
        *value = parsed;
    return ok;
}

QValidator::State Int64SpinBox::validate(QString& input, int& pos) const
{
    Q_UNUSED(pos);
    const QString trimmed = input.trimmed();
    if (trimmed.isEmpty() || trimmed == QStringLiteral("-") || trimmed == QStringLiteral("+"))
        return QValidator::Intermediate;
    qint64 parsed = 0;
    if (!parse(trimmed, &parsed))
        return QValidator::Invalid;
    // A number out of range is only unfinished, not wrong: with 10 to 99, the "1" on the way to
    // "15" must be allowed. Typing that is left out of range is corrected by fixup.
    return parsed >= minimum_ && parsed <= maximum_ ? QValidator::Acceptable : QValidator::Intermediate;
}

void Int64SpinBox::fixup(QString& input) const
{
    // The nearest value, as CorrectToNearestValue does; no number: the value.
    qint64 parsed = 0;
    // With a range of 10 to 99, "5" becomes "10" and "250" becomes "99", while an empty text
    // brings back the present value.
    const qint64 corrected = parse(input, &parsed) ? std::clamp(parsed, minimum_, maximum_) : value_;
    input = numberLocale(locale()).toString(corrected);
}

QSize Int64SpinBox::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int digits = std::max(metrics.horizontalAdvance(numberLocale(locale()).toString(minimum_)),
                                metrics.horizontalAdvance(numberLocale(locale()).toString(maximum_)));
    QSize hint = QAbstractSpinBox::sizeHint();
    // Wide enough for the longer of the two limits, but for no more than twelve zeros, so that a
    // full 64-bit range does not stretch the layout. With limits 160 pixels wide and zeros of 8,
    // that is 96 + 40 = 136.
    hint.setWidth(std::max(hint.width(), std::min(digits, metrics.horizontalAdvance(QLatin1Char('0')) * 12) + 40));
    return hint;
}

QAbstractSpinBox::StepEnabled Int64SpinBox::stepEnabled() const
{
    StepEnabled enabled = StepNone;
    if (value_ < maximum_)
        enabled |= StepUpEnabled;
    if (value_ > minimum_)
        enabled |= StepDownEnabled;
    return enabled;
}

void Int64SpinBox::takeTypedText(const QString& text)
{
    if (showing_)
        return;
    qint64 parsed = 0;
    // Numbers out of range are passed over, not clamped, because the user may still be typing. The
    // text is not rewritten here, which would move the cursor.
    if (parse(text, &parsed) && parsed >= minimum_ && parsed <= maximum_ && parsed != value_) {
        value_ = parsed;
        emit valueChanged(value_);
    }
}

void Int64SpinBox::showValue()
{
    const QString text = numberLocale(locale()).toString(value_);
    // Setting equal text again would still put the cursor at the end.
    if (lineEdit()->text() == text)
        return;
    // setText emits textChanged at once, and without the flag takeTypedText would read the
    // program's own text as typing.
    showing_ = true;
    lineEdit()->setText(text);
    showing_ = false;
}

} // namespace platform::ui
