#pragma once

#include "FileTestHelpers.h"

#include "platform/core/Clock.h"
#include "platform/files/MountTable.h"
#include "tests/support/TestSupport.h"
#include "platform/files/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <unistd.h>

// A home Trash in a temporary folder, a work folder beside it, a mount table
// of the test's own (the volumes that hold the folder: see
// ferlotest::ownMountTable) to which a test can add volumes of its own
// (folders that the table calls mount points), and a clock that stands still.
class TrashFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        base = QDir(root_.path()).canonicalPath();
        homeTrash = base + QStringLiteral("/data/Trash");
        work = base + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(work));
        mountInfo = ferlotest::ownMountTable(base);
        ASSERT_FALSE(mountInfo.isEmpty());
    }

    platform::Trash trash() const { return platform::Trash(homeTrash, mountInfo); }
    static QString uid() { return QString::number(::geteuid()); }

    // Makes `path` a volume of its own in the test's mount table.
    QString addVolume(const QString& name, const QByteArray& type = "ext4")
    {
        const QString path = base + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        addMountLine(path, type);
        return path;
    }
    void addMountLine(const QString& mountPoint, const QByteArray& type = "ext4", const QByteArray& options = "rw,relatime")
    {
        QFile table(mountInfo);
        EXPECT_TRUE(table.open(QIODevice::Append));
        const QByteArray point = ferlotest::mountField(mountPoint);
        ++volumes_;
        table.write(QByteArray::number(90000 + volumes_) + " 1 0:" + QByteArray::number(250 + volumes_) + " / "
                    + point + " " + options + " - " + type + " /dev/fake" + QByteArray::number(volumes_) + " rw\n");
    }

    static bool writeFile(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }
    static QByteArray readFile(const QString& path) { return filetest::readFile(path); }
    static bool exists(const QString& path) { return filetest::exists(path); }

    static QString infoFile(const QString& trashPath, const QString& name)
    {
        return trashPath + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
    }

    // The clock's time as the info file must show it: local time, to the second.
    static QByteArray localStamp(platform::Date date)
    {
        const time_t t = time_t(date.toUnixTime());
        struct tm parts;
        localtime_r(&t, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
        return QByteArray(text);
    }

    QString base;
    QString homeTrash;
    QString work;
    QString mountInfo;
    platform::ManualClock clock{platform::Date(737000000.0)}; // 2024-05-10
    platform::ScopedClock scopedClock{clock};

private:
    QTemporaryDir root_;
    int volumes_ = 0;
};
