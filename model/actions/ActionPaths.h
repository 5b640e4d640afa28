#pragma once

#include "platform/files/NativePath.h"

#include <QString>

#include <sys/stat.h>

// Path text and item tests the action kinds and the worker share. Items are
// looked at without following a final symbolic link, and two paths name one
// item when device and inode agree (never by comparing names).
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

    static bool isSameItem(const QString& first, const QString& second)
    {
        struct stat a, b;
        return ::lstat(platform::NativePath::encode(first).constData(), &a) == 0
            && ::lstat(platform::NativePath::encode(second).constData(), &b) == 0 && a.st_dev == b.st_dev
            && a.st_ino == b.st_ino;
    }
};
