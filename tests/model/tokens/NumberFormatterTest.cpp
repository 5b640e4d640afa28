// The number formatter writes whole non-negative numbers without ICU where
// the locale writes plain ASCII digits. Its texts are held against ICU's own
// formatting with the formatter's settings (no grouping, half-up rounding,
// up to three fraction digits, zeros up to the minimum of integer digits), in
// locales with other digits (Arabic, Bengali, Devanagari, Thai) and in
// locales that group digits by default (German, French, Hindi, Swiss).

#include "model/tokens/NumberFormatter.h"

#include "platform/text/IcuText.h"
#include "tests/model/engine/ScopedZone.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

// What ICU writes for `decimal` in the default locale with the formatter's settings.
QString icuText(const QString& decimal, int32_t digits)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray latin1 = decimal.toLatin1();
    const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                                        .grouping(UNUM_GROUPING_OFF)
                                        .roundingMode(UNUM_ROUND_HALFUP)
                                        .precision(icu::number::Precision::maxFraction(3))
                                        .integerWidth(icu::number::IntegerWidth::zeroFillTo(digits))
                                        .formatDecimal(icu::StringPiece(latin1.constData(), int32_t(latin1.size())), status)
                                        .toString(status);
    EXPECT_TRUE(U_SUCCESS(status)) << decimal.toStdString();
    return platform::icutext::toQString(text);
}

const char* const locales[] = {"en_US", "de_DE", "fr_FR", "de_CH", "hi_IN",     "hi_IN@numbers=deva",
                               "ar",    "ar_EG", "ar_MA", "bn",    "th@numbers=thai", "fa_IR"};

const char* const decimals[] = {"0",         "7",        "42",      "0042",   "000",       "1234",
                                "1234567",   "10000000", "123456789012345678", "98765432109876543210123",
                                "-5",        "-1234567", "2.5",     "0.0005", "1234.5678", "-0.5"};

const quint64 minimumDigits[] = {0, 1, 3, 8, 30};

// `check` for each locale and minimum of digits, with a formatter made in
// that locale and ICU's width for that minimum.
void inEveryLocaleAndWidth(
    const std::function<void(const char* locale, const ComVantorel_FerloNumberFormatter&, quint64, int32_t)>& check)
{
    for (const char* locale : locales) {
        const ferlotest::ScopedZone zone("UTC", locale);
        ComVantorel_FerloNumberFormatter formatter;
        for (const quint64 digits : minimumDigits) {
            formatter.setMinimumIntegerDigits(digits);
            check(locale, formatter, digits, digits == 0 ? 1 : int32_t(digits));
        }
    }
}

} // namespace

TEST(NumberFormatterTest, DecimalTextsReadAsIcuWritesThemInEveryLocale)
{
    inEveryLocaleAndWidth([](const char* locale, const ComVantorel_FerloNumberFormatter& formatter, quint64 digits,
                             int32_t width) {
        for (const char* text : decimals) {
            const QString decimal = QString::fromLatin1(text);
            EXPECT_EQ(formatter.stringFromDecimalText(decimal), icuText(decimal, width))
                << locale << " " << text << " padded to " << digits;
        }
    });
}

TEST(NumberFormatterTest, NumberValuesReadAsIcuWritesThemInEveryLocale)
{
    const platform::Value numbers[] = {platform::Value(qint64(0)), platform::Value(qint64(9)),
                                       platform::Value(qint64(123456)), platform::Value(qint64(9223372036854775807)),
                                       platform::Value(qint64(-77)), platform::Value(true), platform::Value(2.25)};
    inEveryLocaleAndWidth([&](const char* locale, const ComVantorel_FerloNumberFormatter& formatter, quint64 digits,
                              int32_t width) {
        for (const platform::Value& number : numbers) {
            const QString decimal = ComVantorel_FerloNumberFormatter::decimalTextOfNumber(number);
            EXPECT_EQ(formatter.stringFromNumber(number), icuText(decimal, width))
                << locale << " " << number.description().toStdString() << " padded to " << digits;
        }
    });
}

// The locales whose digits are not ASCII keep them: the shortcut is never
// taken there, whatever the number.
TEST(NumberFormatterTest, LocalDigitsStayLocal)
{
    const struct {
        const char* locale;
        const char16_t* expected;
    } cases[] = {
        {"ar", u"\u0660\u0660\u0664\u0662"},
        {"hi_IN@numbers=deva", u"\u0966\u0966\u096A\u0968"},
        {"ar_MA", u"0042"},
        {"de_DE", u"0042"},
    };
    for (const auto& c : cases) {
        const ferlotest::ScopedZone zone("UTC", c.locale);
        ComVantorel_FerloNumberFormatter formatter;
        formatter.setMinimumIntegerDigits(4);
        EXPECT_EQ(formatter.stringFromDecimalText(QStringLiteral("42")), QString::fromUtf16(c.expected)) << c.locale;
    }
}
