#pragma once

#include "platform/core/Date.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

class ComVantorel_FerloDateForms;

// Finds dates written in a text: in file names ("Invoice 2024-03-12.pdf",
// "Scan 12.03.2024 14.30.pdf") and in documents ("on 12 March 2024 at
// 3:30 pm"). Date custom tokens that detect their date by themselves hand
// their stretch of a name or a text to it.
//
// Accepted forms (digits are ASCII; the text may be composed or decomposed):
// - ISO 8601 calendar dates: 2024-03-12, and the same with "/" or "." between
//   the parts (2024/03/12, 2024.03.12);
// - numeric dates in the order of the user's locale (month/day/year in
//   en_US, day.month.year in de_DE, day/month/year in fr_FR), with "/", "."
//   or "-" between the parts and a year of four or two digits;
// - a day and a month name, in either order, with an optional year of four
//   digits: "12 March 2024", "12. März 2024", "le 12 mars", "March 12th,
//   2024", "Mar. 12 2024", "12-Mar-2024". Month names are those of the
//   user's locale and English, full or abbreviated, the abbreviation with or
//   without its final period ("Jan." and "Jan"), compared without regard to
//   case;
// - any of these followed by a time: "T", a blank, "_", ", " or "at"/"um"/
//   "à" before it, hours and minutes (and seconds) separated by ":" or "."
//   (or "h": 14h30), an optional am/pm (English or the locale's symbols; an
//   hour alone needs one: "3pm") and, only after "T", an ISO zone ("Z",
//   "+01:00");
// - an ISO 8601 interval, two ISO dates joined by "/" or "--": a match with a
//   duration, which the first-match search narrows to its first date.
// A date without a year takes the current year; a two-digit year is placed
// in the century that puts it at most 20 years ahead of now and at most 80
// years behind. Day and month must exist (no 30 February), a time must be a
// real time of day, digits of a date never run on into further digits, and
// month names never run on into further letters. A time alone, weekday names
// and words such as "tomorrow" are not dates here.
//
// Dates are wall-clock times in ICU's default time zone (midnight when no
// time is given), "now" comes from the process clock.
//
// One shared instance per process (dateDetector); it keeps the recognisers it
// built per locale, so a change of the default locale takes effect at once.
// The instance may be used from any thread.
class ComVantorel_FerloDateDataDetector {
public:
    // A found date: where it lies in the text, the date, and the length in
    // seconds of the span it names (0 for a single date).
    struct Match {
        qint64 location = 0;
        qint64 length = 0;
        platform::Date date;
        double duration = 0.0;

        qint64 end() const { return location + length; }
        bool operator==(const Match&) const = default;
    };

    // Search options: `anchored` accepts only a date that begins at the
    // start of the searched range.
    enum Option : unsigned { none = 0, anchored = 4 };

    // The detector every caller shares.
    static std::shared_ptr<const ComVantorel_FerloDateDataDetector> dateDetector();

    ComVantorel_FerloDateDataDetector();
    ~ComVantorel_FerloDateDataDetector();
    ComVantorel_FerloDateDataDetector(const ComVantorel_FerloDateDataDetector&) = delete;
    ComVantorel_FerloDateDataDetector& operator=(const ComVantorel_FerloDateDataDetector&) = delete;

    // The first date inside text[location, location + length); none when
    // there is none. A found date that contains no digit is skipped and the
    // search goes on after it; a span is narrowed to its first date when a
    // shorter text at the same place reads as that single date.
    std::optional<Match> firstMatchInString(const QString& text, unsigned options, qint64 location,
                                            qint64 length) const;
    // Every date of the range, in order, each search beginning after the
    // previous date.
    QList<Match> matchesInString(const QString& text, unsigned options, qint64 location, qint64 length) const;

private:
    // The recogniser of the current default locale's forms, built on first use.
    const ComVantorel_FerloDateForms& currentForms() const;
    std::optional<Match> firstDigitMatch(const QString& text, unsigned options, qint64 location,
                                         qint64 length) const;
    Match narrowedSpan(const QString& text, unsigned options, const Match& span) const;

    mutable std::mutex formsMutex_;
    mutable std::unordered_map<std::string, std::unique_ptr<ComVantorel_FerloDateForms>> formsByLocale_;
};
