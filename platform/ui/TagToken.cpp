/*
 * Compares tag tokens by name, case included: tokens made separately with one name are equal and
 * hash alike, and other kinds of object never match.
 */
#include "platform/ui/TagToken.h"

#include <QHash>

namespace platform::ui {

std::shared_ptr<TagToken> TagToken::withName(const QString& name)
{
    auto token = std::make_shared<TagToken>();
    token->name_ = name;
    return token;
}

bool TagToken::isEqual(const Object& other) const
{
    const auto* tag = dynamic_cast<const TagToken*>(&other);
    return tag && tag->name_ == name_;
}

std::size_t TagToken::hash() const { return qHash(name_); }

} // namespace platform::ui
