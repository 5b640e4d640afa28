#pragma once

#include "platform/core/Date.h"

#include <QString>

#include <memory>

// The date formatter that renders the date parts of name patterns: a
// Unicode date pattern ("yyyy-MM-dd", "EEEE d MMMM") in the user's locale
// and time zone (ICU's defaults as they are at each call; a change of either
// takes effect at the next call). One per thread (pemmetSharedDateFormatter)
// for passing patterns; a pattern rendered again and again (a name pattern's
// date) keeps one of its own.
//
// An abbreviated name that carries its own full stop ("janv." in French)
// followed by a literal full stop in the pattern is written with one stop,
// not two.
//
// A pattern of nothing finer than days ("yyyy-MM-dd") keeps its last text for
// the rest of that local day, so that the many dates of one day that a pass
// renders cost one formatting.
class ComVantorel_PemmetDateFormatter {
public:
    ComVantorel_PemmetDateFormatter();
    ~ComVantorel_PemmetDateFormatter();
    ComVantorel_PemmetDateFormatter(const ComVantorel_PemmetDateFormatter&) = delete;
    ComVantorel_PemmetDateFormatter& operator=(const ComVantorel_PemmetDateFormatter&) = delete;

    const QString& dateFormat() const { return pattern_; }
    void setDateFormat(const QString& pattern) { pattern_ = pattern; }
    // The date in the current pattern; the empty string for a date the
    // calendar cannot place ("never", not a number).
    QString stringFromDate(platform::Date date);

private:
    struct State;
    std::unique_ptr<State> d_;
    QString pattern_;
};

// The formatter of the calling thread.
ComVantorel_PemmetDateFormatter& pemmetSharedDateFormatter();
