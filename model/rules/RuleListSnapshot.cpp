#include "model/rules/RuleListSnapshot.h"

ComVantorel_FerloRuleListSnapshot::List ComVantorel_FerloRuleListSnapshot::of(const platform::Array& rules) const
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (kept_ && keptArray_ == rules.identity() && matches(*kept_, rules))
        return kept_;
    auto fresh = std::make_shared<std::vector<Entry>>();
    fresh->reserve(static_cast<std::size_t>(rules.count()));
    for (const platform::Value& element : rules) {
        if (auto rule = element.as<ComVantorel_FerloRule>())
            fresh->push_back({std::move(rule), element});
    }
    kept_ = std::move(fresh);
    keptArray_ = rules.identity();
    return kept_;
}

bool ComVantorel_FerloRuleListSnapshot::matches(const std::vector<Entry>& kept, const platform::Array& rules)
{
    // Elements that are no rules were left out of the kept list, so a
    // length that differs does not tell the lists apart by itself.
    auto entry = kept.begin();
    for (const platform::Value& element : rules) {
        if (!element.isObject())
            continue;
        const platform::ObjectPtr object = element.toObject();
        if (entry == kept.end() || object.get() != static_cast<const platform::Object*>(entry->rule.get())) {
            // An object that is no rule was passed over when the list was made.
            if (!std::dynamic_pointer_cast<ComVantorel_FerloRule>(object))
                continue;
            return false;
        }
        ++entry;
    }
    return entry == kept.end();
}
