#pragma once

#include "platform/core/Object.h"

#include <optional>
#include <vector>

// A list of numbers handed out one at a time: retry delays, sleeps between
// passes. What comes after the last value depends on the behaviour:
// - RepeatLast (0): the last value again, for ever (5, 30, 3600, 3600, ...);
// - Restart (1): the values again from the first (2, 4, 8, 2, 4, 8, ...).
// An empty sequence answers none.
//
// A sequence is a cursor: copy() makes an independent sequence at the same
// position. Equality and hash look at the values and the behaviour only.
//
// Keyed coding keys: "values" (array of reals), "behavior" (integer 0 or 1),
// "index" (integer: how many values were handed out since the start or the
// last restart).
class ComVantorel_PemmetSequence final : public platform::Object {
public:
    enum Behavior : int { RepeatLast = 0, Restart = 1 };

    static QString archivedClassName() { return QStringLiteral("ComVantorel_PemmetSequence"); }

    // An empty sequence, for decoding.
    ComVantorel_PemmetSequence() = default;
    explicit ComVantorel_PemmetSequence(std::vector<double> values, Behavior behavior = RepeatLast);

    // The next number, or none for an empty sequence.
    std::optional<double> nextObject();
    // Back to the first value.
    void reset() { index_ = 0; }

    const std::vector<double>& values() const { return values_; }
    Behavior behavior() const { return behavior_; }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    // "(5, 30, 300) repeating the last" or "... restarting".
    QString description() const override;
    platform::ObjectPtr copy() const override;
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

private:
    std::vector<double> values_;
    Behavior behavior_ = RepeatLast;
    std::size_t index_ = 0;
};
