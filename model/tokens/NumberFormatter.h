#pragma once

#include "platform/core/Value.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

// The number formatter of the token family: decimal style in the process's
// locale (ICU's default when the formatter is made), no grouping separator, fractions allowed (up to
// three digits), rounding half-up, integers padded with zeros to a minimum
// number of digits.
//
// Numbers reach it either as numbers or as decimal texts ("0042", "-3.5",
// or a run of digits far longer than any machine number holds). Decimal
// texts are formatted and added digit by digit, so they never lose a digit
// to rounding.
class ComVantorel_FerloNumberFormatter {
public:
    ComVantorel_FerloNumberFormatter();
    ~ComVantorel_FerloNumberFormatter();
    ComVantorel_FerloNumberFormatter(const ComVantorel_FerloNumberFormatter&) = delete;
    ComVantorel_FerloNumberFormatter& operator=(const ComVantorel_FerloNumberFormatter&) = delete;

    quint64 minimumIntegerDigits() const { return minimumIntegerDigits_; }
    // Whether the formatter's locale writes a whole, non-negative number as
    // its plain ASCII digits, so that a run of such digits without padding
    // reads as it is written.
    bool usesPlainDigits() const;
    void setMinimumIntegerDigits(quint64 digits);

    // The text of a number value (an integer, a real or a boolean).
    QString stringFromNumber(const platform::Value& number) const;
    // The text of a decimal text: an optional "-", digits, optionally "."
    // and more digits. Answers none for any other text.
    std::optional<QString> stringFromDecimalText(const QString& decimal) const;

    // The exact sum of a decimal text and a number, as a decimal text;
    // none when `decimal` is not a decimal text or `number` is not finite.
    static std::optional<QString> decimalSum(const QString& decimal, const platform::Value& number);
    // The exact decimal text of a finite number ("7", "-2.5").
    static QString decimalTextOfNumber(const platform::Value& number);
    // Whether `text` is a decimal text as above.
    static bool isDecimalText(const QString& text);

private:
    struct State;
    std::unique_ptr<State> d_;
    quint64 minimumIntegerDigits_ = 0;
};
