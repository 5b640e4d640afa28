#include "FixtureFiles.h"
#include "ScopedEnvironment.h"

#include "platform/system/UserAccount.h"
#include "platform/system/UserDirectories.h"
#include "platform/system/XdgPaths.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QProcessEnvironment environmentWith(std::initializer_list<std::pair<const char*, const char*>> variables)
{
    QProcessEnvironment environment;
    for (const auto& [name, value] : variables)
        environment.insert(QLatin1String(name), QString::fromUtf8(value));
    return environment;
}

} // namespace

TEST(XdgPaths, DefaultsComeFromTheProcessEnvironmentHome)
{
    ScopedEnvironment env;
    env.set("HOME", "/home/tester/");
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_DIRS",
                             "XDG_CONFIG_DIRS"})
        env.unset(name);

    const XdgPaths paths;
    EXPECT_EQ(paths.home(), "/home/tester");
    EXPECT_EQ(paths.dataHome(), "/home/tester/.local/share");
    EXPECT_EQ(paths.configHome(), "/home/tester/.config");
    EXPECT_EQ(paths.stateHome(), "/home/tester/.local/state");
    EXPECT_EQ(paths.cacheHome(), "/home/tester/.cache");
    EXPECT_EQ(paths.dataDirs(), QStringList({"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(paths.configDirs(), QStringList{"/etc/xdg"});
    EXPECT_EQ(paths.dataSearchPath(), QStringList({"/home/tester/.local/share", "/usr/local/share", "/usr/share"}));
    EXPECT_EQ(UserAccount::homeDirectory(), "/home/tester");
}

TEST(XdgPaths, AbsoluteOverridesWinAndRelativeValuesAreIgnored)
{
    const XdgPaths set(environmentWith({{"HOME", "/h"},
                                        {"XDG_DATA_HOME", "/d/"},
                                        {"XDG_CONFIG_HOME", "/c"},
                                        {"XDG_STATE_HOME", "/s"},
                                        {"XDG_CACHE_HOME", "/k//x/.."},
                                        {"XDG_DATA_DIRS", "/a:rel/b:/c/:/a:"},
                                        {"XDG_CONFIG_DIRS", "/x:/y"}}));
    EXPECT_EQ(set.dataHome(), "/d");
    EXPECT_EQ(set.configHome(), "/c");
    EXPECT_EQ(set.stateHome(), "/s");
    EXPECT_EQ(set.cacheHome(), "/k");
    EXPECT_EQ(set.dataDirs(), QStringList({"/a", "/c"}));
    EXPECT_EQ(set.configDirs(), QStringList({"/x", "/y"}));
    EXPECT_EQ(set.configSearchPath(), QStringList({"/c", "/x", "/y"}));

    const XdgPaths relative(environmentWith({{"HOME", "/h"},
                                             {"XDG_DATA_HOME", "data"},
                                             {"XDG_CONFIG_HOME", ""},
                                             {"XDG_STATE_HOME", "./state"},
                                             {"XDG_CACHE_HOME", "~/.cache"},
                                             {"XDG_DATA_DIRS", "a:b"},
                                             {"XDG_CONFIG_DIRS", ":"}}));
    EXPECT_EQ(relative.dataHome(), "/h/.local/share");
    EXPECT_EQ(relative.configHome(), "/h/.config");
    EXPECT_EQ(relative.stateHome(), "/h/.local/state");
    EXPECT_EQ(relative.cacheHome(), "/h/.cache");
    EXPECT_EQ(relative.dataDirs(), QStringList({"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(relative.configDirs(), QStringList{"/etc/xdg"});
}

TEST(XdgPaths, RelativeHomeFallsBackToTheAccountDatabase)
{
    const XdgPaths paths(environmentWith({{"HOME", "relative/home"}}));
    const QString recorded = UserAccount::databaseHomeDirectory();
    EXPECT_EQ(paths.home(), recorded.isEmpty() ? QStringLiteral("/") : QDir::cleanPath(recorded));
}

TEST(XdgPaths, CurrentDesktopsAreLowercasedPlainNames)
{
    const XdgPaths paths(environmentWith({{"XDG_CURRENT_DESKTOP", "ubuntu:GNOME::../evil:a/b:.hidden:gnome"}}));
    EXPECT_EQ(paths.currentDesktops(), QStringList({"ubuntu", "gnome"}));
    EXPECT_EQ(XdgPaths(environmentWith({{"PATH", "/usr/bin:bin:/bin"}})).executableSearchPath(),
              QStringList({"/usr/bin", "/bin"}));
}

TEST(UserDirectories, ParsesTheShapesXdgUserDirsWrites)
{
    const QByteArray text = "# written by xdg-user-dirs-update\n"
                            "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                            "  XDG_DOWNLOAD_DIR = \"$HOME/Down loads\"  # trailing comment\n"
                            "XDG_DOCUMENTS_DIR=\"/data/Docs\"\n"
                            "XDG_MUSIC_DIR=\"$HOME/My \\\"Music\\\"\"\n"
                            "XDG_PICTURES_DIR=\"$HOME\"\n"
                            "XDG_VIDEOS_DIR=\"relative/Videos\"\n"
                            "XDG_TEMPLATES_DIR=\"$HOMEWORK/x\"\n"
                            "XDG_PUBLICSHARE_DIR=\"$HOME/unterminated\n"
                            "NOT_A_DIR=\"/x\"\n"
                            "garbage line without equals\n"
                            "XDG_DESKTOP_DIR=$HOME/Later\n";
    const QHash<QString, QString> parsed = UserDirectories::parse(text, QStringLiteral("/home/u"));
    const QHash<QString, QString> expected{
        {"DESKTOP", "/home/u/Later"}, // shell semantics: the later line wins
        {"DOWNLOAD", "/home/u/Down loads"},
        {"DOCUMENTS", "/data/Docs"},
        {"MUSIC", "/home/u/My \"Music\""},
        {"PICTURES", "/home/u"},
    };
    EXPECT_EQ(parsed, expected);
}

TEST(UserDirectories, ReadsTheConfigFileAndFallsBackPerFolder)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const XdgPaths paths(environmentWith({{"HOME", home.path().toUtf8().constData()}}));
    {
        const UserDirectories none(paths);
        EXPECT_EQ(none.directory(UserDirectories::Kind::Download), home.path() + "/Downloads");
        EXPECT_EQ(none.directory(UserDirectories::Kind::PublicShare), home.path() + "/Public");
    }
    writeFixture(paths.configHome() + "/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
    const UserDirectories some(paths);
    EXPECT_EQ(some.directory(UserDirectories::Kind::Download), home.path() + "/Incoming");
    EXPECT_EQ(some.directory(UserDirectories::Kind::Desktop), home.path() + "/Desktop");

    // An oversized file is not read at all.
    QByteArray huge = "XDG_DOWNLOAD_DIR=\"$HOME/Huge\"\n";
    huge.append(QByteArray(128 * 1024, '#'));
    writeFixture(paths.configHome() + "/user-dirs.dirs", huge);
    EXPECT_EQ(UserDirectories(paths).directory(UserDirectories::Kind::Download), home.path() + "/Downloads");
}
