#include "model/tokens/NumberFormatter.h"

#include "platform/text/IcuText.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/numsys.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// ICU's limit on the digits of a number pattern.
constexpr quint64 maximumPadding = 999;

struct Decimal {
    bool negative = false;
    QString integerDigits;
    QString fractionDigits;
};

std::optional<Decimal> parseDecimal(const QString& text)
{
    Decimal decimal;
    qsizetype i = 0;
    if (text.startsWith(QLatin1Char('-'))) {
        decimal.negative = true;
        i = 1;
    }
    const qsizetype point = text.indexOf(QLatin1Char('.'), i);
    decimal.integerDigits = text.mid(i, point < 0 ? -1 : point - i);
    decimal.fractionDigits = point < 0 ? QString() : text.mid(point + 1);
    const auto allDigits = [](const QString& digits) {
        return std::all_of(digits.begin(), digits.end(),
                           [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    };
    if (decimal.integerDigits.isEmpty() || !allDigits(decimal.integerDigits) || !allDigits(decimal.fractionDigits)
        || (point >= 0 && decimal.fractionDigits.isEmpty()))
        return std::nullopt;
    return decimal;
}

// Digits of equal length, most significant first.
QString addDigits(const QString& a, const QString& b)
{
    QString sum(a.size() + 1, QLatin1Char('0'));
    int carry = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        const int digit = a[i].digitValue() + b[i].digitValue() + carry;
        sum[i + 1] = QChar(u'0' + digit % 10);
        carry = digit / 10;
    }
    sum[0] = QChar(u'0' + carry);
    return sum;
}

// a - b for digits of equal length with a >= b.
QString subtractDigits(const QString& a, const QString& b)
{
    QString difference(a.size(), QLatin1Char('0'));
    int borrow = 0;
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        int digit = a[i].digitValue() - b[i].digitValue() - borrow;
        borrow = digit < 0 ? 1 : 0;
        difference[i] = QChar(u'0' + digit + borrow * 10);
    }
    return difference;
}

QString decimalText(bool negative, QString digits, qsizetype fractionLength)
{
    QString integer = digits.left(digits.size() - fractionLength);
    QString fraction = digits.right(fractionLength);
    while (integer.size() > 1 && integer.startsWith(QLatin1Char('0')))
        integer.remove(0, 1);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    const bool zero = integer == QLatin1String("0") && fraction.isEmpty();
    return (negative && !zero ? QStringLiteral("-") : QString()) + integer
        + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction);
}

// Whether `digits` is a run of ASCII digits with nothing else.
bool isDigitRun(QStringView digits)
{
    return !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The digits of a whole number without its leading zeros, padded with zeros
// to `width`: what the formatter writes for it where the locale writes ASCII
// digits and nothing around them.
QString paddedDigits(QStringView digits, qsizetype width)
{
    qsizetype first = 0;
    while (first + 1 < digits.size() && digits[first] == u'0')
        ++first;
    const QStringView significant = digits.mid(first);
    QString text;
    text.reserve(std::max(width, significant.size()));
    if (width > significant.size())
        text.fill(QLatin1Char('0'), width - significant.size());
    text += significant;
    return text;
}

// Whether the locale writes a whole, non-negative number as its plain ASCII
// digits: its numbering system is the decimal digits 0-9, and ICU's own text
// for a probe number says the same (no mark, sign or separator around it).
bool writesPlainDigits(const icu::Locale& locale, const icu::number::LocalizedNumberFormatter& formatter)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::NumberingSystem> system(icu::NumberingSystem::createInstance(locale, status));
    if (U_FAILURE(status) || !system || system->isAlgorithmic() || system->getRadix() != 10
        || system->getDescription() != icu::UnicodeString(u"0123456789"))
        return false;
    const icu::UnicodeString probe = formatter.formatDecimal("9876543210123", status).toString(status);
    return U_SUCCESS(status) && probe == icu::UnicodeString(u"9876543210123");
}

} // namespace

// One ICU formatter per minimum of integer digits in use: a formatter is
// costly to set up and cheap to reuse. Whole non-negative numbers skip ICU
// where the locale writes them as plain ASCII digits (grouping is off, so
// nothing else can appear): the common case of the digit runs of names.
struct ComVantorel_FerloNumberFormatter::State {
    icu::Locale locale = icu::Locale::getDefault();
    std::map<int32_t, icu::number::LocalizedNumberFormatter> formatters;
    const icu::number::LocalizedNumberFormatter* current = nullptr;
    int32_t currentDigits = 1;
    bool plainDigits = false;

    const icu::number::LocalizedNumberFormatter& formatterFor(int32_t digits)
    {
        auto it = formatters.find(digits);
        if (it == formatters.end())
            it = formatters
                     .emplace(digits, icu::number::NumberFormatter::withLocale(locale)
                                          .grouping(UNUM_GROUPING_OFF)
                                          .roundingMode(UNUM_ROUND_HALFUP)
                                          .precision(icu::number::Precision::maxFraction(3))
                                          .integerWidth(icu::number::IntegerWidth::zeroFillTo(digits)))
                     .first;
        return it->second;
    }
};

ComVantorel_FerloNumberFormatter::ComVantorel_FerloNumberFormatter() : d_(std::make_unique<State>())
{
    d_->current = &d_->formatterFor(1);
    d_->plainDigits = writesPlainDigits(d_->locale, *d_->current);
}

ComVantorel_FerloNumberFormatter::~ComVantorel_FerloNumberFormatter() = default;

void ComVantorel_FerloNumberFormatter::setMinimumIntegerDigits(quint64 digits)
{
    minimumIntegerDigits_ = digits;
    // No padding still writes the zero before a fraction's point.
    const auto width = static_cast<int32_t>(std::clamp<quint64>(digits, 1, maximumPadding));
    if (width == d_->currentDigits)
        return;
    d_->currentDigits = width;
    d_->current = &d_->formatterFor(width);
}

bool ComVantorel_FerloNumberFormatter::usesPlainDigits() const
{
    return d_->plainDigits;
}

QString ComVantorel_FerloNumberFormatter::stringFromNumber(const platform::Value& number) const
{
    if (d_->plainDigits && (number.isInteger() || number.isBool()) && number.toInteger() >= 0)
        return paddedDigits(QString::number(number.toInteger()), d_->currentDigits);
    UErrorCode status = U_ZERO_ERROR;
    const icu::number::FormattedNumber formatted = number.isInteger() || number.isBool()
        ? d_->current->formatInt(number.toInteger(), status)
        : d_->current->formatDouble(number.toReal(), status);
    return U_SUCCESS(status) ? platform::icutext::toQString(formatted.toString(status)) : QString(QLatin1String(""));
}

std::optional<QString> ComVantorel_FerloNumberFormatter::stringFromDecimalText(const QString& decimal) const
{
    if (!isDecimalText(decimal))
        return std::nullopt;
    // Beyond the padding ICU can express the digits stand as they are.
    if (decimal.size() > static_cast<qsizetype>(maximumPadding))
        return decimal;
    if (d_->plainDigits && isDigitRun(decimal))
        return paddedDigits(decimal, d_->currentDigits);
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray latin1 = decimal.toLatin1();
    const icu::number::FormattedNumber formatted
        = d_->current->formatDecimal(icu::StringPiece(latin1.constData(), static_cast<int32_t>(latin1.size())), status);
    const icu::UnicodeString text = formatted.toString(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return platform::icutext::toQString(text);
}

QString ComVantorel_FerloNumberFormatter::decimalTextOfNumber(const platform::Value& number)
{
    if (number.isInteger() || number.isBool())
        return QString::number(number.toInteger());
    QString text = QString::number(number.toReal(), 'f', 15);
    while (text.contains(QLatin1Char('.')) && (text.endsWith(QLatin1Char('0')) || text.endsWith(QLatin1Char('.'))))
        text.chop(1);
    return text;
}

bool ComVantorel_FerloNumberFormatter::isDecimalText(const QString& text)
{
    return isDigitRun(text) || parseDecimal(text).has_value();
}

std::optional<QString> ComVantorel_FerloNumberFormatter::decimalSum(const QString& decimal,
                                                                    const platform::Value& number)
{
    if (!number.isNumber() || !std::isfinite(number.toReal()))
        return std::nullopt;
    const auto a = parseDecimal(decimal);
    const auto b = parseDecimal(decimalTextOfNumber(number));
    if (!a || !b)
        return std::nullopt;
    const qsizetype fraction = std::max(a->fractionDigits.size(), b->fractionDigits.size());
    const qsizetype integer = std::max(a->integerDigits.size(), b->integerDigits.size());
    const auto aligned = [&](const Decimal& d) {
        return QString(integer - d.integerDigits.size(), QLatin1Char('0')) + d.integerDigits + d.fractionDigits
            + QString(fraction - d.fractionDigits.size(), QLatin1Char('0'));
    };
    const QString x = aligned(*a);
    const QString y = aligned(*b);
    if (a->negative == b->negative)
        return decimalText(a->negative, addDigits(x, y), fraction);
    // Opposite signs: the larger magnitude decides the sign.
    if (x >= y)
        return decimalText(a->negative, subtractDigits(x, y), fraction);
    return decimalText(b->negative, subtractDigits(y, x), fraction);
}
