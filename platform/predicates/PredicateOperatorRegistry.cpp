#include "platform/predicates/PredicateOperatorRegistry.h"

#include <QHash>

#include <atomic>
#include <mutex>
#include <shared_mutex>

namespace platform {

namespace {

struct Table {
    std::shared_mutex mutex;
    QHash<QString, PredicateOperatorRegistry::Function> functions;
    std::atomic<std::uint64_t> generation{1};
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
    t.generation.fetch_add(1, std::memory_order_release);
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

namespace platform {

std::uint64_t PredicateOperatorRegistry::generation()
{
    return table().generation.load(std::memory_order_acquire);
}

} // namespace platform
