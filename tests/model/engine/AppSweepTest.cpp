/*
 * Runs the search for an application's support files against real files in the fixture's folders,
 * from moving the application to the trash to the messages sent to the sweeper over a private bus.
 * SetUp() lays out one application and a similarly named neighbour, and the tests then compare the
 * entries the manager returns with the files that belong to the first. Several tests trash the
 * application before searching, because the manager is expected to work from the trashed path.
 * Others call the folder search directly, or add files of their own to try one matching rule.
 */
#include "model/engine/SoftwareManager.h"
#include "model/engine/SupportFileSearch.h"
#include "model/engine/Sweeper.h"
#include "model/files/Common.h"
#include "platform/core/PreferenceDomain.h"
#include "tests/model/engine/SoftwareFixture.h"
#include "tests/pemmet/LogCapture.h"
#include "tests/support/CoreApplication.h"
#include "tests/support/FakeSweeper.h"
#include "tests/support/PrivateBus.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

using Entry = ComVantorel_FerloAppSweepEntry;
using Interface = ComVantorel_FerloSweeper;

// The support files of the application "org.acme.Writer" (Name "Writer",
// program "acme-writer") and of a look-alike neighbour "org.acme.WriterPro"
// (Name "Writer Pro", program "acme-writer-pro"), in every kind of place.
class AppSweepTest : public SoftwareFixture {
protected:
    static void SetUpTestSuite()
    {
        ferlotest::ensureCoreApplication("test_model_engine");
    }

    // Builds the common layout on top of the base fixture, whose SetUp() has to come first because
    // the folders used here belong to it. A test that adds files does so on top of these, so its
    // search finds the Writer files as well.
    void SetUp() override
    {
        SoftwareFixture::SetUp();
        application = dataHome + "/applications/org.acme.Writer.desktop";
        ASSERT_TRUE(writeEntry(application, "Writer", "acme-writer %F", "Icon=org.acme.Writer\n"));
        ASSERT_TRUE(writeEntry(dataHome + "/applications/org.acme.WriterPro.desktop", "Writer Pro",
                               "acme-writer-pro %F"));
        // These bytes are read back later as "App Icon" in the log entry. The picture is also one
        // of the support files, so the same file is both copied into the log and offered for
        // removal.
        ASSERT_TRUE(writeFile(dataHome + "/icons/hicolor/48x48/apps/org.acme.Writer.png", "PNG-writer"));

        // Serves both as the list of what to create and as the expected result, so a new kind of
        // place needs an entry here and a file on disk. The order does not matter, since
        // expectedSorted() sorts a copy.
        supportFiles = {
            {configHome + "/org.acme.Writer", Entry::File},
            {configHome + "/acme-writer", Entry::File},
            {dataHome + "/org.acme.Writer", Entry::File},
            {dataHome + "/icons/hicolor/48x48/apps/org.acme.Writer.png", Entry::File},
            {cacheHome + "/acme-writer", Entry::File},
            {stateHome + "/Writer", Entry::File},
            {home + "/.var/app/org.acme.Writer", Entry::File},
            {configHome + "/autostart/org.acme.Writer.desktop", Entry::LoginItem},
            {configHome + "/systemd/user/acme-writer.service", Entry::LaunchdJob},
        };
        // These names begin with one of Writer's own names, as "acme-writer-pro" does with
        // "acme-writer", so a plain prefix match would wrongly take them.
        const QStringList neighbour{
            configHome + "/org.acme.WriterPro",   configHome + "/acme-writer-pro",
            dataHome + "/org.acme.WriterPro",     cacheHome + "/acme-writer-pro",
            stateHome + "/Writer Pro",            home + "/.var/app/org.acme.WriterPro",
            configHome + "/WriterPro.conf"};
        // Most File items are folders and get a settings file inside. The picture is already
        // written, and the login item and the job are files that need real contents, so they are
        // written after the loop.
        for (const auto& [path, type] : supportFiles) {
            if (type == Entry::File && !path.endsWith(".png")) {
                ASSERT_TRUE(writeFile(path + "/settings", "x"));
            }
        }
        ASSERT_TRUE(writeEntry(configHome + "/autostart/org.acme.Writer.desktop", "Writer", "acme-writer --tray"));
        ASSERT_TRUE(writeFile(configHome + "/systemd/user/acme-writer.service", "[Service]\nExecStart=acme-writer\n"));
        // A path ending in ".conf" is itself the file; the others become folders holding one
        // settings file.
        for (const QString& path : neighbour)
            ASSERT_TRUE(writeFile(path + (path.endsWith(".conf") ? "" : "/settings"), "x"));
        ASSERT_TRUE(writeEntry(configHome + "/autostart/org.acme.WriterPro.desktop", "Writer Pro", "acme-writer-pro"));
        ASSERT_TRUE(writeFile(configHome + "/systemd/user/acme-writer-pro.service", "[Service]\n"));
        // Shared configuration that a careless match by name would take.
        ASSERT_TRUE(writeFile(configHome + "/git/config", "x"));
        ASSERT_TRUE(writeFile(configHome + "/dconf/user", "x"));
    }

    // Reduces entries to path and type so that lists can be compared with ==. Order and duplicates
    // are kept, so a comparison with expectedSorted() also fails on a wrong order or a repeated
    // item.
    QList<QPair<QString, quint64>> found(const QList<FerloAppSweepEntryPtr>& entries) const
    {
        QList<QPair<QString, quint64>> paths;
        for (const FerloAppSweepEntryPtr& entry : entries)
            paths.append({entry->path(), entry->type()});
        return paths;
    }

    // Sorts by path with QString's operator<, which compares code units, so upper case comes
    // before lower case whatever the locale.
    QList<QPair<QString, quint64>> expectedSorted() const
    {
        QList<QPair<QString, quint64>> sorted = supportFiles;
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        return sorted;
    }

    // GoogleTest constructs the fixture anew for each test and before SetUp(), so the manager
    // exists before the files it is asked about.
    ComVantorel_FerloSoftwareManager manager;
    QString application;
    QList<QPair<QString, quint64>> supportFiles;
};

TEST_F(AppSweepTest, TrashingAnApplicationOffersExactlyItsSupportFilesAndPuttingItBackOffersThemBack)
{
    // The bus is declared before the sweeper, so it is destroyed after it. The sweeper and the
    // sending side each get their own connection, which makes the messages really cross the bus.
    ferlotest::PrivateBus bus;
    ASSERT_TRUE(bus.isRunning()) << bus.errorString().toStdString();
    ferlotest::FakeSweeper sweeper(bus.connect());
    ASSERT_TRUE(sweeper.publish()) << sweeper.errorString().toStdString();
    ComVantorel_FerloCommon::setBusConnection(bus.connect());

    EXPECT_TRUE(manager.isInstalled(application));
    platform::Error error;
    // The search below is given the trashed path, not the original one, and must still find files
    // named after the application.
    const QString trashed = info->trash().moveToTrash(application, &error);
    ASSERT_FALSE(trashed.isEmpty()) << error.toString().toStdString();

    // What the worker's Trash processing does with the trashed item.
    ASSERT_TRUE(manager.isUninstallable(trashed));
    EXPECT_FALSE(manager.isInstalled(trashed));
    std::optional<platform::Dictionary> logEntry;
    const QList<FerloAppSweepEntryPtr> entries = manager.associatedFilesForSoftwareAtPath(trashed, &logEntry);
    EXPECT_EQ(found(entries), expectedSorted());
    for (const FerloAppSweepEntryPtr& entry : entries)
        EXPECT_TRUE(entry->suggested()) << entry->path().toStdString();
    ASSERT_TRUE(logEntry);
    EXPECT_EQ(logEntry->value("App Principal Name").toString(), "org.acme.Writer.desktop");
    EXPECT_EQ(logEntry->value("App Display Name").toString(), "Writer");
    EXPECT_EQ(logEntry->value("App Icon").toData(), "PNG-writer");

    const QString supportFolder = info->trash().makeDirectory(*info->trash().homeTrash(false, &error),
                                                              "org.acme.Writer Support Files", &error);
    ASSERT_FALSE(supportFolder.isEmpty()) << error.toString().toStdString();
    const std::optional<platform::DBusProxy> proxy = Interface::proxy();
    ASSERT_TRUE(proxy);
    // The fourth field, left empty here, is the icon data that is checked as empty after decoding.
    ASSERT_TRUE(Interface::sendUninstall(*proxy, {entries, trashed, "Writer", {}, supportFolder, "someone"}, &error))
        << error.toString().toStdString();
    // Messages arrive asynchronously, so the recorded calls may be read only after this wait. The
    // number is the total of both kinds: the second wait asks for 2, while each list of calls is
    // still indexed from 0.
    ASSERT_TRUE(sweeper.waitForCalls(1));
    const auto uninstall = Interface::decodeUninstall(sweeper.uninstallCalls.at(0), &error);
    ASSERT_TRUE(uninstall) << error.toString().toStdString();
    EXPECT_EQ(found(uninstall->entries), expectedSorted());
    EXPECT_EQ(uninstall->file, trashed);
    EXPECT_EQ(uninstall->directory, supportFolder);
    EXPECT_EQ(uninstall->user, "someone");
    EXPECT_TRUE(uninstall->iconData.isEmpty());

    // Put back: the application is installed again where it was, so the
    // support-files folder is offered back.
    ASSERT_EQ(info->trash().restore(trashed, &error), application) << error.toString().toStdString();
    // Looks the application up by desktop file name alone. The path it returns is what the
    // reinstall message carries along with the support folder.
    const std::optional<QString> location = manager.installedLocationForSoftware("org.acme.Writer.desktop");
    ASSERT_TRUE(location);
    EXPECT_EQ(*location, application);
    ASSERT_TRUE(Interface::sendReinstall(*proxy, {supportFolder, *location}, &error));
    ASSERT_TRUE(sweeper.waitForCalls(2));
    const auto reinstall = Interface::decodeReinstall(sweeper.reinstallCalls.at(0), &error);
    ASSERT_TRUE(reinstall) << error.toString().toStdString();
    EXPECT_EQ(reinstall->directory, supportFolder);
    EXPECT_EQ(reinstall->application, application);
    // The connection is shared state that outlives the test, while the private bus ends with this
    // scope, so it is cleared here.
    ComVantorel_FerloCommon::setBusConnection(std::nullopt);
}

TEST_F(AppSweepTest, AnUninstallLogEntryFindsTheSameFiles)
{
    std::optional<platform::Dictionary> logEntry;
    // The first search serves to fill the log entry; the second gets nothing but that dictionary
    // and has to reach the same files.
    const QString trashed = info->trash().moveToTrash(application, nullptr);
    manager.associatedFilesForSoftwareAtPath(trashed, &logEntry);
    ASSERT_TRUE(logEntry);
    const QList<QPair<QString, quint64>> fromLog = found(manager.associatedFilesForUninstallLogEntry(*logEntry));
    EXPECT_EQ(fromLog, expectedSorted());
    EXPECT_TRUE(logEntry->contains("App Icon"));

    // "org" and "org.acme" are leading parts of the real identifier that the neighbour shares, and
    // the name holds path separators that would lead out of the searched folder. None of them may
    // match anything. The values are replaced in a copy, leaving the first log entry as it was.
    platform::Dictionary doctored = logEntry->copy();
    doctored.setValue("Identifiers", platform::Array{"org", "org.acme"});
    doctored.setValue("App Names", platform::Array{"../../.config"});
    EXPECT_TRUE(manager.associatedFilesForUninstallLogEntry(doctored).isEmpty());

    // With the preference set, the same search still fills the log entry but leaves out the icon
    // key.
    ASSERT_TRUE(ComVantorel_FerloCommon::preferences()->setValue("DisableUninstallLogIcons", true));
    manager.associatedFilesForSoftwareAtPath(trashed, &logEntry);
    ASSERT_TRUE(logEntry);
    EXPECT_FALSE(logEntry->contains("App Icon"));
}

TEST_F(AppSweepTest, NeverSweepsItself)
{
    // The settings file below carries this identifier, so there is something a search could match.
    // The empty list therefore comes from the application being recognized, and no log entry is
    // made either.
    const QString own = work + "/com.vantorel.FerloHelper.desktop";
    ASSERT_TRUE(writeEntry(own, "Ferlo Helper", "ferlohelper"));
    ASSERT_TRUE(writeFile(configHome + "/com.vantorel.FerloHelper.plist", "x"));
    std::optional<platform::Dictionary> logEntry;
    EXPECT_TRUE(manager.associatedFilesForSoftwareAtPath(own, &logEntry).isEmpty());
    EXPECT_FALSE(logEntry);
}

TEST_F(AppSweepTest, OffersMatchesByGenericNamesUnchecked)
{
    // A Git front end whose program is "git": ~/.config/git belongs to every
    // Git user, so it is listed but not offered checked.
    const QString frontEnd = work + "/org.acme.GitFrontEnd.desktop";
    ASSERT_TRUE(writeEntry(frontEnd, "Git Front End", "git gui"));
    ASSERT_TRUE(writeFile(configHome + "/org.acme.GitFrontEnd/state", "x"));
    const QList<FerloAppSweepEntryPtr> entries = manager.associatedFilesForSoftwareAtPath(frontEnd);
    QHash<QString, bool> suggested;
    for (const FerloAppSweepEntryPtr& entry : entries)
        suggested.insert(entry->path(), entry->suggested());
    // The default is the opposite of the expected value, here and for the front end's own folder
    // below, so a path missing from the result fails the check instead of passing by accident.
    EXPECT_EQ(suggested.value(configHome + "/git", true), false);
    EXPECT_TRUE(suggested.contains(configHome + "/git"));
    EXPECT_EQ(suggested.value(configHome + "/org.acme.GitFrontEnd"), true);
    EXPECT_FALSE(suggested.contains(configHome + "/dconf"));
}

TEST_F(AppSweepTest, MatchesNamesAndIdentifiersInOneFolderAsDescribed)
{
    const QString folder = work + "/prefs";
    // Each name tries one rule. ".plist" and ".LSSharedFileList.plist" may follow the identifier,
    // "writer" matches "Writer" despite its case, and "WriterPro" and "Writer Pro" are other
    // programs. "X" is passed as a name and exists as a file, yet is too short to match.
    for (const char* name : {"com.acme.Writer.plist", "com.acme.Writer.LSSharedFileList.plist",
                             "com.acme.WriterPro.plist", "Writer.conf", "writer", "Writer Pro", "X", ".ferlolock"})
        ASSERT_TRUE(writeFile(folder + "/" + name, "x"));
    QStringList matched;
    for (const auto& match :
         ComVantorel_FerloSupportFileSearch::pathsForBaseDir(folder, {"com.acme.Writer"}, {"Writer", "X", "-"}))
        matched.append(match.path.mid(folder.size() + 1));
    // Sorted because the order of the matches is not part of this check. 'W' (0x57) comes before
    // 'c' (0x63) and 'w' (0x77), which gives the order expected below.
    matched.sort();
    EXPECT_EQ(matched, (QStringList{"Writer.conf", "com.acme.Writer.LSSharedFileList.plist", "com.acme.Writer.plist",
                                    "writer"}));
    EXPECT_TRUE(ComVantorel_FerloSupportFileSearch::pathsForBaseDir(work + "/missing", {"a.b.c"}, {"ab"}).isEmpty());
}

TEST_F(AppSweepTest, OffersCompanyFoldersWholeOnlyWhenAllTheirEntriesAreTheApplications)
{
    // The vendor-folder layout of Qt's settings and of many programs, in
    // each XDG folder, spelled as vendors spell it.
    const QString ownConfig = configHome + "/Acme";
    // All visible entries here are Writer's, and the hidden ".lock" does not count against them,
    // so the folder is offered whole.
    ASSERT_TRUE(writeFile(ownConfig + "/Writer.conf", "x"));
    ASSERT_TRUE(writeFile(ownConfig + "/org.acme.Writer.LSSharedFileList.conf", "x"));
    ASSERT_TRUE(writeFile(ownConfig + "/.lock", "x"));
    // Writer shares this vendor folder with two other programs, so just its own subfolder may be
    // offered.
    ASSERT_TRUE(writeFile(dataHome + "/acme/Writer/library.db", "x"));
    ASSERT_TRUE(writeFile(dataHome + "/acme/Writer Pro/library.db", "x"));
    ASSERT_TRUE(writeFile(dataHome + "/acme/Painter/library.db", "x"));
    // An empty vendor folder has no entry of another program and is offered whole.
    ASSERT_TRUE(makeFolder(cacheHome + "/ACME"));
    // The same rule for plain files: the neighbour's log keeps the folder from being offered,
    // leaving Writer's log by itself.
    ASSERT_TRUE(writeFile(stateHome + "/Acme/acme-writer.log", "x"));
    ASSERT_TRUE(writeFile(stateHome + "/Acme/acme-writer-pro.log", "x"));
    // A link named like the vendor leads elsewhere: never followed.
    ASSERT_TRUE(writeFile(work + "/elsewhere/Writer.conf", "x"));
    ASSERT_TRUE(QFile::link(work + "/elsewhere", configHome + "/acme"));

    // Must exist before the search, whose timing lines are checked at the end.
    PemmetLogCapture log(true);
    const QString trashed = info->trash().moveToTrash(application, nullptr);
    ASSERT_FALSE(trashed.isEmpty());
    const auto entries = found(manager.associatedFilesForSoftwareAtPath(trashed));
    const QList<QPair<QString, quint64>> expected{
        {ownConfig, Entry::File},
        {dataHome + "/acme/Writer", Entry::File},
        {cacheHome + "/ACME", Entry::File},
        {stateHome + "/Acme/acme-writer.log", Entry::File},
    };
    // Checked with contains() instead of a full comparison, because the files from SetUp() are
    // found as well.
    for (const auto& item : expected)
        EXPECT_TRUE(entries.contains(item)) << item.first.toStdString();
    // Writer.conf is in this list because its folder is already offered whole; listing both would
    // offer the file twice.
    for (const QString& path : {ownConfig + "/Writer.conf", dataHome + "/acme", dataHome + "/acme/Writer Pro",
                                dataHome + "/acme/Painter", stateHome + "/Acme", stateHome + "/Acme/acme-writer-pro.log",
                                configHome + "/acme", work + "/elsewhere/Writer.conf"})
        EXPECT_FALSE(entries.contains({path, Entry::File})) << path.toStdString();

    const QString text = log.text();
    EXPECT_TRUE(text.contains("DEBUG: App Sweep timing results for " + trashed + ".")) << text.toStdString();
    EXPECT_TRUE(text.contains("DEBUG: Main bundle search time ")) << text.toStdString();
    EXPECT_TRUE(text.contains("DEBUG: Subsidiary bundle search time ")) << text.toStdString();
    EXPECT_TRUE(text.contains("DEBUG: Sweep time: ")) << text.toStdString();
}

// XDG folders that are one folder, named alike but for a slash or reached
// through a link, are searched once: no item, and no vendor folder, is
// offered twice under two paths.
TEST_F(AppSweepTest, OffersEachItemOnceWhenXdgFoldersAreOneFolder)
{
    ASSERT_TRUE(writeFile(dataHome + "/acme/Writer.conf", "x")); // a vendor folder, offered whole
    const QString stateLink = work + "/state";
    ASSERT_TRUE(QFile::link(dataHome, stateLink));
    using Search = ComVantorel_FerloSupportFileSearch;
    // The data folder is given three times: plainly, with a trailing slash, and through a link.
    // Comparing the paths as text would take these for three folders.
    Search search(Search::Locations{home, configHome, dataHome, dataHome + "/", stateLink, {}});
    QStringList items;
    for (const FerloAppSweepEntryPtr& entry : search.search(application, {"org.acme.Writer"}, {"Writer", "acme-writer"}))
        items.append(QFileInfo(entry->path()).canonicalFilePath());
    const std::string listed = items.join('\n').toStdString();
    EXPECT_EQ(items.count(QFileInfo(dataHome + "/acme").canonicalFilePath()), 1) << listed;
    EXPECT_EQ(items.count(QFileInfo(dataHome + "/org.acme.Writer").canonicalFilePath()), 1) << listed;
    // A set drops repeated values, so the sizes are equal only if no item was listed twice.
    EXPECT_EQ(QSet<QString>(items.begin(), items.end()).size(), items.size()) << listed;
}

TEST_F(AppSweepTest, CountsCopiesInTheTrashOrIgnoredFoldersAsNotInstalled)
{
    const QString trashed = info->trash().moveToTrash(application, nullptr);
    ASSERT_FALSE(trashed.isEmpty());
    EXPECT_FALSE(manager.isInstalled("org.acme.Writer.desktop"));

    // Another copy in the system's data folder: the trashed one was an update.
    const QString systemCopy = systemData + "/applications/org.acme.Writer.desktop";
    ASSERT_TRUE(writeEntry(systemCopy, "Writer", "acme-writer"));
    // Given the trashed path, the lookup goes by file name and finds the copy that is still
    // installed.
    EXPECT_EQ(manager.installedLocationForSoftware(trashed), systemCopy);

    // ... unless that folder is one the user told us to ignore (a backup).
    platform::Error error;
    // The system copy is now the only one outside the trash, so ignoring its folder leaves nothing
    // that counts as installed.
    ASSERT_TRUE(ComVantorel_FerloCommon::preferences()->setValue("IgnoredBackupDirs", platform::Array{systemData}, &error))
        << error.toString().toStdString();
    EXPECT_FALSE(manager.isInstalled(trashed));
    // A file that is no application gives no value at all, which callers can tell apart from an
    // empty list.
    EXPECT_EQ(manager.installDirectoriesForSoftware("notes.txt"), std::nullopt);
}

TEST_F(AppSweepTest, FindsLoginItemsThatStartAnAppImageFromWhereItWas)
{
    const QString appImage = home + "/Applications/Sketcher-3.0-x86_64.AppImage";
    ASSERT_TRUE(writeFile(appImage, "ELF"));
    // Neither the file name nor the display name mentions Sketcher. The item can be found only
    // through its command, which still holds the path from before the move to the trash.
    ASSERT_TRUE(writeEntry(configHome + "/autostart/tray-helper.desktop", "Tray", appImage + " --tray"));
    ASSERT_TRUE(writeFile(configHome + "/Sketcher/settings", "x"));
    EXPECT_TRUE(manager.isInstalled(appImage));
    const QString trashed = info->trash().moveToTrash(appImage, nullptr);
    ASSERT_FALSE(trashed.isEmpty());
    EXPECT_FALSE(manager.isInstalled(trashed));
    // The settings folder is found by "Sketcher", the part of the file name before the version and
    // architecture. The full comparison also shows that none of Writer's files are offered.
    EXPECT_EQ(found(manager.associatedFilesForSoftwareAtPath(trashed)),
              (QList<QPair<QString, quint64>>{{configHome + "/Sketcher", Entry::File},
                                              {configHome + "/autostart/tray-helper.desktop", Entry::LoginItem}}));
}

TEST_F(AppSweepTest, FindsLoginItemsOfAnyNameThatRunTheApplicationsCommand)
{
    // The program that a command starts decides, not the name of the login item. "acme-writer
    // --minimized" runs Writer; "/usr/bin/acme-writer-pro" runs the neighbour; and "sh -c
    // acme-writer" runs a shell, with Writer merely an argument.
    ASSERT_TRUE(writeEntry(configHome + "/autostart/Writer Tray.desktop", "Writer tray", "acme-writer --minimized"));
    ASSERT_TRUE(writeEntry(configHome + "/autostart/pro-tray.desktop", "Pro tray", "/usr/bin/acme-writer-pro --tray"));
    ASSERT_TRUE(writeEntry(configHome + "/autostart/shell.desktop", "Shell", "sh -c acme-writer"));
    const QString trashed = info->trash().moveToTrash(application, nullptr);
    ASSERT_FALSE(trashed.isEmpty());
    const auto entries = found(manager.associatedFilesForSoftwareAtPath(trashed));
    EXPECT_TRUE(entries.contains({configHome + "/autostart/Writer Tray.desktop", Entry::LoginItem}));
    EXPECT_FALSE(entries.contains({configHome + "/autostart/pro-tray.desktop", Entry::LoginItem})) << "a neighbour's";
    EXPECT_FALSE(entries.contains({configHome + "/autostart/shell.desktop", Entry::LoginItem})) << "a shell's";
}

} // namespace
