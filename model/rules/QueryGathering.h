#pragma once

#include "platform/core/Value.h"

#include <QStringList>

// Gathers what a query answers over a list of objects, in list order: a
// rule set asks each of its rules, the rule-set class each cached set.
struct ComVantorel_FerloQueryGathering {
    // Every answer, repeats kept. `items` holds pointers; `query` is a
    // member answering a platform::Array.
    template <typename Items, typename Query>
    static platform::Array values(const Items& items, Query query)
    {
        platform::Array all;
        for (const auto& item : items)
            for (const platform::Value& value : ((*item).*query)())
                all.append(value);
        return all;
    }

    // The same for a member answering a QStringList; `distinct` keeps each name once.
    template <typename Items, typename Query>
    static QStringList names(const Items& items, Query query, bool distinct)
    {
        QStringList all;
        for (const auto& item : items)
            for (const QString& name : ((*item).*query)())
                if (!distinct || !all.contains(name))
                    all.append(name);
        return all;
    }
};
