#pragma once

#include "model/tokens/DateDataDetector.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
class UnicodeString;
U_NAMESPACE_END

// One segment of a match pattern (ComVantorel_FerloPattern): a stretch of
// pattern elements matched by one compiled regular expression, or a single
// date custom token that detects its date (the shared date detector). It
// keeps its last match (result) and hands what the match captured to the
// segment's capture tokens.
//
// Regular expressions are ICU's, matched within a range of the text with
// anchoring bounds (^, $, \A and \z hold at the range's ends, which is what
// ties a text segment to the dates around it) and transparent bounds off.
// Every match runs under ICU's time limit, so a pattern that backtracks
// without end (a hostile rules file) raises "FerloPatternMatchException"
// instead of hanging the worker.
//
// A matcher is used by one thread at a time (it keeps ICU matcher state).
class ComVantorel_FerloTextMatcher {
public:
    // Location and length.
    using Range = std::pair<qint64, qint64>;
    using DateMatch = ComVantorel_FerloDateDataDetector::Match;

    // The last match of a segment: the range of each group (group 0 is the
    // whole match; none for a group that took no part), and for a date
    // segment the detected date.
    struct Result {
        QList<std::optional<Range>> groups;
        std::optional<DateMatch> date;

        bool isEmpty() const { return groups.isEmpty(); }
        static Result ofDate(const DateMatch& date) { return {{Range(date.location, date.length)}, date}; }
    };

    static inline const QString patternMatchException = QStringLiteral("FerloPatternMatchException");
    // ICU steps (about a second of matching on a current machine).
    static constexpr int timeLimitSteps = 1000;

    // A text segment: `expression` compiled case-insensitively, with "."
    // matching line ends for names and ^/$ matching at lines in content.
    // None with `errorText` set when ICU refuses the expression.
    static std::shared_ptr<ComVantorel_FerloTextMatcher> regexMatcher(const QString& expression, bool isContent,
                                                                      const platform::Array& pattern,
                                                                      QString* errorText);
    // A date segment over `pattern` (its one date custom token).
    static std::shared_ptr<ComVantorel_FerloTextMatcher>
    dateMatcher(std::shared_ptr<const ComVantorel_FerloDateDataDetector> detector, const platform::Array& pattern);

    ~ComVantorel_FerloTextMatcher();
    ComVantorel_FerloTextMatcher(const ComVantorel_FerloTextMatcher&) = delete;
    ComVantorel_FerloTextMatcher& operator=(const ComVantorel_FerloTextMatcher&) = delete;

    bool isDateSegment() const { return detector_ != nullptr; }
    const std::shared_ptr<const ComVantorel_FerloDateDataDetector>& dateDetector() const { return detector_; }
    // The expression of a text segment (empty for a date segment).
    const QString& expression() const { return expression_; }
    const platform::Array& pattern() const { return pattern_; }

    // A text segment: the first match inside text[location, location +
    // length) becomes the result. A date segment: its result was set by the
    // pattern; it holds unless the segment's token already holds a date that
    // differs from the detected one.
    bool matchesText(const QString& text, qint64 location, qint64 length);
    // Every match of a text segment in the whole text, in order.
    QList<Result> matchesInText(const QString& text);

    const Result& result() const { return result_; }
    void setResult(Result result) { result_ = std::move(result); }
    // Group 0 of the last assigned result; none before.
    std::optional<Range> matchedRange() const { return matchedRange_; }
    void setMatchedRange(std::optional<Range> range) { matchedRange_ = range; }

    // Hands the result to the segment's capture tokens: group i to capture
    // token i - 1 (and the range too in content mode), a date result to the
    // first capture token; then every custom token derives its object value.
    // A group without a capture token is left alone. Raises
    // "FerloPatternMatchException" when a group of the result has no text.
    void assignMatchValuesFromString(const QString& text, bool isContent);

private:
    ComVantorel_FerloTextMatcher(QString expression, platform::Array pattern);
    // Positions the ICU matcher on `text`; raises on ICU failures.
    icu::RegexMatcher& matcherOn(const QString& text);
    Result currentResult() const;
    [[noreturn]] void raiseForStatus(int status) const;

    QString expression_;
    platform::Array pattern_;
    std::shared_ptr<const ComVantorel_FerloDateDataDetector> detector_;
    std::unique_ptr<icu::RegexPattern> compiled_;
    std::unique_ptr<icu::RegexMatcher> matcher_;
    // The text the matcher reads and ICU's view of it (kept alive while it does).
    QString subject_;
    std::unique_ptr<icu::UnicodeString> subjectView_;
    Result result_;
    std::optional<Range> matchedRange_;
};
