#include "platform/files/DiskUsage.h"

#include "platform/files/DirectoryEntries.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/NativePath.h"

#include <QPair>
#include <QSet>

#include <sys/stat.h>

namespace platform {

namespace {

class Count {
public:
    bool add(int directoryFd, const QByteArray& name, const QString& displayPath, Error* error);
    quint64 total() const { return total_; }

private:
    QSet<QPair<dev_t, ino_t>> linked_;
    quint64 total_ = 0;
};

bool Count::add(int directoryFd, const QByteArray& name, const QString& displayPath, Error* error)
{
    struct stat status;
    if (!DirectoryEntries::statEntry(directoryFd, name, &status, displayPath, error))
        return false;
    if (!S_ISDIR(status.st_mode) && status.st_nlink > 1) {
        const QPair<dev_t, ino_t> key(status.st_dev, status.st_ino);
        if (linked_.contains(key))
            return true;
        linked_.insert(key);
    }
    total_ += quint64(status.st_blocks) * 512u;
    if (!S_ISDIR(status.st_mode))
        return true;
    return DirectoryEntries::forEachChild(
        directoryFd, name, displayPath,
        [this, error](int folderFd, const QByteArray& child, const QString& childPath) {
            return add(folderFd, child, childPath, error);
        },
        error);
}

} // namespace

std::optional<quint64> DiskUsage::ofEntry(int directoryFd, const QByteArray& name, const QString& displayPath,
                                          Error* error)
{
    Count count;
    if (!count.add(directoryFd, name, displayPath, error))
        return std::nullopt;
    return count.total();
}

} // namespace platform
