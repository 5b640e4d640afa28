#include "platform/core/DateComponentsValue.h"

#include "platform/core/ClassRegistry.h"
#include "platform/core/KeyedArchiver.h"
#include "platform/core/KeyedUnarchiver.h"

#include <mutex>
#include <utility>

namespace platform {

namespace {

using Component = DateComponents::Component;

const std::pair<Component, QString>& keyAt(std::size_t index)
{
    static const std::pair<Component, QString> keys[] = {
        {Component::Year, QStringLiteral("NS.year")},       {Component::Month, QStringLiteral("NS.month")},
        {Component::WeekOfYear, QStringLiteral("NS.weekOfYear")}, {Component::Day, QStringLiteral("NS.day")},
        {Component::Hour, QStringLiteral("NS.hour")},       {Component::Minute, QStringLiteral("NS.minute")},
        {Component::Second, QStringLiteral("NS.second")},
    };
    return keys[index];
}

constexpr std::size_t componentCount = 7;

} // namespace

void DateComponentsValue::registerClass()
{
    static std::once_flag once;
    std::call_once(once, [] { ClassRegistry::add<DateComponentsValue>(); });
}

bool DateComponentsValue::isEqual(const Object& other) const
{
    const auto* value = dynamic_cast<const DateComponentsValue*>(&other);
    return value && value->components_ == components_;
}

std::size_t DateComponentsValue::hash() const
{
    return qHash(components_.description());
}

void DateComponentsValue::encodeWithCoder(KeyedArchiver& coder) const
{
    for (std::size_t i = 0; i < componentCount; ++i)
        if (const auto value = components_.value(keyAt(i).first))
            coder.encodeInteger(keyAt(i).second, *value);
}

bool DateComponentsValue::initWithCoder(KeyedUnarchiver& coder)
{
    for (std::size_t i = 0; i < componentCount; ++i)
        if (coder.containsValue(keyAt(i).second))
            components_.setValue(keyAt(i).first, coder.decodeInteger(keyAt(i).second));
    return !coder.hasFailed();
}

} // namespace platform
