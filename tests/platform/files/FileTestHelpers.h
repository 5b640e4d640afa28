#pragma once

// Small helpers for the file tests: items are made and read through native
// (byte) paths so that names which are not UTF-8 can be used as well.

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace filetest {

inline QByteArray native(const QString& path) { return QFile::encodeName(path); }

// A name that is not valid UTF-8 (Latin-1 "café.txt").
inline QByteArray latin1Name() { return QByteArray("caf\xe9.txt"); }

inline void writeFile(const QByteArray& path, const QByteArray& data, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
    ::close(fd);
}

inline void writeFile(const QString& path, const QByteArray& data, mode_t mode = 0644)
{
    writeFile(native(path), data, mode);
}

inline QByteArray readFile(const QByteArray& path)
{
    QFile file;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return QByteArray("<unreadable>");
    return file.readAll();
}

inline QByteArray readFile(const QString& path) { return readFile(native(path)); }

inline bool exists(const QByteArray& path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0;
}

inline bool exists(const QString& path) { return exists(native(path)); }

inline struct stat lstatOf(const QByteArray& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.constData(), &info), 0) << path.constData();
    return info;
}

inline struct stat lstatOf(const QString& path) { return lstatOf(native(path)); }

// The user attributes of an item (never following a link), sorted, as "name=value;".
inline QByteArray userAttributes(const QByteArray& path)
{
    char names[4096];
    const ssize_t size = ::llistxattr(path.constData(), names, sizeof names);
    QList<QByteArray> entries;
    for (const QByteArray& name : QByteArray(names, size > 0 ? size : 0).split('\0')) {
        if (!name.startsWith("user."))
            continue;
        char value[4096];
        const ssize_t length = ::lgetxattr(path.constData(), name.constData(), value, sizeof value);
        entries.append(name + '=' + QByteArray(value, length > 0 ? length : 0) + ';');
    }
    std::sort(entries.begin(), entries.end());
    return entries.join();
}

// What a move or copy must keep of each item under `root` (the item itself
// included, as "."): type, permission bits, modification time in nanoseconds,
// contents or link target, and user attributes.
inline QMap<QByteArray, QByteArray> snapshot(const QByteArray& root, const QByteArray& relative = ".")
{
    QMap<QByteArray, QByteArray> items;
    const QByteArray path = relative == "." ? root : root + '/' + relative;
    struct stat info;
    if (::lstat(path.constData(), &info) != 0)
        return items;
    QByteArray description = QByteArray::number(info.st_mode, 8) + ' ' + QByteArray::number(qint64(info.st_mtim.tv_sec))
        + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) + ' ' + userAttributes(path) + ' ';
    if (S_ISREG(info.st_mode)) {
        description += readFile(path);
    } else if (S_ISLNK(info.st_mode)) {
        char target[4096];
        const ssize_t length = ::readlink(path.constData(), target, sizeof target);
        description += QByteArray(target, length > 0 ? length : 0);
    }
    items.insert(relative, description);
    if (S_ISDIR(info.st_mode)) {
        DIR* dir = ::opendir(path.constData());
        while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                items.insert(snapshot(root, relative == "." ? name : relative + '/' + name));
        }
        if (dir)
            ::closedir(dir);
    }
    return items;
}

// Sets an item's access and modification times (without following a link).
inline void setTimes(const QByteArray& path, qint64 seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW), 0) << path.constData();
}

// The entries of a folder, sorted.
inline QList<QByteArray> entries(const QByteArray& path)
{
    QList<QByteArray> names;
    DIR* dir = ::opendir(path.constData());
    while (const dirent* entry = dir ? ::readdir(dir) : nullptr) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    if (dir)
        ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// A temporary folder that is removed through native paths (QTemporaryDir
// alone cannot remove names that are not UTF-8), read-only folders included.
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    explicit TemporaryFolder(const QString& pattern) : dir_(pattern) {}
    ~TemporaryFolder()
    {
        if (!dir_.isValid())
            return;
        const QByteArray root = native(dir_.path());
        ::nftw(root.constData(), [](const char* path, const struct stat*, int type, FTW*) {
            if (type == FTW_D)
                ::chmod(path, 0700);
            return 0;
        }, 16, FTW_PHYS);
        ::nftw(root.constData(), [](const char* path, const struct stat*, int, FTW*) {
            ::remove(path);
            return 0;
        }, 16, FTW_DEPTH | FTW_PHYS);
    }

    static QString decode(const QByteArray& path) { return QFile::decodeName(path); }

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }
    QByteArray nativePath() const { return native(dir_.path()); }
    QByteArray nativePath(const QByteArray& name) const { return native(dir_.path()) + '/' + name; }

private:
    QTemporaryDir dir_;
};

} // namespace filetest
