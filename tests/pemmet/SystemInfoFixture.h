#pragma once

#include "pemmet/ScopedSystemInfo.h"
#include "pemmet/SystemInfo.h"

#include "platform/files/MountTable.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

// Texts in failure messages as text, not as lists of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// A user of our own in a temporary folder: a home, XDG folders, a login
// session folder and a mount table of the test's own (the volumes that hold
// the folder and those mounted in it: ferlotest::ownMountTable) to which a
// test can add volumes (folders that the table calls mount points). The
// system information made from them is installed for the test's duration,
// and the environment hands the table to the programs a test starts, so the
// Trash, the file manager and aliases all work inside the temporary folder
// and never reach the Trash of the machine's other disks.
class SystemInfoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        base = QDir(root_.path()).canonicalPath();
        home = base + QStringLiteral("/home");
        dataHome = base + QStringLiteral("/data");
        work = home + QStringLiteral("/work");
        ASSERT_TRUE(QDir().mkpath(work));
        mountInfo = ferlotest::ownMountTable(base);
        ASSERT_FALSE(mountInfo.isEmpty());
        environment.insert(QStringLiteral("HOME"), home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
        environment.insert(QStringLiteral("XDG_STATE_HOME"), base + QStringLiteral("/state"));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), base + QStringLiteral("/cache"));
        // Our programs that a test starts in this environment see the same volumes.
        environment.insert(ComVantorel_PemmetSystemInfo::mountTableVariable(), mountInfo);
        install();
    }

    ComVantorel_PemmetSystemInfo::Roots roots() const
    {
        ComVantorel_PemmetSystemInfo::Roots r;
        r.environment = environment;
        r.mountTableSource = mountInfo;
        r.loginRuntimeRoot = base + QStringLiteral("/run/systemd");
        r.userId = 4321;
        return r;
    }

    // Makes (again) the system information from the fixture's settings and installs it.
    void install()
    {
        scoped_.reset();
        info = std::make_shared<const ComVantorel_PemmetSystemInfo>(roots());
        scoped_.emplace(info);
    }

    // Makes `name` below the base folder a volume of its own in the mount table.
    QString addVolume(const QString& name, const QByteArray& type = "ext4", const QByteArray& source = "/dev/fake")
    {
        const QString path = base + QLatin1Char('/') + name;
        EXPECT_TRUE(QDir().mkpath(path));
        QFile table(mountInfo);
        EXPECT_TRUE(table.open(QIODevice::Append));
        ++volumes_;
        table.write(QByteArray::number(90000 + volumes_) + " 1 0:" + QByteArray::number(250 + volumes_) + " / "
                    + ferlotest::mountField(path) + " rw,relatime - " + type + " " + source + " rw\n");
        return path;
    }

    // Takes the volume at `path` out of the mount table, as an unmount would.
    void removeVolume(const QString& path)
    {
        QFile table(mountInfo);
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        QByteArray kept;
        const QByteArray point = " " + ferlotest::mountField(path) + " ";
        for (const QByteArray& line : table.readAll().split('\n')) {
            if (!line.isEmpty() && !line.contains(point))
                kept += line + '\n';
        }
        table.close();
        ASSERT_TRUE(writeFile(mountInfo, kept));
    }

public:
    static bool writeFile(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data) == data.size();
    }

    static bool exists(const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); }

protected:

    QString base;
    QString home;
    QString dataHome;
    QString work;
    QString mountInfo;
    QProcessEnvironment environment;
    std::shared_ptr<const ComVantorel_PemmetSystemInfo> info;

private:
    QTemporaryDir root_;
    int volumes_ = 0;
    std::optional<ComVantorel_PemmetScopedSystemInfo> scoped_;
};
