#pragma once

#include "platform/core/Object.h"

#include <QString>

#include <memory>

namespace platform::ui {

// One plain tag as a tag field holds it: a token that stands for its name.
// Two tags with the same name are equal; the field's value gives the name.
class TagToken final : public Object {
public:
    static std::shared_ptr<TagToken> withName(const QString& name);

    const QString& name() const { return name_; }

    QString className() const override { return QStringLiteral("TagToken"); }
    bool isEqual(const Object& other) const override;
    std::size_t hash() const override;
    QString description() const override { return name_; }
    ObjectPtr copy() const override { return withName(name_); }

private:
    QString name_;
};

} // namespace platform::ui
