#pragma once

#include "model/tokens/DateFormatToken.h"
#include "model/tokens/MatchToken.h"
#include "platform/core/DateComponents.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>

// One date part inside a date custom token's sub-pattern: "month",
// "dayOfMonth", "year", "hour", "minute", "second" or "am/pm". It matches
// the digits (or, for months written as words, the names) of its part and
// turns what it captured into a calendar value; the custom token assembles
// the date from its parts.
//
// Expressions by part and digit count c:
// - year: exactly c digits;
// - month: 1-12 (c = 1) or 01-12; with c = 3 the abbreviated month names of
//   the token's locales (each with and without its final period, "Jan." and
//   "Jan"), with c = 4 the full names; names are escaped, so a name never
//   acts as an expression;
// - dayOfMonth: 1-31 (c = 1) or 01-31;
// - hour: 1-12 / 01-12, or in the 24-hour form 0-23 / 00-23;
// - minute, second: 0-59 (c = 1) or 00-59;
// - am/pm: "am" or "pm".
//
// Calendar values: a two-digit year lies in the current century unless that
// is more than 10 years ahead (then the century before); a month name is
// looked up, case and final period aside, in the same locales the
// expression was built from; am/pm gives 12 for the locale's PM symbol (or
// "pm"), else 0. Nothing captured: the default value when it is a number,
// else the current date's value of the part.
//
// The display value, digit mask and word forms are those of the date format
// token of the same name. Signature text: the match token's, with the date
// format token's ":cd<count>:uaf<0|1>". Archived as
// "ComVantorel_FerloDateMatchToken" with the match token's keys and
// "digitCount", "usesAlternateFormat".
class ComVantorel_FerloDateMatchToken : public ComVantorel_FerloMatchToken {
public:
    using DateMatchTokenPtr = std::shared_ptr<ComVantorel_FerloDateMatchToken>;

    // The platform's numbers of the calendar units.
    enum CalendarUnit : quint64 { noUnit = 0, year = 4, month = 8, day = 16, hour = 32, minute = 64, second = 128 };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloDateMatchToken"); }
    static const ComVantorel_FerloFormatTokenClass& dateMatchClass();
    const ComVantorel_FerloFormatTokenClass& tokenClass() const override { return dateMatchClass(); }
    // The class that renders date sub-patterns (the date format tokens').
    static const ComVantorel_FerloFormatTokenClass& dateFormatClass();

    // A copy of the registered date part of that name; none for another name.
    static DateMatchTokenPtr tokenWithName(const QString& name);
    static DateMatchTokenPtr initWithName(const QString& name, const QString& displayValue, quint64 calendarUnit);
    ComVantorel_FerloDateMatchToken() = default;

    quint64 digitCount() const { return digitCount_; }
    void setDigitCount(quint64 count) { digitCount_ = count; }
    bool usesAlternateFormatString() const { return usesAlternateFormatString_; }
    void setUsesAlternateFormatString(bool uses) { usesAlternateFormatString_ = uses; }
    quint64 calendarUnit() const { return calendarUnit_; }
    // ICU locale names for month names; empty for the user's preferred
    // languages (preferredLocales()).
    QStringList locales() const { return locales_; }
    void setLocales(const QStringList& locales) { locales_ = locales; }
    // The user's preferred languages, tried in turn for month names: each
    // entry of $LANGUAGE (colon-separated, as gettext reads it), then the
    // process's locale (ICU's default); as ICU locale names, codeset and
    // modifier dropped, "C" and "POSIX" passed over, without repeats.
    static QStringList preferredLocales();
    static QStringList preferredLocales(const QByteArray& languageVariable, const QString& processLocale);

    // The date format token of the same name, with this token's digit count
    // and alternate flag.
    std::shared_ptr<ComVantorel_FerloDateFormatToken> dateFormatToken() const;
    quint64 digitMask() const;
    quint64 nonNumericValueMask() const;
    QList<ComVantorel_FerloDateFormatToken::DisplayChoice> subformatDisplayStrings() const;
    QString displayValue() const override;

    // The expression of the part (see the class comment); empty when the
    // part has none for its digit count.
    QString patternString() const override;
    // The calendar value of what the token captured; none when it gives
    // none (unset): the caller then keeps the part unset.
    std::optional<qint64> dateComponentValueWithCurrentComponents(const platform::DateComponents& current) const;

    QString ruleSignatureBody() const override;
    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    QStringList monthNames(bool abbreviated) const;
    std::optional<qint64> monthOfName(const QString& name) const;

    bool usesAlternateFormatString_ = false;
    quint64 digitCount_ = 0;
    quint64 calendarUnit_ = 0;
    mutable std::shared_ptr<ComVantorel_FerloDateFormatToken> dateToken_;
    QStringList locales_;
};
