/*
 * Keeps a single-shot timer aimed at an absolute date and swaps the log for an empty one when the
 * clock reaches it. scheduleLogRotation either rotates at once or arms the timer; a time-out goes
 * to fireIfDue, which rotates or waits longer, and rotateLogs arms the next date itself, so the
 * cycle goes on. rotationDate_ is set only while a rotation is pending. Alongside, a folder
 * watcher calls reopenLogIfMoved, which compares the open descriptor with the file at the log's
 * path.
 */
#include "helper/upkeep/FerloLogRotation.h"

#include "model/files/Common.h"
#include "pemmet/Logging.h"
#include "pemmet/ThreadSafeManager.h"
#include "platform/core/Clock.h"
#include "platform/core/PreferenceDomain.h"
#include "platform/files/FileTimes.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

using Common = ComVantorel_FerloCommon;

namespace {

QDateTime toDateTime(platform::Date date, const QTimeZone& zone)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(date.toUnixTime() * 1000.0), zone);
}

platform::Date fromDateTime(const QDateTime& dateTime)
{
    return platform::Date::fromUnixTime(double(dateTime.toMSecsSinceEpoch()) / 1000.0);
}

} // namespace

QString FerloLogRotation::logPath()
{
    // An empty or relative value falls back to the default path.
    const QString chosen = Common::preferences()->stringValue(Common::logFileKey);
    return QDir::isAbsolutePath(chosen) ? chosen : Common::ferloLogFilePath();
}

FerloLogRotation::FerloLogRotation(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &FerloLogRotation::fireIfDue);
    connect(&folderWatcher_, &QFileSystemWatcher::directoryChanged, this, &FerloLogRotation::reopenLogIfMoved);
}

platform::Date FerloLogRotation::nextRotationDate(platform::Date now, const QTimeZone& zone)
{
    // The weekday is the one in the given zone, not in UTC. Monday gives 7 - 1 = 6 days ahead,
    // Saturday 7 - 6 = 1, and Sunday 7 - 0 = 7.
    const QDate today = toDateTime(now, zone).date();
    // Qt counts Monday 1 to Sunday 7: Sunday is 7 - dayOfWeek days ahead,
    // and a whole week ahead when today is Sunday.
    const int ahead = 7 - today.dayOfWeek() % 7;
    return fromDateTime(QDateTime(today.addDays(ahead), QTime(1, 0), zone));
}

void FerloLogRotation::scheduleLogRotation()
{
    watchLogFolder();
    if (timer_.isActive()) {
        PemmetLog(QStringLiteral("DEBUG: Log rotation timer already set"));
        return;
    }
    const platform::Date now = platform::Clock::currentDate();
    const QString log = logPath();
    if (QFileInfo::exists(log)) {
        // A creation date that cannot be read is only logged; the timer is then armed as for a
        // young log.
        const std::optional<platform::Date> created = platform::FileTimes::creationDateOfPath(log);
        if (!created)
            PemmetLog(QStringLiteral("DEBUG: Could not get creation date for log file: %1").arg(log));
        else if (now.timeIntervalSince(*created) > rotationAge)
            return rotateLogs();
    }
    armTimer();
}

void FerloLogRotation::armTimer()
{
    const platform::Date now = platform::Clock::currentDate();
    rotationDate_ = nextRotationDate(now, zone_);
    PemmetLog(QStringLiteral("DEBUG: Scheduling log rotation for %1.")
                  .arg(toDateTime(*rotationDate_, zone_).toString(Qt::ISODate)));
    const double seconds = std::max(0.0, rotationDate_->timeIntervalSince(now));
    // A QTimer holds at most ~24 days; the date is at most a week away.
    timer_.start(int(std::min(seconds * 1000.0, 8.0 * 86400.0 * 1000.0)));
}

void FerloLogRotation::fireIfDue()
{
    if (!rotationDate_)
        return;
    const platform::Date now = platform::Clock::currentDate();
    if (now < *rotationDate_) {
        // Woken early (a clock change, a wake from sleep): wait for the rest.
        timer_.start(int(std::min(rotationDate_->timeIntervalSince(now) * 1000.0, 8.0 * 86400.0 * 1000.0)));
        return;
    }
    rotateLogs();
}

void FerloLogRotation::rotateLogs()
{
    PemmetLog(QStringLiteral("DEBUG: Rotating logs."));
    // Cleared first because a direct call may come while a rotation is still pending; armTimer
    // sets both again at the end.
    timer_.stop();
    rotationDate_.reset();
    const QString log = logPath();
    // The file name comes from the default old-log path but the folder from the current log, which
    // keeps the rename within one folder.
    const QString previous = QFileInfo(log).dir().filePath(QFileInfo(Common::ferloOldLogFilePath()).fileName());
    const ComVantorel_PemmetThreadSafeManager files;
    // rename() would replace an existing target, so the older log is recycled before the current
    // one takes its name.
    if (QFileInfo::exists(previous))
        files.pemmetPosixRecyclePath(previous);
    if (::rename(QFile::encodeName(log).constData(), QFile::encodeName(previous).constData()) != 0)
        PemmetLog(QStringLiteral("Error rotating log file %1: %2").arg(log, QString::fromLocal8Bit(strerror(errno))));
    // Append mode creates a missing file, and keeps the contents if the rename failed and the log
    // is still in place.
    QFile fresh(log);
    if (!fresh.open(QIODevice::WriteOnly | QIODevice::Append))
        PemmetLog(QStringLiteral("Error creating log file: %1").arg(fresh.errorString()));
    fresh.close();
    // An open descriptor follows the renamed file, so logging has to be closed and set up again
    // before lines reach the new one.
    Common::closeLog();
    Common::initializeLogging();
    if (afterRotation_)
        afterRotation_();
    // The fresh log is not checked for age: it was just made.
    watchLogFolder();
    armTimer();
}

void FerloLogRotation::reopenLogIfMoved()
{
    const int descriptor = Common::logDescriptor();
    if (descriptor < 0)
        return;
    // Device and inode together identify a file whatever its name. If the path is gone or names
    // another inode, logging is re-opened; an ordinary change in the folder leaves both equal and
    // ends here.
    struct stat open {};
    struct stat named {};
    const bool sameFile = ::fstat(descriptor, &open) == 0 &&
                          ::stat(QFile::encodeName(logPath()).constData(), &named) == 0 &&
                          open.st_dev == named.st_dev && open.st_ino == named.st_ino;
    if (sameFile)
        return;
    Common::initializeLogging();
    PemmetLog(QStringLiteral("The log file was moved away; logging to %1 again.").arg(logPath()));
}

void FerloLogRotation::watchLogFolder()
{
    // The log's path depends on a preference, so a folder watched earlier is dropped once the log
    // lives elsewhere.
    const QString folder = QFileInfo(logPath()).absolutePath();
    if (!folderWatcher_.directories().contains(folder)) {
        if (!folderWatcher_.directories().isEmpty())
            folderWatcher_.removePaths(folderWatcher_.directories());
        folderWatcher_.addPath(folder);
    }
}
