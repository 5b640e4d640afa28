#pragma once

#include "platform/files/FileIdentity.h"
#include "platform/files/NativePath.h"

#include <QString>

#include <sys/stat.h>
#include <fcntl.h>

#include <optional>

// Path text and item tests the action kinds and the worker share. Items are
// looked at without following a final symbolic link, and two paths name one
// item when their identities agree (platform::FileIdentity: volume, inode and
// birth time; never by comparing names).
struct ComVantorel_FerloActionPaths {
    static QString lastComponent(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

    static QString parentPath(const QString& path) { return parentView(path).toString(); }

    // parentPath() as a view into `path`, for the many parents that are
    // only compared, never kept.
    static QStringView parentView(const QString& path)
    {
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        return slash <= 0 ? QStringView(u"/") : QStringView(path).left(slash);
    }

    static QString joined(const QString& folder, const QString& name)
    {
        // Every move and rename joins its target: one buffer of the final size.
        const bool slashed = folder.endsWith(QLatin1Char('/'));
        QString path;
        path.reserve(folder.size() + name.size() + (slashed ? 0 : 1));
        path.append(folder);
        if (!slashed)
            path.append(QLatin1Char('/'));
        return path.append(name);
    }

    static bool exists(const QString& path)
    {
        struct stat status;
        return ::lstat(platform::NativePath::encode(path).constData(), &status) == 0;
    }

    // The identity of the item at `path` (link not followed, birth time
    // asked, no automount triggered); none when it cannot be read.
    static std::optional<platform::FileIdentity> identityOf(const QString& path)
    {
        struct statx info {};
        if (::statx(AT_FDCWD, platform::NativePath::encode(path).constData(),
                    AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
            return std::nullopt;
        return platform::FileIdentity::ofItem(info);
    }

    static bool isSameItem(const QString& first, const QString& second)
    {
        const std::optional<platform::FileIdentity> a = identityOf(first);
        return a && a == identityOf(second);
    }
};
