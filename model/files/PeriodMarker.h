#pragma once

#include "model/files/DateComparand.h"
#include "model/files/UserCalendar.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"
#include "platform/predicates/Comparable.h"

#include <QString>

#include <memory>
#include <optional>

// The relative periods a date condition can name on its right side: today,
// this week, this month, this quarter and this year. Each is one constant
// object made on first use and shared for the process; they are told apart
// by identity, never by their text, so a plain string "today" is no period.
//
// A period is the calendar period of its unit that contains ferloNow() in
// the user's calendar (ComVantorel_FerloUserCalendar), worked out afresh on
// every comparison. A date compares with it as before (-1), within (0) or
// after (1) it; so "is today" holds for the same order, "is before this
// week" for -1. When the calendar cannot give the period, a warning is
// logged and the date has no order against the marker: no comparison with
// it holds.
//
// The file data answers the markers for the key paths "today", "thisWeek",
// "thisMonth", "thisQuarter" and "thisYear", so that a comparison whose right
// side is such a key path compares with the period. Markers are never
// archived (a condition stores the key path).
class ComVantorel_FerloPeriodMarker final : public platform::Object,
                                            public ComVantorel_FerloDateComparand,
                                            public platform::Comparable {
    struct Passkey {};

public:
    using Unit = ComVantorel_FerloUserCalendar::Unit;
    using MarkerPtr = std::shared_ptr<ComVantorel_FerloPeriodMarker>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloPeriodMarker"); }

    static const MarkerPtr& ferloTodayDate();
    static const MarkerPtr& ferloThisWeekDate();
    static const MarkerPtr& ferloThisMonthDate();
    static const MarkerPtr& ferloThisQuarterDate();
    static const MarkerPtr& ferloThisYearDate();

    // The marker of a period key path ("today", "thisWeek", ...); null for any other text.
    static MarkerPtr markerForKeyPath(const QString& keyPath);
    // The marker `value` holds; null when it holds none.
    static MarkerPtr markerInValue(const platform::Value& value);

    ComVantorel_FerloPeriodMarker(Passkey, Unit unit, QString text, QString keyPath);

    Unit unit() const { return unit_; }
    // "today", "this week", "this month", "this quarter", "this year".
    const QString& text() const { return text_; }
    // "today", "thisWeek", "thisMonth", "thisQuarter", "thisYear".
    const QString& keyPath() const { return keyPath_; }

    // The period now (ferloNow) lies in; none when the calendar cannot give it.
    std::optional<ComVantorel_FerloUserCalendar::Range> currentRange() const;

    // Where `date` lies against the current period; see the class comment.
    std::optional<int> compareDate(platform::Date date) const override;
    // The marker's order against a date (plain or wrapped): the opposite of
    // the date's position; no order against anything else.
    std::optional<int> compareTo(const platform::Value& other) const override;

    QString className() const override { return archivedClassName(); }
    QString description() const override { return text_; }

private:
    static MarkerPtr make(Unit unit, const char* text, const char* keyPath);

    Unit unit_;
    QString text_;
    QString keyPath_;
};
