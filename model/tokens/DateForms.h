#pragma once

#include "model/tokens/DateDataDetector.h"
#include "platform/core/Date.h"

#include <QHash>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class Locale;
class RegexPattern;
U_NAMESPACE_END

// The written forms of dates that ComVantorel_FerloDateDataDetector
// recognises in one locale (its header lists them): compiled expressions for
// each form, the locale's order of day, month and year, and its month names.
// It finds the earliest date of a range as it is written, spans included,
// without the detector's refinements. Immutable once built; usable from any
// thread.
class ComVantorel_FerloDateForms {
public:
    using Match = ComVantorel_FerloDateDataDetector::Match;

    explicit ComVantorel_FerloDateForms(const icu::Locale& locale);
    ~ComVantorel_FerloDateForms();
    ComVantorel_FerloDateForms(const ComVantorel_FerloDateForms&) = delete;
    ComVantorel_FerloDateForms& operator=(const ComVantorel_FerloDateForms&) = delete;

    // Whether every expression compiled.
    bool isValid() const { return valid_; }

    // The earliest date in text[from, to) (the longest at that place);
    // with `anchored` only one that begins at `from`. `now` fills a missing
    // year and places two-digit years.
    std::optional<Match> firstMatch(const QString& text, qint64 from, qint64 to, bool anchored,
                                    platform::Date now) const;

private:
    enum class Form { iso, numeric, dayName, nameDay };
    struct Fields;

    std::optional<Match> firstOfForm(Form form, const QString& text, qint64 from, qint64 to, bool anchored,
                                     platform::Date now) const;
    std::optional<Fields> fieldsOf(Form form, const QString& text, const std::vector<std::pair<qint64, qint64>>& groups,
                                   platform::Date now) const;
    // The time written at `at` (before `to`) added to `fields`; the end of
    // the date and time.
    qint64 readTime(const QString& text, qint64 at, qint64 to, bool afterIsoDate, Fields& fields) const;
    std::optional<int> monthOfName(const QString& name) const;

    bool valid_ = false;
    // Positions of day, month and year (0, 1, 2) in the numeric form.
    int dayIndex_ = 0, monthIndex_ = 1, yearIndex_ = 2;
    QHash<QString, int> monthNumbers_;
    QString pmSymbol_;
    std::unique_ptr<icu::RegexPattern> iso_, numeric_, dayName_, nameDay_, time_, interval_;
};
