#pragma once

#include "platform/core/Error.h"

#include <QString>

#include <memory>

namespace platform {

// A compiled ICU regular expression for MATCHES: compiled once, matched
// against whole strings many times. Matching is bounded by a time limit, so
// a pattern from a hostile rules file that backtracks without end fails
// with an error instead of hanging the worker.
class RegularExpression {
public:
    // About a second of matching work on a current machine (ICU's steps).
    static constexpr int timeLimitSteps = 1000;

    // Null with `error` set for a pattern ICU refuses.
    static std::shared_ptr<const RegularExpression> compile(const QString& pattern, bool caseInsensitive,
                                                             Error* error);
    ~RegularExpression();

    const QString& pattern() const { return pattern_; }
    bool isCaseInsensitive() const { return caseInsensitive_; }

    // Whether the whole of `text` matches. False with `error` set when the
    // match runs out of time or ICU fails.
    bool matchesWhole(QStringView text, Error* error) const;

private:
    struct Compiled;
    RegularExpression(QString pattern, bool caseInsensitive, std::unique_ptr<Compiled> compiled);

    QString pattern_;
    bool caseInsensitive_;
    std::unique_ptr<Compiled> compiled_;
};

} // namespace platform
