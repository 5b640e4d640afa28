#pragma once

#include "platform/core/Object.h"

#include <memory>

// "Any Existing Tags" while it is a token of a tag field: it stands for
// whatever tags a file has. Stored values hold null in its place; the tag
// field turns one into the other. All of them are equal.
class ComVantorel_FerloExistingTagsToken final : public platform::Object {
public:
    static std::shared_ptr<ComVantorel_FerloExistingTagsToken> make();

    QString className() const override { return QStringLiteral("ExistingTagsToken"); }
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override { return 1; }
    platform::ObjectPtr copy() const override { return make(); }
};
