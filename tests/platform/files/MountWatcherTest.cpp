#include "platform/files/MountWatcher.h"
#include "tests/support/CoreApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

using namespace platform;

namespace {

QCoreApplication* application()
{
    ferlotest::ensureCoreApplication("MountWatcherTest");
    return QCoreApplication::instance();
}

struct Recorder {
    QStringList events;
    void attach(MountWatcher& watcher)
    {
        QObject::connect(&watcher, &MountWatcher::mounted, [this](const QString& p) { events << QStringLiteral("+") + p; });
        QObject::connect(&watcher, &MountWatcher::unmounted, [this](const QString& p) { events << QStringLiteral("-") + p; });
    }
};

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
}

// Runs the event loop until the watcher has reported `event`; the bound only
// ends a broken test.
bool waitForEvent(MountWatcher& watcher, const Recorder& recorder, const QString& event)
{
    QEventLoop loop;
    const auto check = [&] {
        if (recorder.events.contains(event))
            loop.quit();
    };
    QObject::connect(&watcher, &MountWatcher::mounted, &loop, check, Qt::QueuedConnection);
    QObject::connect(&watcher, &MountWatcher::unmounted, &loop, check, Qt::QueuedConnection);
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    if (!recorder.events.contains(event))
        loop.exec();
    return recorder.events.contains(event);
}

} // namespace

TEST(MountWatcher, RescanReportsUnmountsThenMountsAndMovesAsBoth)
{
    application();
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("mountinfo"));
    ASSERT_TRUE(writeFile(source, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "2 1 0:30 / /media/usb rw - vfat /dev/sdb1 rw\n"
                                  "3 1 0:31 / /mnt/old rw - tmpfs tmpfs rw\n"));
    MountWatcher watcher(source);
    Recorder recorder;
    recorder.attach(watcher);
    Error error;
    ASSERT_TRUE(watcher.start(&error)) << error.toString().toStdString();
    EXPECT_TRUE(watcher.isWatching());
    EXPECT_TRUE(recorder.events.isEmpty()); // what is mounted at the start is not news

    ASSERT_TRUE(writeFile(source, "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                                  "3 1 0:31 / /mnt/new rw - tmpfs tmpfs rw\n"
                                  "4 1 0:32 / /media/My\\040Card rw - exfat /dev/sdc1 rw\n"));
    watcher.rescan();
    EXPECT_EQ(recorder.events, (QStringList{QStringLiteral("-/media/usb"), QStringLiteral("-/mnt/old"),
                                            QStringLiteral("+/mnt/new"), QStringLiteral("+/media/My Card")}));

    recorder.events.clear();
    watcher.rescan();
    EXPECT_TRUE(recorder.events.isEmpty());

    // A table that cannot be read changes nothing; the next good one is compared with the last good one.
    ASSERT_TRUE(writeFile(source, "garbage\n"));
    watcher.rescan();
    EXPECT_TRUE(recorder.events.isEmpty());
    EXPECT_EQ(watcher.table().entries().size(), 3u);
}

TEST(MountWatcher, ReportsARealMountAndUnmount)
{
    application();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString point = QDir(dir.path()).canonicalPath() + QStringLiteral("/point");
    ASSERT_TRUE(QDir().mkpath(point));

    MountWatcher watcher;
    Recorder recorder;
    recorder.attach(watcher);
    Error error;
    ASSERT_TRUE(watcher.start(&error)) << error.toString().toStdString();

    const QByteArray native = QFile::encodeName(point);
    if (::mount("ferlotest", native.constData(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "mount(2) not permitted here: " << std::strerror(errno);
    const bool sawMount = waitForEvent(watcher, recorder, QStringLiteral("+") + point);
    ASSERT_EQ(::umount2(native.constData(), MNT_DETACH), 0);
    EXPECT_TRUE(sawMount);
    EXPECT_TRUE(waitForEvent(watcher, recorder, QStringLiteral("-") + point));
}
