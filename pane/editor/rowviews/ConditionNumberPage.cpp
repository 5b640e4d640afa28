/*
 * Edits a number as free text. fill() writes the stored number into the field, and each change of
 * the text runs read(), which parses it, stores the result and announces it.
 */
#include "pane/editor/rowviews/ConditionNumberPage.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

// Room for a number of this many digits.
constexpr int numberDigits = 14;
constexpr double wholeTolerance = 1e-9;

QString numberText(const platform::Value& number)
{
    if (number.isInteger())
        return QString::number(number.toInteger());
    // The shortest text that reads back as the same number, with the locale's decimal sign: 1.5
    // shows as "1,5" in German.
    if (number.isReal())
        return QLocale().toString(number.toReal(), 'g', QLocale::FloatingPointShortest);
    return QString();
}

} // namespace

ComVantorel_FerloConditionNumberPage::ComVantorel_FerloConditionNumberPage(State& state, QWidget* parent)
    : ComVantorel_FerloConditionValuePage(name, state, parent), field_(new QLineEdit())
{
    field_->setMaximumWidth(field_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * numberDigits);
    layOut({field_}, false);
    connect(field_, &QLineEdit::textChanged, this, &ComVantorel_FerloConditionNumberPage::read);
}

platform::Value ComVantorel_FerloConditionNumberPage::numberValue(double number)
{
    // 3.0000000001 is stored as the integer 3, while 2.5 stays real. The bound lies just below
    // 2^53, up to which a double holds every integer exactly.
    if (std::abs(number - std::round(number)) < wholeTolerance && std::abs(number) < 9e15)
        return platform::Value(qint64(std::llround(number)));
    return platform::Value(number);
}

void ComVantorel_FerloConditionNumberPage::fill()
{
    field_->setText(numberText(state_.number));
}

void ComVantorel_FerloConditionNumberPage::read()
{
    const QString text = field_->text().trimmed();
    bool ok = false;
    double number = QLocale().toDouble(text, &ok);
    // The second try accepts a decimal point where the locale uses a comma.
    if (!ok)
        number = QLocale::c().toDouble(text, &ok);
    // Empty, unreadable or infinite input stores an empty value rather than keeping the previous
    // number.
    state_.number = ok && std::isfinite(number) ? numberValue(number) : platform::Value();
    announce();
}

QString ComVantorel_FerloConditionNumberPage::valueText() const
{
    return field_->text();
}

void ComVantorel_FerloConditionNumberPage::nameControls(const QString& rowTitle)
{
    field_->setAccessibleName(controlName(tr("Value"), rowTitle));
}
