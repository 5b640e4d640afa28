#pragma once

#include "platform/core/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// The user-visible annotations of an item, kept in extended attributes: tags,
// comment, download source and colour label. A symbolic link is annotated
// itself, never its target (the kernel allows no "user." attributes on links,
// so reads answer "none" and writes fail with a clear error).
//
// Reading an item that has no such attribute, or lies on a file system without
// extended attributes, answers the empty value without error: such an item
// carries none. Writing an empty value removes the attribute.
class FileAnnotations {
public:
    static constexpr char tagsAttribute[] = "user.xdg.tags";
    static constexpr char commentAttribute[] = "user.xdg.comment";
    static constexpr char originUrlAttribute[] = "user.xdg.origin.url";
    static constexpr char referrerUrlAttribute[] = "user.xdg.referrer.url";
    static constexpr char labelAttribute[] = "user.ferlo.label";

    // Colour labels are 0 (none) to 7, stored as decimal text.
    static constexpr int maxLabel = 7;

    // Tags in TagList's comma-separated form.
    static std::optional<QStringList> tags(const QString& path, Error* error);
    static bool setTags(const QString& path, const QStringList& tags, Error* error);

    static std::optional<QString> comment(const QString& path, Error* error);
    static bool setComment(const QString& path, const QString& comment, Error* error);

    // Where a download came from, and the page that linked to it.
    static std::optional<QString> originUrl(const QString& path, Error* error);
    static bool setOriginUrl(const QString& path, const QString& url, Error* error);
    static std::optional<QString> referrerUrl(const QString& path, Error* error);
    static bool setReferrerUrl(const QString& path, const QString& url, Error* error);

    // A stored value that is not a number from 0 to 7 is an error, not 0.
    static std::optional<int> label(const QString& path, Error* error);
    static bool setLabel(const QString& path, int label, Error* error);
};

} // namespace platform
