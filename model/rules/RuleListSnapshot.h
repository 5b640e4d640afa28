#pragma once

#include "model/rules/Rule.h"
#include "platform/core/Value.h"

#include <memory>
#include <mutex>
#include <vector>

// The rules of a set as typed pointers, next to the values the set's array
// holds them in, kept between calls for as long as the array holds the same
// rules in the same order.
//
// A pass asks for a set's rules once per item. Casting every element and
// copying the list each time cost more than the evaluation of cheap rules;
// the array is edited in place (by the pane, by sets sharing one file), so
// the kept list is checked against it on every call, which only compares
// the objects the elements hold. A caller holds the list it was given while
// rules run: an action that edits the array leaves that list as it was.
class ComVantorel_FerloRuleListSnapshot {
public:
    struct Entry {
        ComVantorel_FerloRulePtr rule;
        // The element of the array that holds `rule`: what a context names
        // the rule by without boxing it again.
        platform::Value value;
    };
    using List = std::shared_ptr<const std::vector<Entry>>;

    ComVantorel_FerloRuleListSnapshot() = default;
    // A copy keeps nothing: it is made again on its first use.
    ComVantorel_FerloRuleListSnapshot(const ComVantorel_FerloRuleListSnapshot&) {}
    ComVantorel_FerloRuleListSnapshot& operator=(const ComVantorel_FerloRuleListSnapshot&) { return *this; }

    // The rules of `rules` in order; elements that are no rules are passed over.
    List of(const platform::Array& rules) const;

private:
    static bool matches(const std::vector<Entry>& kept, const platform::Array& rules);

    mutable std::mutex mutex_;
    mutable List kept_;
    mutable const void* keptArray_ = nullptr;
};
