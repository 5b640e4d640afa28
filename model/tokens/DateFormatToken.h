#pragma once

#include "model/tokens/FormatToken.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

// One part of a date sub-pattern: a letter of the Unicode date-pattern
// syntax ("y", "M", "d", ...) and how many times it is written (its "digit
// count": "MM" is a two-digit month, "MMM" a short month name). A date value
// in a name pattern renders through a sub-pattern of such parts with literal
// separators between them; the class turns the sub-pattern into a date
// pattern and renders it with the shared date formatter in the user's
// locale and time zone. An empty sub-pattern renders year-month-day.
//
// The prototypes (dayOfWeek, month, dayOfMonth, year, dayOfYear, weekOfYear,
// weekOfMonth, am/pm, hour, minute, second, millisecond, timezone, quarter)
// say which counts a part allows (digitMask: bit n-1 for n letters) and
// which of those render words (nonNumericValueMask). The hour has the
// alternate letter "H" (24-hour clock).
//
// Archived as "ComVantorel_FerloDateFormatToken": the base keys plus
// "digitCount" and "usesAlternateFormat"; the mask, alternate letter and
// word mask come from the prototype of the same name.
class ComVantorel_FerloDateFormatToken : public ComVantorel_FerloFormatToken {
public:
    using DateTokenPtr = std::shared_ptr<ComVantorel_FerloDateFormatToken>;

    // One entry of the menu of letter counts the editors show.
    struct DisplayChoice {
        QString text;                    // the sample date rendered with this many letters
        qsizetype underlinedLength = 0;  // trailing characters shown underlined (minimum digits)
        QString toolTip;                 // "Minimum %u digits." or empty
        qint64 code = 0;                 // the letter count; negative for the alternate letter
    };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloDateFormatToken"); }
    static const ComVantorel_FerloFormatTokenClass& formatClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return formatClass(); }
    static DateTokenPtr tokenWithName(const QString& name)
    {
        return std::static_pointer_cast<ComVantorel_FerloDateFormatToken>(formatClass().tokenWithName(name));
    }
    // year (4), "-", month (2), "-", day of month (2), each token a fresh
    // copy: the date pattern editor changes the forms of the tokens it
    // shows in place, which must never reach another date token's pattern.
    static platform::Array defaultDateFormatTokens();
    // Whether `cache` keeps the date pattern of the sub-pattern `parts` (an
    // empty one: year-month-day) as they are now. When it does not, the
    // pattern has to be put together first, which only the class's rendering does.
    static bool keepsPatternOf(const platform::Array& parts, const ComVantorel_FerloDatePatternCache& cache);
    // Appends the text of `date` by the pattern `cache` keeps, and nothing
    // for a missing date (the distant past), as the class's rendering gives them.
    static void appendKeptDateText(ComVantorel_FerloDatePatternCache& cache, platform::Date date, QString& out);

    // initWithName:andDisplayValue:andDigitMask: (name, letter, allowed counts):
    // the initial count is the lowest allowed one (1 when none is).
    static DateTokenPtr initWithName(const QString& name, const QString& letter, quint64 digitMask);
    ComVantorel_FerloDateFormatToken() = default;

    const QString& alternateFormatString() const { return alternateFormatString_; }
    void setAlternateFormatString(const QString& letter) { alternateFormatString_ = letter; }
    bool usesAlternateFormatString() const { return usesAlternateFormatString_; }
    void setUsesAlternateFormatString(bool uses) { usesAlternateFormatString_ = uses; }
    quint64 digitMask() const { return digitMask_; }
    void setDigitMask(quint64 mask) { digitMask_ = mask; }
    quint64 digitCount() const { return currentDigitCount_; }
    void setDigitCount(quint64 count) { currentDigitCount_ = count; }
    quint64 nonNumericValueMask() const { return nonNumericValueMask_; }
    void setNonNumericValueMask(quint64 mask) { nonNumericValueMask_ = mask; }

    // The letter (or the alternate) written digitCount times when both the
    // count and the mask are set; otherwise once.
    QString formatString() const;
    // The sample date (31 December 1999, 13:30:59; for the week of the year
    // 31 December 2016) rendered with this part's letters.
    QString displayValue() const override;
    // For each allowed count in increasing order, then for the alternate letter.
    QList<DisplayChoice> subformatDisplayStrings() const;

    QString ruleSignatureBody() const override;
    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QString sampleText(const QString& letter, quint64 count) const;

    QString alternateFormatString_;
    bool usesAlternateFormatString_ = false;
    quint64 digitMask_ = 0;
    quint64 currentDigitCount_ = 0;
    quint64 nonNumericValueMask_ = 0;
};
