#pragma once

#include "model/files/RecurrenceMatching.h"
#include "platform/core/Date.h"
#include "platform/core/IndexSet.h"
#include "platform/core/Object.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// A time of day on certain days: 08:30 on weekdays, 23:00 on the 1st and
// 15th of January and July, 12:00 any day. Conditions compare a date with it
// (matches, is before, is after) and the worker asks it for the next moment
// it fires. A value object archived inside rules.
//
// Which days: when daysOfTheMonth is not empty it decides, else when
// daysOfTheWeek is not empty it decides, else the kind of `day` (any day,
// weekday, weekend). `months` restricts in addition. An empty set means no
// restriction. Numbers are those of the Gregorian calendar: weekdays 1
// (Sunday) to 7 (Saturday), month days 1 to 31, months 1 to 12.
//
// Every computation uses the Gregorian calendar in the user's time zone as
// it is at the call, and works in whole minutes. A recurrence whose fields
// can never meet (31 February, a weekday 9, hour 24) matches no date and has
// no next date.
class ComVantorel_FerloTimeRecurrence final : public platform::Object, public ComVantorel_FerloRecurrenceMatching {
public:
    enum DayKind : quint64 { AnyDay = 1, Weekday = 2, Weekend = 3 };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloTimeRecurrence"); }

    // 00:00 any day, no sets.
    static std::shared_ptr<ComVantorel_FerloTimeRecurrence> timeRecurrence();
    ComVantorel_FerloTimeRecurrence() = default;
    ComVantorel_FerloTimeRecurrence(const ComVantorel_FerloTimeRecurrence& other);
    ComVantorel_FerloTimeRecurrence& operator=(const ComVantorel_FerloTimeRecurrence& other);

    qint64 hour() const { return hour_; }
    void setHour(qint64 hour) { hour_ = hour; }
    qint64 minute() const { return minute_; }
    void setMinute(qint64 minute) { minute_ = minute; }
    // Read and written under the object's own lock.
    quint64 day() const;
    void setDay(quint64 day);
    const platform::IndexSet& daysOfTheWeek() const { return daysOfTheWeek_; }
    void setDaysOfTheWeek(const platform::IndexSet& days) { daysOfTheWeek_ = days; }
    const platform::IndexSet& daysOfTheMonth() const { return daysOfTheMonth_; }
    void setDaysOfTheMonth(const platform::IndexSet& days) { daysOfTheMonth_ = days; }
    const platform::IndexSet& months() const { return months_; }
    void setMonths(const platform::IndexSet& months) { months_ = months; }

    static bool isWeekday(qint64 weekday) { return weekday >= 2 && weekday <= 6; }
    static bool isWeekend(qint64 weekday) { return weekday == 1 || weekday == 7; }

    // False when no moment can ever fire: the time of day is out of range, a
    // deciding set holds no valid number, or no chosen month has a chosen day.
    bool canEverMatch() const;

    // Whether `date` falls on one of the recurrence's days (its own time of
    // day plays no part). On a match, *timeDifference (when given) gets the
    // seconds from `date` to the recurrence's time on that day: positive
    // while it is still ahead. Without a match *timeDifference is untouched.
    bool matchesDate(platform::Date date, double* timeDifference) const override;

    // The first moment at or after `date` at which the recurrence fires, or
    // nothing when it can never fire. The search is bounded: every recurrence
    // that can fire does so within eight years (29 February skips at most
    // one leap year), so none is answered beyond that bound.
    std::optional<platform::Date> nextRecurrenceDateForDate(platform::Date date) const;

    // The days in words, for the rule editor and for searching: with
    // conjunctions 'on the 1st & 15th of Jan or Jul', 'on Mon, Wed or Fri',
    // 'on a weekday in Mar or Apr', 'any day'; without them 'on Mon Wed Jan'.
    // Names and ordinals come from the user's locale (ICU's default locale).
    QString displayStringWithConjunctions(bool conjunctions) const;
    QString displayString() const { return displayStringWithConjunctions(true); }
    QString ferloDisplayValue() const { return displayString(); }
    QString ferloSearchText() const { return displayStringWithConjunctions(false); }

    // Canonical, independent of locale (it enters rule signatures):
    // "8:30 2 - days of the week: (2, 4) days of the month: () months: (1-3)".
    QString description() const override;
    QString className() const override { return archivedClassName(); }
    // Same time, kind of day and sets; an empty set and a missing one are the same.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    platform::ObjectPtr copy() const override;

    // Keys "hour", "minute", "day", "daysOfTheWeek", "daysOfTheMonth",
    // "months"; empty sets are not written, and a missing key reads as 0 or
    // as an empty set. Decoding fails (with a clear error) for a time of day
    // or set member out of range, or a set of another class.
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    qint64 hour_ = 0;
    qint64 minute_ = 0;
    quint64 day_ = AnyDay;
    platform::IndexSet daysOfTheWeek_;
    platform::IndexSet daysOfTheMonth_;
    platform::IndexSet months_;
    mutable std::recursive_mutex dayLock_;
};
