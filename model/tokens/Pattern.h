#pragma once

#include "model/files/StringMatching.h"
#include "model/tokens/ConditionPattern.h"
#include "model/tokens/TextMatcher.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

// The value that pattern conditions hold ("the name matches <pattern>", "the
// text contains <pattern>"): literal strings, format tokens and match tokens
// (ComVantorel_FerloMatchToken), plus options. It answers whether a name (as
// a whole, case-insensitively) or a text content (anywhere) matches, and on
// success leaves what was captured in the pattern's custom tokens and the
// matched range in matchedRange.
//
// A pattern holding date custom tokens that detect their dates is cut into
// segments: expressions between the dates (each tied to the dates around it
// with \A and \z) and the dates themselves, found by the shared date
// detector. The option "matchOccurrenceOption" picks the match that counts:
// 0 (or absent) the first, 1 the second, ..., -1 the last, -2 the one before.
//
// Expressions are matched in decomposed form (NFD) against names, which the
// name conditions hand over decomposed, and in composed form (NFC) against
// text content, which is written composed almost always.
//
// Faults answer no match rather than a made-up one: an empty pattern never
// matches. Malformed expressions and matches that run out of time raise
// "FerloPatternMatchException".
//
// Text (description): "(" + the elements joined by "," + ")," + the options.
// Archived as "ComVantorel_FerloPattern" with "patternArray" and "options".
// A pattern keeps per-match state: one thread at a time.
class ComVantorel_FerloPattern final : public platform::Object,
                                       public ComVantorel_FerloConditionPattern,
                                       public ComVantorel_FerloStringMatching {
public:
    using Range = std::pair<qint64, qint64>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloPattern"); }
    static inline const QString matchOccurrenceOption = QStringLiteral("matchOccurrenceOption");

    // A pattern over a copy of `array`, with empty options.
    static std::shared_ptr<ComVantorel_FerloPattern> patternWithArray(const platform::Array& array);
    ComVantorel_FerloPattern() = default;

    platform::Array patternArray() const override { return patternArray_; }
    // Replaces the elements and forgets the segments built for the old ones.
    void setPatternArray(const platform::Array& array);
    // The options, shared (changes through it are the pattern's).
    platform::Dictionary options() const { return options_; }

    // Whether `text` matches: a name as a whole, or (isContent) a text
    // content anywhere. Captures into the custom tokens on success.
    bool matchesString(const QString& text, bool isContent) const override;
    std::optional<Range> matchedRange() const override { return matchedRange_; }

    bool ferloIsValid() const { return !patternArray_.isEmpty(); }
    QString ferloSearchText() const;

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    platform::ObjectPtr copy() const override;
    platform::ObjectPtr deepCopy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    using MatcherList = QList<std::shared_ptr<ComVantorel_FerloTextMatcher>>;
    using DateMatches = QList<ComVantorel_FerloDateDataDetector::Match>;

    void generateMatchers(quint64 options) const;
    void appendDateMatcher(qsizetype index) const;
    std::shared_ptr<ComVantorel_FerloTextMatcher> compiledMatcher(const QString& expression, bool isContent,
                                                                  const platform::Array& elements) const;
    bool hasCustomTokens() const;
    QList<platform::Value> heldValues() const;
    bool matchesSingleRegex(const QString& text, qint64 occurrence, bool isContent) const;
    bool matchesWithDates(const QString& text, qint64 occurrence, bool isContent) const;
    bool matchesTextUsingDateMatches(const QString& text, const DateMatches& dates, qsizetype start) const;
    void assignAll(const QString& text, bool isContent) const;
    qsizetype dateSegmentCount() const;

    platform::Array patternArray_;
    platform::Dictionary options_;
    mutable MatcherList matchers_;
    mutable std::optional<quint64> matchersOptions_;
    // What the match tokens held when the matchers were built.
    mutable QList<platform::Value> matchersHeldValues_;
    mutable std::optional<Range> matchedRange_;
};
