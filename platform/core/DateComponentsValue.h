#pragma once

#include "platform/core/DateComponents.h"
#include "platform/core/Object.h"

#include <memory>

namespace platform {

// DateComponents as an object, so that it can stand in a Value and in keyed
// archives (a date adjustment of a token, "one day later"). Archived as
// "NSDateComponents" with the defined components under "NS.year",
// "NS.month", "NS.weekOfYear", "NS.day", "NS.hour", "NS.minute" and
// "NS.second"; undefined ones are not written.
class DateComponentsValue final : public Object {
public:
    static QString archivedClassName() { return QStringLiteral("NSDateComponents"); }
    // Registers the class; calling it again does nothing.
    static void registerClass();

    DateComponentsValue() = default;
    explicit DateComponentsValue(const DateComponents& components) : components_(components) {}
    static std::shared_ptr<DateComponentsValue> make(const DateComponents& components)
    {
        return std::make_shared<DateComponentsValue>(components);
    }

    const DateComponents& components() const { return components_; }

    QString className() const override { return archivedClassName(); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    // The components' description, "{day 1}".
    QString description() const override { return components_.description(); }
    ObjectPtr copy() const override { return make(components_); }
    void encodeWithCoder(KeyedArchiver& coder) const override;
    bool initWithCoder(KeyedUnarchiver& coder) override;

private:
    DateComponents components_;
};

} // namespace platform
