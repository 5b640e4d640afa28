#include "SystemInfoFixture.h"
#include "LogCapture.h"

#include "pemmet/UserAccount.h"

#include "platform/system/UserAccount.h"

#include <unistd.h>

using SystemInfo = ComVantorel_PemmetSystemInfo;

namespace {

QString uid() { return QString::number(::geteuid()); }

} // namespace

using SystemInfoTest = SystemInfoFixture;

TEST_F(SystemInfoTest, UserFoldersComeFromTheXdgEnvironment)
{
    ASSERT_TRUE(writeFile(base + QStringLiteral("/config/user-dirs.dirs"),
                          "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\nXDG_DESKTOP_DIR=\"/elsewhere/desk\"\n"));
    install();
    const SystemInfo& i = *SystemInfo::sharedInstance();
    EXPECT_EQ(&i, info.get());
    struct Case {
        const char* what;
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {"home", i.homeDirectory(), home},
        {"downloads", i.userDownloadsDirectory(), home + QStringLiteral("/Fetched")},
        {"desktop", i.userDesktopDirectory(), QStringLiteral("/elsewhere/desk")},
        {"documents", i.userDocumentsDirectory(), home + QStringLiteral("/Documents")},
        {"application support", i.userApplicationSupportDirectory(), dataHome},
        {"preferences", i.userPreferencesDirectory(), base + QStringLiteral("/config")},
        {"logs", i.userLogsDirectory(), base + QStringLiteral("/state")},
        {"caches", i.userCachesDirectory(), base + QStringLiteral("/cache")},
        {"shared", i.sharedUserDirectory(), dataHome},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST_F(SystemInfoTest, UnsetOrRelativeXdgVariablesFallBackBelowHome)
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_STATE_HOME"), QStringLiteral("relative/state"));
    install();
    EXPECT_EQ(info->userApplicationSupportDirectory(), home + QStringLiteral("/.local/share"));
    EXPECT_EQ(info->userPreferencesDirectory(), home + QStringLiteral("/.config"));
    EXPECT_EQ(info->userLogsDirectory(), home + QStringLiteral("/.local/state"));
    EXPECT_EQ(info->userCachesDirectory(), home + QStringLiteral("/.cache"));
    EXPECT_EQ(info->homeTrashDirectory(), home + QStringLiteral("/.local/share/Trash/files"));
}

TEST_F(SystemInfoTest, TrashDirectoriesAreTheItemsFoldersHomeFirst)
{
    const QString homeTrash = dataHome + QStringLiteral("/Trash/files");
    EXPECT_FALSE(exists(homeTrash));
    EXPECT_EQ(info->homeTrashDirectory(), homeTrash);
    EXPECT_TRUE(QFileInfo(homeTrash).isDir()); // made on first use
    EXPECT_TRUE(QFileInfo(dataHome + QStringLiteral("/Trash/info")).isDir());

    const QString volume = addVolume(QStringLiteral("stick"));
    const QString volumeTrash = volume + QStringLiteral("/.Trash-") + uid() + QStringLiteral("/files");
    platform::Error error;
    EXPECT_EQ(info->trashDirectoryForPath(volume + QStringLiteral("/a"), false, &error), QString());
    EXPECT_TRUE(error.isSet());
    EXPECT_FALSE(info->trashDirectories().contains(volumeTrash));
    EXPECT_EQ(info->trashDirectoriesForPath(volume + QStringLiteral("/a")), QStringList{homeTrash});

    EXPECT_EQ(info->trashDirectoryForPath(volume + QStringLiteral("/a"), true, &error), volumeTrash)
        << error.toString().toStdString();
    const QStringList all = info->trashDirectories(&error);
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.first(), homeTrash);
    EXPECT_TRUE(all.contains(volumeTrash));
    EXPECT_EQ(info->trashDirectoriesForPath(volume + QStringLiteral("/a")), (QStringList{homeTrash, volumeTrash}));
    EXPECT_EQ(info->trashDirectoriesForPath(work + QStringLiteral("/a")), QStringList{homeTrash});
    EXPECT_EQ(info->trashDirectoryForPath(work + QStringLiteral("/a"), false, &error), homeTrash);
}

// The test's own table presents its folder as a volume of its own, as a
// bind mount would: the Trash of the volume that holds the folder (say a
// tmpfs /tmp with the user's Trash at its root) is no volume of the test's.
TEST_F(SystemInfoTest, TheTestsVolumesAllLieInItsFolder)
{
    platform::Error error;
    const std::optional<platform::MountTable> table = platform::MountTable::read(mountInfo, &error);
    ASSERT_TRUE(table) << error.toString().toStdString();
    ASSERT_FALSE(table->mountPoints().isEmpty());
    for (const QString& point : table->mountPoints())
        EXPECT_TRUE(platform::MountTable::pathIsInside(point, base)) << point.toStdString();
    const platform::MountEntry* holder = table->entryForPath(work);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->mountPoint, base);
    for (const QString& trash : info->trashDirectories(&error))
        EXPECT_TRUE(platform::MountTable::pathIsInside(trash, base)) << trash.toStdString();
}

// Our programs take the table the variable names; one that cannot be read
// stands for no volume, said once: the system's would reach every disk's
// Trash, where a test's folder is gone while a program of it still runs.
TEST_F(SystemInfoTest, ANamedMountTableThatCannotBeReadStandsForNoVolumeSaidOnce)
{
    const PemmetLogCapture log;
    ComVantorel_PemmetSystemInfo::Roots named = roots();
    named.mountTableSource = platform::MountTable::defaultSource();
    EXPECT_EQ(SystemInfo(named).roots().mountTableSource, mountInfo);

    named.environment.insert(SystemInfo::mountTableVariable(), base + QStringLiteral("/missing/mountinfo"));
    for (int i = 0; i < 2; ++i) {
        const SystemInfo fallen(named);
        EXPECT_EQ(fallen.roots().mountTableSource, platform::MountTable::emptySource());
        platform::Error error;
        EXPECT_TRUE(fallen.trashDirectoryForPath(work + QStringLiteral("/a"), true, &error).isEmpty())
            << "no volume holds the item, so no Trash takes it";
    }
    EXPECT_EQ(log.text().count(QStringLiteral("Cannot read the mount table")), 1) << log.text().toStdString();
    EXPECT_TRUE(log.text().contains(base + QStringLiteral("/missing/mountinfo")));
}

TEST_F(SystemInfoTest, LoginIsActiveUnlessLogindSaysOtherwise)
{
    environment.insert(QStringLiteral("XDG_SESSION_ID"), QStringLiteral("7"));
    install();
    EXPECT_TRUE(info->isCurrentLoginActive()); // no logind: unknown counts as active
    struct Case {
        const char* state;
        bool active;
    };
    for (const Case& c : {Case{"active", true}, Case{"online", false}, Case{"closing", false}}) {
        ASSERT_TRUE(writeFile(base + QStringLiteral("/run/systemd/sessions/7"),
                              QByteArray("UID=4321\nSTATE=") + c.state + "\n"));
        EXPECT_EQ(info->isCurrentLoginActive(), c.active) << c.state;
    }
}

TEST_F(SystemInfoTest, TheScopedInstanceIsPutBackAfterwards)
{
    const std::shared_ptr<const SystemInfo> installed = SystemInfo::sharedInstance();
    EXPECT_EQ(installed, info);
    {
        const auto inner = std::make_shared<const SystemInfo>(roots());
        const ComVantorel_PemmetScopedSystemInfo scope(inner);
        EXPECT_EQ(SystemInfo::sharedInstance(), inner);
    }
    EXPECT_EQ(SystemInfo::sharedInstance(), info);
}

TEST(PemmetUserAccount, FindsAccountsByName)
{
    const QString name = platform::UserAccount::userName();
    ASSERT_FALSE(name.isEmpty());
    const auto account = ComVantorel_PemmetUserAccount::userWithUsername(name);
    ASSERT_TRUE(account);
    EXPECT_EQ(account->userName(), name);
    EXPECT_EQ(account->userId(), ::getuid());
    EXPECT_EQ(account->homeDirectory(), platform::UserAccount::databaseHomeDirectory());
    for (const QString& unknown : {QString(), QStringLiteral("no-such-user-here"), QString::fromUtf8("nul\0l", 5)})
        EXPECT_FALSE(ComVantorel_PemmetUserAccount::userWithUsername(unknown)) << unknown.toStdString();
}
