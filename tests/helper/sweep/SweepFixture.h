#pragma once

#include "helper/sweep/FerloAppSweepJobs.h"
#include "model/engine/AppSweepEntry.h"
#include "pemmet/ScopedSystemInfo.h"
#include "tests/support/TestSupport.h"
#include "tests/support/widgets/WidgetTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <memory>

namespace sweeptest {

// A home folder of the test's own: HOME and the XDG folders point into a
// temporary folder, beside a folder "outside" the home that nothing may touch.
struct FixtureHome {
    QTemporaryDir root;
    QString home = root.path() + QStringLiteral("/home/user");
    QString outside = root.path() + QStringLiteral("/outside");
    // Where the worker would have prepared the sweep folder.
    QString destination = home + QStringLiteral("/.local/share/Trash/files/Writer Support Files");
    std::unique_ptr<ComVantorel_PemmetScopedSystemInfo> systemInfo;

    FixtureHome()
    {
        QDir().mkpath(home);
        QDir().mkpath(outside);
        QDir().mkpath(destination);
        qputenv("HOME", home.toUtf8());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
        qputenv("XDG_STATE_HOME", (home + QStringLiteral("/.local/state")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toUtf8());
        // Only the volumes of the test's own folder, for this process's
        // Trash and for trash-list.
        qputenv(tableVariable(), QFile::encodeName(ferlotest::ownMountTable(root.path())));
        // The process keeps the system info it made on first use, which
        // would hold an earlier test's home: this test's is installed.
        systemInfo = std::make_unique<ComVantorel_PemmetScopedSystemInfo>(std::make_shared<ComVantorel_PemmetSystemInfo>(
            ComVantorel_PemmetSystemInfo::Roots{QProcessEnvironment::systemEnvironment()}));
    }

    ~FixtureHome() { qunsetenv(tableVariable()); }

    static const char* tableVariable()
    {
        static const QByteArray name = ComVantorel_PemmetSystemInfo::mountTableVariable().toLatin1();
        return name.constData();
    }

    FerloAppSweepJobs::Locations locations() const { return FerloAppSweepJobs::Locations::current(); }

    // Writes `contents` to `path` (below the home unless absolute).
    QString write(const QString& path, const QByteArray& contents = "data") const
    {
        const QString absolute = path.startsWith(QLatin1Char('/')) ? path : home + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(absolute).path());
        QFile file(absolute);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()) << absolute.toStdString();
        return absolute;
    }

    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static FerloAppSweepEntryPtr entry(const QString& path, quint64 type = 0, bool suggested = true)
    {
        auto made = ComVantorel_FerloAppSweepEntry::appSweepEntryWithPath(path, type);
        made->setSuggested(suggested);
        return made;
    }
};

// Runs `job` on a thread of its own, as the service does, while this thread
// serves the bus (the fake service manager lives here).
template <typename Job>
auto runOffMainThread(Job job)
{
    auto future = std::async(std::launch::async, std::move(job));
    while (future.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return future.get();
}

using ferlotest::processEventsUntil;

} // namespace sweeptest
