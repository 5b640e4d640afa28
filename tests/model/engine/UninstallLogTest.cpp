#include "model/engine/UninstallLog.h"

#include "model/files/Common.h"
#include "platform/core/Clock.h"
#include "platform/files/LockFile.h"
#include "tests/model/engine/SoftwareFixture.h"
#include "tests/model/engine/UninstallLogEntry.h"

#include <gtest/gtest.h>

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Log = ComVantorel_FerloUninstallLog;

constexpr double day = 86400.0;

class UninstallLogTest : public SoftwareFixture {
protected:
    void SetUp() override
    {
        SoftwareFixture::SetUp();
        path = Log::defaultPath();
    }

    static platform::Dictionary entry(const QString& principal, platform::Date date = platform::Date(0.0))
    {
        return ferlotest::uninstallLogEntry(principal, date);
    }

    static QStringList principals(const std::optional<platform::Array>& entries)
    {
        QStringList names;
        for (const platform::Value& value : entries.value_or(platform::Array()))
            names.append(value.toDictionary().value("App Principal Name").toString());
        return names;
    }

    static mode_t modeOf(const QString& file)
    {
        struct stat status {};
        return ::lstat(QFile::encodeName(file).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
    }

    QByteArray contents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QString path;
};

TEST_F(UninstallLogTest, RoundTripsEntriesInAFolderOnlyTheUserCanUse)
{
    Log log;
    EXPECT_EQ(log.path(), ComVantorel_FerloCommon::ferloSharedPath() + "/Uninstall Log");
    EXPECT_FALSE(log.appendEntries(platform::Array()));
    ASSERT_TRUE(log.appendEntry(entry("Writer.desktop")));
    ASSERT_TRUE(log.appendEntries(platform::Array{entry("Sketcher.AppImage"), entry("Tools")}));

    EXPECT_EQ(principals(log.entries()), (QStringList{"Writer.desktop", "Sketcher.AppImage", "Tools"}));
    EXPECT_TRUE(log.entries()->at(0).isEqual(entry("Writer.desktop")));
    EXPECT_TRUE(contents().startsWith(QByteArray("\x00\x00\x00\x01", 4)));
    EXPECT_FALSE(contents().contains("Writer")); // enciphered
    EXPECT_EQ(modeOf(ComVantorel_FerloCommon::ferloSharedPath()), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(platform::LockFile::lockFilePathFor(path)) & 0022, 0u);
}

TEST_F(UninstallLogTest, ReadsEmptyShortAndNewerLogsAsDescribed)
{
    Log log;
    EXPECT_EQ(log.entries(), std::nullopt); // cannot be locked: it does not exist
    EXPECT_TRUE(log.hasEntriesSinceDate(platform::Date(0.0)));

    struct Case {
        const char* what;
        QByteArray bytes;
        bool readable;
    };
    const QList<Case> cases{{"empty", QByteArray(), true},
                            {"version only", QByteArray("\x00\x00\x00\x01", 4), false},
                            {"short version", QByteArray("\x00\x01", 2), false},
                            {"newer version", QByteArray("\x00\x00\x00\x02garbage", 11), false},
                            {"garbage", QByteArray("\x00\x00\x00\x01", 4) + QByteArray(300, 'x'), false}};
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFile(path, c.bytes));
        const std::optional<platform::Array> read = log.entries();
        EXPECT_EQ(read.has_value(), c.readable) << c.what;
        if (read) {
            EXPECT_TRUE(read->isEmpty()) << c.what;
        }
    }
}

TEST_F(UninstallLogTest, SetsADamagedLogAsideInsteadOfTrustingIt)
{
    ASSERT_TRUE(Log().appendEntry(entry("Old.desktop")));
    QByteArray damaged = contents();
    damaged[damaged.size() - 3] = char(damaged.at(damaged.size() - 3) ^ 0x20);
    ASSERT_TRUE(writeFile(path, damaged));

    Log log;
    EXPECT_EQ(log.entries(), std::nullopt);
    ASSERT_TRUE(log.appendEntry(entry("New.desktop")));
    EXPECT_EQ(principals(log.entries()), QStringList{"New.desktop"});
    QFile aside(path + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged);

    // A newer version is set aside the same way, beside the first.
    ASSERT_TRUE(writeFile(path, QByteArray("\x00\x00\x00\x02", 4) + "future"));
    ASSERT_TRUE(log.appendEntry(entry("Newer.desktop")));
    EXPECT_EQ(principals(log.entries()), QStringList{"Newer.desktop"});
    EXPECT_TRUE(QFileInfo::exists(QFileInfo(path).path() + "/Uninstall Log 2.damaged"));
}

TEST_F(UninstallLogTest, ReducesNamesToOneComponentAndCapsIcons)
{
    platform::Dictionary hostile = entry("../../.config/autostart");
    hostile.setValue("App Names", platform::Array{"..", "ok/../Writer", 42, QString("a") + QChar(0) + "b"});
    hostile.setValue("App Icon", QByteArray(Log::maxIconBytes + 1, 'i'));
    hostile.setValue("Unknown Key", "dropped");
    platform::Dictionary unusable = entry("..");
    platform::Dictionary withIcon = entry("Icon.desktop");
    withIcon.setValue("App Icon", QByteArray(100, 'i'));

    Log log;
    ASSERT_TRUE(log.appendEntries(platform::Array{hostile, unusable, withIcon}));
    const std::optional<platform::Array> read = log.entries();
    ASSERT_TRUE(read);
    ASSERT_EQ(read->count(), 2);
    const platform::Dictionary first = read->at(0).toDictionary();
    EXPECT_EQ(first.value("App Principal Name").toString(), "autostart");
    EXPECT_TRUE(first.value("App Names").toArray().isEqual(platform::Array{"Writer"}));
    EXPECT_FALSE(first.contains("App Icon"));
    EXPECT_FALSE(first.contains("Unknown Key"));
    EXPECT_EQ(read->at(1).toDictionary().value("App Icon").toData().size(), 100);

    // An unusable entry written by someone else makes the whole log untrusted.
    ASSERT_TRUE(log.lock());
    ASSERT_TRUE(log.writeEntries(platform::Array{entry("Fine.desktop"), unusable}));
    EXPECT_EQ(log.readEntries(), std::nullopt);
    log.unlock();
}

TEST_F(UninstallLogTest, NeverFollowsALinkInPlaceOfTheLogOrItsLock)
{
    const QString victim = work + "/victim";
    ASSERT_TRUE(writeFile(victim, "precious"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    ASSERT_TRUE(QFile::link(victim, path));

    Log log;
    ASSERT_TRUE(log.lock());
    EXPECT_EQ(log.readEntries(), std::nullopt);
    log.unlock();
    ASSERT_TRUE(log.appendEntry(entry("Writer.desktop")));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(principals(log.entries()), QStringList{"Writer.desktop"});
    QFile kept(victim);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "precious");

    const QString lockFile = platform::LockFile::lockFilePathFor(path);
    ASSERT_TRUE(QFile::remove(lockFile));
    ASSERT_TRUE(QFile::link(victim, lockFile));
    EXPECT_FALSE(log.appendEntry(entry("Other.desktop")));
    EXPECT_EQ(modeOf(victim) & 0022, 0u);
}

TEST_F(UninstallLogTest, TwoProcessesAppendingAtOnceLoseNothing)
{
    ASSERT_TRUE(Log().appendEntry(entry("first")));
    constexpr int perProcess = 30;
    pid_t children[2] = {};
    for (int child = 0; child < 2; ++child) {
        children[child] = ::fork();
        ASSERT_GE(children[child], 0);
        if (children[child] == 0) {
            Log log(path);
            bool ok = true;
            for (int i = 0; i < perProcess; ++i)
                ok = log.appendEntry(entry(QStringLiteral("p%1-%2").arg(child).arg(i))) && ok;
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const QStringList names = principals(Log().entries());
    ASSERT_EQ(names.size(), 1 + 2 * perProcess);
    for (int child = 0; child < 2; ++child) {
        qsizetype previous = -1;
        for (int i = 0; i < perProcess; ++i) {
            const qsizetype at = names.indexOf(QStringLiteral("p%1-%2").arg(child).arg(i));
            EXPECT_GT(at, previous) << child << " " << i;
            previous = at;
        }
    }
}

TEST_F(UninstallLogTest, AnswersEntriesSinceTheLastCheckOnce)
{
    ASSERT_TRUE(Log().appendEntry(entry("Writer.desktop", platform::Clock::currentDate())));
    platform::ManualClock clock(platform::Clock::currentDate().addingTimeInterval(5));
    platform::ScopedClock scoped(clock);
    Log log;
    EXPECT_EQ(log.lastCheckDate(), platform::Date::distantPast());
    EXPECT_TRUE(log.hasEntriesSinceLastCheck());
    EXPECT_EQ(principals(log.entriesSinceLastCheck()), QStringList{"Writer.desktop"});
    EXPECT_EQ(std::floor(log.lastCheckDate().timeIntervalSinceReferenceDate()),
              std::floor(clock.now().timeIntervalSinceReferenceDate()));

    clock.advance(2);
    EXPECT_FALSE(log.hasEntriesSinceLastCheck());
    EXPECT_EQ(log.entriesSinceLastCheck(), std::nullopt);

    // Written again after the check: the entries dated since then are new,
    // and the write kept the check date (the log is a new file after it).
    clock.advance(10);
    ASSERT_TRUE(log.appendEntry(entry("Sketcher.AppImage", clock.now())));
    const double modified = clock.now().toUnixTime();
    const struct timespec times[2] = {{time_t(modified), 0}, {time_t(modified), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_TRUE(log.hasEntriesSinceLastCheck());
    EXPECT_EQ(principals(log.entriesSinceLastCheck()), QStringList{"Sketcher.AppImage"});
}

TEST_F(UninstallLogTest, PurgesOnlyTheOldestEntries)
{
    platform::ManualClock clock(platform::Date(800000000.0));
    platform::ScopedClock scoped(clock);
    const platform::Date now = clock.now();
    Log log;
    ASSERT_TRUE(log.appendEntries(platform::Array{entry("a", now.addingTimeInterval(-40 * day)),
                                                  entry("b", now.addingTimeInterval(-35 * day)),
                                                  entry("c", now.addingTimeInterval(-2 * day)),
                                                  entry("d", now.addingTimeInterval(-45 * day))}));
    log.purgeEntries();
    EXPECT_EQ(principals(log.entries()), (QStringList{"c", "d"}));
    log.purgeEntries();
    EXPECT_EQ(principals(log.entries()), (QStringList{"c", "d"}));
}

} // namespace
