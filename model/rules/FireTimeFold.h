#pragma once

#include <optional>

// Folds the answers of several conditions into the answer of the group and
// the time at which that answer can next change: the parts of an AND or OR,
// or the sub-files and siblings a targeted compound tests.
//
// An "all" group (AND, all sub-files, all siblings) holds while every answer
// holds; an "any" group (OR, any sub-file, any sibling) while one does.
// Times are seconds since the reference date, never is
// pemmetMaxTimeInterval and 0 means no time yet. The group keeps two times:
// - the true-time, when a group that holds can stop holding: for "all" the
//   earliest time of the matching answers; for "any" the latest;
// - the false-time, when a group that fails can start holding: for "all"
//   the latest time of the failing answers; for "any" the earliest.
// A time of never does not move a latest time (it would hide the others).
//
// An answer settles the group when the group's result can no longer change
// and no later time matters: without times, a failing answer for "all" and
// a matching one for "any"; with times, such an answer that will never
// change and does not poll (the group's time then becomes never).
class ComVantorel_FerloFireTimeFold {
public:
    enum class Kind { all, any };

    explicit ComVantorel_FerloFireTimeFold(Kind kind);

    // Adds one answer: its result, its fire time (nothing when no time was
    // asked for) and whether it polls. True when this answer settles the group.
    bool add(bool result, std::optional<double> fireTime, bool polls);

    bool result() const { return result_; }
    double trueTime() const { return trueTime_; }
    double falseTime() const { return falseTime_; }
    // The group's fire time: the earlier of the two times when both are
    // set, else the one that is.
    double fireTime() const { return combined(trueTime_, falseTime_); }
    static double combined(double trueTime, double falseTime);

private:
    Kind kind_;
    bool result_;
    double trueTime_;
    double falseTime_;
};
