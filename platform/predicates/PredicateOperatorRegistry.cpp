#include "platform/predicates/PredicateOperatorRegistry.h"

#include <QHash>

#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct Table {
    std::shared_mutex mutex;
    QHash<QString, PredicateOperatorRegistry::Function> functions;
};

Table& table()
{
    static Table t;
    return t;
}

} // namespace

void PredicateOperatorRegistry::registerOperator(const QString& selector, Function function)
{
    Table& t = table();
    std::unique_lock lock(t.mutex);
    t.functions.insert(selector, std::move(function));
}

bool PredicateOperatorRegistry::isRegistered(const QString& selector)
{
    Table& t = table();
    std::shared_lock lock(t.mutex);
    return t.functions.contains(selector);
}

PredicateOperatorRegistry::Function PredicateOperatorRegistry::find(const QString& selector)
{
    Table& t = table();
    std::shared_lock lock(t.mutex);
    return t.functions.value(selector);
}

} // namespace platform
