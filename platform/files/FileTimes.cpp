/*
 * Turns statx timestamps into dates and picks one creation date for an item. creationDateOfPath()
 * makes the system call and hands the result to creationDate(), which reads only the times marked
 * present in stx_mask.
 */
#include "platform/files/FileTimes.h"

#include "platform/files/NativePath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace platform {

Date FileTimes::dateOf(const struct statx_timestamp& time)
{
    // 5 s and 500000000 ns give 5.5. For present-day times a double moves in steps of about 0.24
    // microseconds, so nearly equal timestamps can give one date.
    return Date::fromUnixTime(double(time.tv_sec) + double(time.tv_nsec) / 1e9);
}

std::optional<Date> FileTimes::creationDate(const struct statx& info)
{
    if ((info.stx_mask & STATX_BTIME) && (info.stx_btime.tv_sec != 0 || info.stx_btime.tv_nsec != 0))
        return dateOf(info.stx_btime);
    std::optional<Date> earliest;
    if (info.stx_mask & STATX_MTIME)
        earliest = dateOf(info.stx_mtime);
    if (info.stx_mask & STATX_CTIME) {
        const Date changed = dateOf(info.stx_ctime);
        earliest = earliest ? std::min(*earliest, changed) : changed;
    }
    return earliest;
}

std::optional<Date> FileTimes::creationDateOfPath(const QString& path, Error* error)
{
    struct statx info {};
    if (::statx(AT_FDCWD, NativePath::encode(path).constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_MTIME | STATX_CTIME | STATX_BTIME, &info)
        != 0) {
        fail(error, posixError(errno, QStringLiteral("Could not read the attributes of %1").arg(path)));
        return std::nullopt;
    }
    return creationDate(info);
}

} // namespace platform
