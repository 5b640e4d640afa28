/*
 * Checks where the special folders are found: the trash, the saved searches and the download
 * folders of browsers, mail and transfer clients. The tests write desktop entries and settings
 * files below the fixture's own directories and then ask the static accessors of Folder, which
 * return null for a client folder that is unavailable. Such an answer is kept for the life of the
 * process, so Folder::resetProcessState has to come between a change of the set-up and the next
 * request. A folder object that was already handed out can still change its path and validity as
 * the disk changes. Most clients are covered by a table of settings with the path expected for
 * each.
 */
#include "FolderFixture.h"
#include "LogCapture.h"

#include "model/files/ChromeDownloadFolder.h"
#include "model/files/ConcreteFolder.h"
#include "model/files/FileLocation.h"
#include "model/files/FirefoxDownloadFolder.h"
#include "model/files/MailDownloadFolder.h"
#include "model/files/OperaDownloadFolder.h"
#include "model/files/SafariDownloadFolder.h"
#include "model/files/SavedSearchesFolder.h"
#include "model/files/TransmissionDownloadFolder.h"
#include "model/files/TrashFolder.h"
#include "model/files/uTorrentDownloadFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Derives the directories from the text of the path alone, so the file need not exist. The
// original directory equals the present one, as for a file that has not been moved.
ComVantorel_FerloFileLocation fileAt(const QString& path)
{
    ComVantorel_FerloFileLocation file;
    file.path = path;
    file.directory = QFileInfo(path).path();
    file.originalDirectory = file.directory;
    return file;
}

} // namespace

class SpecialFolderTest : public FolderFixture {
protected:
    void SetUp() override
    {
        // Has to come first, because the downloads path is built from the home directory of the
        // fixture. A failed ASSERT in SetUp keeps the test body from running.
        FolderFixture::SetUp();
        downloads = home + QStringLiteral("/Downloads");
        ASSERT_TRUE(QDir().mkpath(downloads));
    }

    // The path in profiles.ini is marked as relative, so p.default is looked up next to that file,
    // and prefs.js is written there.
    void makeFirefoxProfile(const QByteArray& prefs)
    {
        const QString root = home + QStringLiteral("/.mozilla/firefox");
        ASSERT_TRUE(writeFile(root + QStringLiteral("/profiles.ini"),
                              "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\nDefault=1\n"));
        ASSERT_TRUE(writeFile(root + QStringLiteral("/p.default/prefs.js"), prefs));
    }

    // The answers of the Transmission folder made afresh, as a new process would.
    QString transmissionPath()
    {
        // Without the reset the answer of the first case would be returned for all later ones.
        Folder::resetProcessState();
        const auto folder = Folder::transmissionDownloadFolder();
        // The text in brackets keeps a null folder apart from a folder whose path is empty.
        return folder ? folder->path() : QStringLiteral("(unavailable)");
    }

    // Works like transmissionPath: it forgets the kept answer first and then asks for the Opera
    // folder.
    QString operaPath()
    {
        Folder::resetProcessState();
        const auto folder = Folder::operaDownloadFolder();
        return folder ? folder->path() : QStringLiteral("(unavailable)");
    }

    QString downloads;
};

TEST_F(SpecialFolderTest, TheTrashStandsForEveryTrashDirectoryAndForTheFilesOwnOne)
{
    const auto trash = Folder::trashFolder();
    EXPECT_EQ(trash->identifier(), QStringLiteral("trash"));
    EXPECT_EQ(trash->displayName(), QStringLiteral("Trash"));
    EXPECT_EQ(trash->path(), homeTrash());
    EXPECT_TRUE(trash->isValid());
    EXPECT_TRUE(trash->hasMultiplePaths());
    EXPECT_TRUE(trash->isAbstractFolder());
    EXPECT_FALSE(trash->isBrowserDownloadFolder());
    EXPECT_EQ(trash->icon(), QStringLiteral("user-trash"));
    // Trash folders on volumes that other tests mount meanwhile are not ours to judge.
    const auto ownPaths = [&] {
        QStringList paths = trash->allPaths();
        // The slash after the base keeps out a neighbour whose name merely begins the same: with a
        // base of /tmp/a, the path /tmp/ab/files is dropped.
        paths.removeIf([&](const QString& path) { return path != homeTrash() && !path.startsWith(base + u'/'); });
        return paths;
    };
    EXPECT_EQ(ownPaths(), QStringList{homeTrash()});

    // Added after the trash folder was obtained, so the later list of paths also shows that the
    // same object notices new volumes.
    const QString volume = addVolume(QStringLiteral("stick"));
    ASSERT_TRUE(writeFile(volume + QStringLiteral("/song.mp3"), "x"));
    const Folder::Ptr onVolume = trash->concreteFolderForFile(fileAt(volume + QStringLiteral("/song.mp3")));
    ASSERT_TRUE(std::dynamic_pointer_cast<ComVantorel_FerloConcreteFolder>(onVolume));
    // The directory name ends in the numeric user id. For user 1000 it is .Trash-1000/files at the
    // top of the volume.
    const QString volumeTrash =
        volume + QStringLiteral("/.Trash-") + QString::number(::geteuid()) + QStringLiteral("/files");
    EXPECT_EQ(onVolume->path(), volumeTrash) << "made when missing";
    EXPECT_EQ(onVolume->displayName(), QStringLiteral("Trash"));
    // Asking for the concrete folder created the directory on the volume, and from then on it is
    // listed after the home trash.
    EXPECT_EQ(ownPaths(), (QStringList{homeTrash(), volumeTrash}));

    // The file lies outside the added volume and was never created. Its location alone leads to
    // the home trash.
    const Folder::Ptr atHome = trash->concreteFolderForFile(fileAt(work + QStringLiteral("/a.txt")));
    ASSERT_TRUE(atHome);
    EXPECT_EQ(atHome->path(), homeTrash());
    EXPECT_FALSE(atHome->isRegistered());
}

TEST_F(SpecialFolderTest, TheDownloadFolderMailAndSavedSearchesAreAlwaysThere)
{
    // Points the download folder away from the Downloads directory made in SetUp, so a result
    // taken from the default name would be noticed. $HOME is expanded to the fixture's home.
    ASSERT_TRUE(writeFile(base + QStringLiteral("/config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n"));
    install();
    const auto safari = Folder::safariDownloadFolder();
    EXPECT_EQ(safari->path(), home + QStringLiteral("/Fetched"));
    EXPECT_EQ(safari->displayName(), QStringLiteral("Download Folder"));
    EXPECT_TRUE(safari->isBrowserDownloadFolder());
    EXPECT_FALSE(safari->isValid()) << "until the folder exists";
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Fetched")));
    // The same object turns valid as soon as the directory is there, so validity is looked up when
    // asked and not kept from creation.
    EXPECT_TRUE(safari->isValid());
    EXPECT_EQ(safari->icon(), QStringLiteral("folder-download"));

    // No mail client here keeps a folder of its own: the folder exists but
    // has no place, and nothing takes it for a place.
    const auto mail = Folder::mailDownloadFolder();
    // Unlike an unavailable browser folder this one is not null, so callers have to look at its
    // path or validity.
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->path(), QString());
    EXPECT_EQ(mail->allPaths(), QStringList());
    EXPECT_FALSE(mail->isValid());
    EXPECT_FALSE(mail->isSchedulable());
    EXPECT_FALSE(mail->isBrowserDownloadFolder());
    EXPECT_EQ(mail->displayName(), QStringLiteral("Mail Download Folder"));

    const auto searches = Folder::savedSearchesFolder();
    EXPECT_EQ(searches->path(), dataHome + QStringLiteral("/Ferlo/Saved Searches"));
    // The path is known before the directory exists, and asking for it does not create the
    // directory.
    EXPECT_FALSE(searches->isValid());
    ASSERT_TRUE(QDir().mkpath(searches->path()));
    EXPECT_TRUE(searches->isValid());
    EXPECT_EQ(searches->identifier(), QStringLiteral("savedSearches"));
    EXPECT_EQ(searches->icon(), QStringLiteral("folder-saved-search"));
}

TEST_F(SpecialFolderTest, FirefoxIsFoundThroughItsProfileOrReportedUnavailable)
{
    const QString chosen = makeFolder(QStringLiteral("Firefox Files"));
    // Null and empty bytes mean different things here: null profilesIni writes no profile at all,
    // while an empty prefs text writes a prefs.js without settings, which stands for the defaults.
    struct Case {
        const char* what;
        bool installed;
        QByteArray profilesIni; // null: no profile
        QByteArray prefs;
        QString expected;       // empty: unavailable
    };
    const QByteArray ini = "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\nDefault=1\n";
    // Defaults and a damaged prefs.js both lead to the Downloads folder. A damaged profiles.ini
    // gives no profile to look in, and a browser that asks every time has no single folder, so
    // both are unavailable.
    const Case cases[] = {
        {"not installed", false, {}, {}, {}},
        {"installed, no profile", true, {}, {}, {}},
        {"default settings", true, ini, "", downloads},
        {"a folder of its own", true, ini,
         "user_pref(\"browser.download.folderList\", 2);\nuser_pref(\"browser.download.dir\", \"" + chosen.toUtf8()
             + "\");\n",
         chosen},
        {"asks every time", true, ini, "user_pref(\"browser.download.useDownloadDir\", false);\n", {}},
        {"damaged profiles.ini", true, "\x01\x02[[[", "", {}},
        {"damaged prefs.js", true, ini, "user_pref(\"browser.download.dir\", \"\xff", downloads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The profile and the desktop entry of the previous case are removed, so that a case sees
        // just what it sets up itself.
        QDir(home + QStringLiteral("/.mozilla")).removeRecursively();
        QFile::remove(base + QStringLiteral("/share/applications/firefox-esr.desktop"));
        if (c.installed)
            installApplication(QStringLiteral("firefox-esr.desktop"), QStringLiteral("firefox-esr"));
        if (!c.profilesIni.isNull()) {
            ASSERT_TRUE(writeFile(home + QStringLiteral("/.mozilla/firefox/profiles.ini"), c.profilesIni));
            ASSERT_TRUE(writeFile(home + QStringLiteral("/.mozilla/firefox/p.default/prefs.js"), c.prefs));
        }
        Folder::resetProcessState();
        const auto firefox = Folder::firefoxDownloadFolder();
        // A null folder becomes an empty path here, matching the empty expectation of the
        // unavailable cases.
        EXPECT_EQ(firefox ? firefox->path() : QString(), c.expected);
        // Holds for the unavailable cases too, where both sides are null.
        EXPECT_EQ(Folder::folderWithIdentifier(QStringLiteral("firefox")), firefox);
        if (firefox) {
            EXPECT_TRUE(firefox->isValid());
            EXPECT_TRUE(firefox->isBrowserDownloadFolder());
            EXPECT_EQ(firefox->icon(), QStringLiteral("firefox-esr")) << "the icon of its desktop entry";
            // An ordinary folder looked up by this path is recognised as a browser's download
            // folder as well, not just the special folder object.
            EXPECT_TRUE(Folder::folderWithPath(c.expected)->isBrowserDownloadFolder());
        }
    }
}

TEST_F(SpecialFolderTest, AvailabilityIsDecidedOncePerProcess)
{
    // This request settles the answer for the process: nothing is installed yet, and the null
    // result is what gets remembered.
    EXPECT_FALSE(Folder::firefoxDownloadFolder());
    installApplication(QStringLiteral("firefox.desktop"));
    makeFirefoxProfile("");
    EXPECT_FALSE(Folder::firefoxDownloadFolder()) << "installed after the first request";
    // The lookup by identifier has to give the same remembered answer and must not search afresh.
    EXPECT_FALSE(Folder::folderWithIdentifier(QStringLiteral("firefox")));

    Folder::resetProcessState();
    const auto firefox = Folder::firefoxDownloadFolder();
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->icon(), QStringLiteral("firefox")) << "an entry without an icon: the usual name";

    // The download folder is followed when renamed in place.
    ASSERT_TRUE(QDir().rename(downloads, home + QStringLiteral("/Downloads Old")));
    // No reset is made here. The object obtained before the rename reports the new place by
    // itself.
    EXPECT_EQ(firefox->path(), home + QStringLiteral("/Downloads Old"));
    ASSERT_TRUE(QDir(home + QStringLiteral("/Downloads Old")).removeRecursively());
    // Once the directory is gone the path becomes empty instead of keeping the last known text.
    EXPECT_EQ(firefox->path(), QString());
    EXPECT_FALSE(firefox->isValid()) << "never a valid folder without a place";
}

TEST_F(SpecialFolderTest, ChromeIsFoundThroughItsProfileOrReportedUnavailable)
{
    const QString chosen = makeFolder(QStringLiteral("Chrome Files"));
    // Relative to the configuration directory. No desktop entry is installed in this test, so the
    // presence of this file is what makes Chrome available.
    const QString preferences = QStringLiteral("google-chrome/Default/Preferences");
    struct Case {
        const char* what;
        QByteArray preferences; // null: no profile
        bool downloadsExist;
        QString expected;
    };
    // A relative folder and damaged settings are treated like default settings and lead to the
    // Downloads folder. That fallback needs the directory to exist, otherwise there is no folder
    // to offer.
    const Case cases[] = {
        {"not installed", {}, true, {}},
        {"its own folder", "{\"download\":{\"default_directory\":\"" + chosen.toUtf8() + "\"}}", true, chosen},
        {"default settings", "{}", true, downloads},
        {"a relative folder", "{\"download\":{\"default_directory\":\"Files\"}}", true, downloads},
        {"damaged", "{\"download\":{\"default_dir", true, downloads},
        {"default settings, no Downloads folder", "{}", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(base + QStringLiteral("/config/google-chrome")).removeRecursively();
        if (!c.preferences.isNull())
            writeConfig(preferences, c.preferences);
        // The directory is not made again afterwards, so the case without it has to stay last in
        // the table.
        if (!c.downloadsExist)
            QDir(downloads).removeRecursively();
        Folder::resetProcessState();
        const auto chrome = Folder::chromeDownloadFolder();
        // Unavailable cases expect an empty path, which is also what a null folder is turned into.
        EXPECT_EQ(chrome ? chrome->path() : QString(), c.expected);
        if (chrome) {
            EXPECT_TRUE(chrome->isBrowserDownloadFolder());
            EXPECT_EQ(chrome->displayName(), QStringLiteral("Chrome Download Folder"));
        }
    }
}

TEST_F(SpecialFolderTest, TransmissionIsAvailableOnlyWithASeparateFolderForIncompleteDownloads)
{
    const QString done = makeFolder(QStringLiteral("Done"));
    const QString settings = QStringLiteral("transmission/settings.json");
    // The flag is inserted without quotes, so a case can pass true, false or, with quotes of its
    // own, a string in place of a boolean.
    auto json = [](const QString& download, const QString& incomplete, const char* enabled) {
        return QStringLiteral("{\"download-dir\": \"%1\", \"incomplete-dir\": \"%2\", \"incomplete-dir-enabled\": %3}")
            .arg(download, incomplete, QLatin1String(enabled))
            .toUtf8();
    };
    // Never created: the folder for incomplete downloads just has to be named and differ from the
    // download folder, it need not exist.
    const QString partial = work + QStringLiteral("/Partial");
    struct Case {
        const char* what;
        QByteArray settings;
        QString expected;
    };
    // The case with a trailing slash names the same folder twice, so paths have to be normalised
    // before they are compared. A leading ~ stands for the home directory, and the flag counts
    // only as a real boolean: the string "yes" does not switch it on.
    const Case cases[] = {
        {"separate incomplete folder", json(done, partial, "true"), done},
        {"incomplete folder turned off", json(done, partial, "false"), QStringLiteral("(unavailable)")},
        {"incomplete folder unset", json(done, QString(), "true"), QStringLiteral("(unavailable)")},
        {"incomplete folder is the download folder", json(done, done + QStringLiteral("/"), "true"),
         QStringLiteral("(unavailable)")},
        {"download folder below home", json(QStringLiteral("~/work/Done"), partial, "true"), done},
        {"relative download folder", json(QStringLiteral("Done"), partial, "true"), QStringLiteral("(unavailable)")},
        {"flag of another kind", json(done, partial, "\"yes\""), QStringLiteral("(unavailable)")},
        {"damaged", "{\"download-dir\": \"" + done.toUtf8() + "\", \"incomp", QStringLiteral("(unavailable)")},
        {"not an object", "[1, 2]", QStringLiteral("(unavailable)")},
        {"no settings", QByteArray(), QStringLiteral("(unavailable)")},
    };
    // Installed once for the whole table, so the results differ by settings alone.
    installApplication(QStringLiteral("transmission-gtk.desktop"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed for the last case, which writes no settings and would otherwise read those of the
        // case before it.
        QFile::remove(base + QStringLiteral("/config/") + settings);
        if (!c.settings.isNull())
            writeConfig(settings, c.settings);
        EXPECT_EQ(transmissionPath(), c.expected);
    }

    // The daemon's settings, when the desktop client's give no folder.
    writeConfig(settings, json(done, partial, "false"));
    // The desktop client's file is still there but has the incomplete folder turned off, so the
    // answer has to come from this second file.
    writeConfig(QStringLiteral("transmission-daemon/settings.json"), json(done, partial, "true"));
    EXPECT_EQ(transmissionPath(), done);

    // Both settings files stay in place, which leaves the missing desktop entry as the reason for
    // the result.
    QFile::remove(base + QStringLiteral("/share/applications/transmission-gtk.desktop"));
    EXPECT_EQ(transmissionPath(), QStringLiteral("(unavailable)")) << "not installed";
}

TEST_F(SpecialFolderTest, SettingsFilesOfOtherProgramsAreReadBoundedAndOnlyWhenRegular)
{
    installApplication(QStringLiteral("transmission-gtk.desktop"));
    const QString done = makeFolder(QStringLiteral("Done"));
    const QByteArray good = "{\"download-dir\": \"" + done.toUtf8() + "\", \"incomplete-dir\": \"/tmp/partial\","
                            " \"incomplete-dir-enabled\": true}";
    const QString settings = writeConfig(QStringLiteral("transmission/settings.json"), good);
    // Shows that these settings work while the file is small, so the failure after resizing is
    // down to its size.
    EXPECT_EQ(transmissionPath(), done);

    // Past the limit: a valid start followed by a huge tail is not read at all.
    QFile file(settings);
    // Growing the file adds zero bytes behind the valid JSON. One byte above the limit is the
    // smallest size that has to be refused.
    ASSERT_TRUE(file.resize(ComVantorel_FerloSpecialFolder::clientEnvironment().maxSettingsFileBytes + 1));
    EXPECT_EQ(transmissionPath(), QStringLiteral("(unavailable)"));

    // A pipe under the settings name never blocks the reader.
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    // Opening a pipe for reading normally waits for a writer, and there is none here. A reader
    // that did so would hang at this point instead of failing.
    EXPECT_EQ(transmissionPath(), QStringLiteral("(unavailable)"));
}

TEST_F(SpecialFolderTest, OperaReadsItsPreferencesForTheDownloadFolder)
{
    const QString chosen = makeFolder(QStringLiteral("Opera Files"));
    const QString preferences = QStringLiteral("opera/Preferences");
    auto json = [](const QString& folder) {
        return "{\"download\": {\"default_directory\": \"" + folder.toUtf8() + "\"}}";
    };
    struct Case {
        const char* what;
        QByteArray preferences;
        QString expected;
    };
    // There is no fallback to the Downloads folder as there is for Chrome: a missing, relative or
    // unreadable setting makes Opera unavailable. Both {Users} and ~ at the start stand for the
    // home directory, so all three accepted spellings name the same folder.
    const Case cases[] = {
        {"absolute folder", json(chosen), chosen},
        {"{Users} prefix", json(QStringLiteral("{Users}/work/Opera Files")), chosen},
        {"below home", json(QStringLiteral("~/work/Opera Files")), chosen},
        {"missing folder", json(work + QStringLiteral("/gone")), QStringLiteral("(unavailable)")},
        {"relative folder", json(QStringLiteral("work/Opera Files")), QStringLiteral("(unavailable)")},
        {"no download settings", "{\"profile\": {}}", QStringLiteral("(unavailable)")},
        {"damaged", "{\"download\": {", QStringLiteral("(unavailable)")},
        {"no preferences", QByteArray(), QStringLiteral("(unavailable)")},
    };
    installApplication(QStringLiteral("opera.desktop"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(base + QStringLiteral("/config/") + preferences);
        if (!c.preferences.isNull())
            writeConfig(preferences, c.preferences);
        EXPECT_EQ(operaPath(), c.expected);
    }
    QFile::remove(base + QStringLiteral("/share/applications/opera.desktop"));
    // The last case left no preferences, so valid ones are written again. The missing desktop
    // entry is then the one thing that can make Opera unavailable.
    writeConfig(preferences, json(chosen));
    EXPECT_EQ(operaPath(), QStringLiteral("(unavailable)")) << "not installed";
}

TEST_F(SpecialFolderTest, OperaFollowsChangesToItsPreferencesAndOnlyThem)
{
    installApplication(QStringLiteral("opera.desktop"));
    const QString first = makeFolder(QStringLiteral("First"));
    const QString other = makeFolder(QStringLiteral("Other"));
    // Five letters, as in "First" and "Other", so that the settings written for any of the three
    // have the same length and the size cannot give a change away.
    const QString second = makeFolder(QStringLiteral("Secon"));
    auto json = [](const QString& folder) {
        return "{\"download\": {\"default_directory\": \"" + folder.toUtf8() + "\"}}";
    };
    const QString file = writeConfig(QStringLiteral("opera/Preferences"), json(first));
    const auto opera = Folder::operaDownloadFolder();
    ASSERT_TRUE(opera);
    EXPECT_EQ(opera->path(), first);
    EXPECT_FALSE(opera->isBrowserDownloadFolder());
    EXPECT_TRUE(Folder::folderWithPath(first)->isBrowserDownloadFolder()) << "a concrete folder at Opera's path is one";

    // Same size, same modification time, same file: not read again.
    struct stat before {};
    // Taken before the file is overwritten, since writing moves the modification time that is
    // restored below.
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    ASSERT_EQ(json(first).size(), json(second).size());
    {
        // Opened for reading and writing without truncation, so the same file is overwritten in
        // place. The block closes it before the times are put back; data flushed later would move
        // the modification time again.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(json(second)), json(second).size());
    }
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Restores access and modification time. The status change time cannot be set this way and
    // still moves, so the next expectation holds only while the reader does not compare it.
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    // The file now names the second folder. Getting the first one back proves that it was not read
    // again.
    EXPECT_EQ(opera->path(), first);

    // Replaced by another file, even one with an older time: read again.
    const QString replacement = file + QStringLiteral(".new");
    // Written beside the original and then renamed over it, which gives the settings name a
    // different inode.
    ASSERT_TRUE(writeFile(replacement, json(other)));
    // One hour older than the original. A reader that looked just for newer times would miss this
    // replacement.
    const struct timespec older[2] = {{before.st_mtim.tv_sec - 3600, 0}, {before.st_mtim.tv_sec - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(replacement).constData(), older, 0), 0);
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(file).constData()), 0);
    EXPECT_EQ(opera->path(), other);

    // A damaged file keeps the folder found before; a missing folder leaves none.
    ASSERT_TRUE(writeFile(file, "{\"download\": "));
    // JSON that is cut short says nothing about the folder, so the last good answer stays.
    EXPECT_EQ(opera->path(), other);
    ASSERT_TRUE(writeFile(file, json(work + QStringLiteral("/nowhere"))));
    // This file is well formed and names a folder that does not exist. That is a real answer and
    // replaces the earlier one.
    EXPECT_EQ(opera->path(), QString());
    EXPECT_FALSE(opera->isValid());
}

namespace {

// A bencoded settings dictionary with the given string entries (keys in
// order, as the client writes them) and an integer entry around them.
QByteArray bencodedSettings(const QList<QPair<QByteArray, QByteArray>>& entries)
{
    // Bencoding writes a dictionary between d and e, an integer between i and e, and a string as
    // its length, a colon and its bytes.
    QByteArray text = "d11:bind_porti6881e";
    // Lengths count bytes, not characters. The key dir_active_download with the value /tmp becomes
    // 19:dir_active_download4:/tmp.
    for (const auto& [key, value] : entries)
        text += QByteArray::number(key.size()) + ':' + key + QByteArray::number(value.size()) + ':' + value;
    // The first e ends the integer 4 and the second closes the dictionary.
    return text + "12:upload_slotsi4ee";
}

} // namespace

TEST_F(SpecialFolderTest, UTorrentIsAvailableOnlyWhenFinishedDownloadsLeaveTheActiveFolder)
{
    const QString done = makeFolder(QStringLiteral("Done"));
    // Only named in the settings and not created, unlike the folder for finished downloads.
    const QByteArray active = (work + QStringLiteral("/Active")).toUtf8();
    const QByteArray activeKey = "dir_active_download";
    const QByteArray completedKey = "dir_completed_download";
    const QString unavailable = QStringLiteral("(unavailable)");
    struct Case {
        const char* what;
        QByteArray settings;
        QString expected;
    };
    // A missing or empty completed folder means the Downloads folder, while a missing or empty
    // active folder makes the client unavailable. The active path with a slash added still counts
    // as the same folder. The hand-written entries break the length field: 4000 claims far more
    // bytes than follow, and 15 is the end of the text with no colon after it.
    const Case cases[] = {
        {"separate completed folder", bencodedSettings({{activeKey, active}, {completedKey, done.toUtf8()}}), done},
        {"no completed folder: the Downloads folder", bencodedSettings({{activeKey, active}}), downloads},
        {"empty completed folder: the Downloads folder",
         bencodedSettings({{activeKey, active}}) + "22:dir_completed_download0:", downloads},
        {"completed folder is the active one", bencodedSettings({{activeKey, active}, {completedKey, active + "/"}}),
         unavailable},
        {"no active folder", bencodedSettings({{completedKey, done.toUtf8()}}), unavailable},
        {"folders below home", bencodedSettings({{activeKey, "~/work/Active"}, {completedKey, "~/work/Done"}}), done},
        {"relative completed folder", bencodedSettings({{activeKey, active}, {completedKey, "Done"}}), unavailable},
        {"zero length", "d19:dir_active_download0:22:dir_completed_download4:/tmpe", unavailable},
        {"length not a number", "d19:dir_active_downloadi5e3:abce", unavailable},
        {"length past the end", "d19:dir_active_download4000:/tmpe", unavailable},
        {"no colon after the key", "d19:dir_active_download15", unavailable},
        {"not UTF-8", bencodedSettings({{activeKey, "/tmp/\xff\xfe"}}), unavailable},
        {"empty file", "", unavailable},
    };
    installApplication(QStringLiteral("utorrent.desktop"));
    const QString settingsPath = base + QStringLiteral("/config/utorrent/settings.dat");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Overwritten for each case, so no earlier settings remain. Even the empty case leaves a
        // file in place, just one without content.
        ASSERT_TRUE(writeFile(settingsPath, c.settings));
        Folder::resetProcessState();
        const auto folder = Folder::uTorrentDownloadFolder();
        EXPECT_EQ(folder ? folder->path() : unavailable, c.expected);
        if (folder) {
            EXPECT_EQ(folder->displayName(), QStringLiteral("uTorrent Download Folder"));
            // The lookup by identifier has to return the very object that the accessor gave.
            EXPECT_EQ(Folder::folderWithIdentifier(QStringLiteral("utorrent")), folder);
        }
    }
}

TEST_F(SpecialFolderTest, UTorrentSettingsComeFromTheServersSettingsFolders)
{
    const QString done = makeFolder(QStringLiteral("Done"));
    const QByteArray good = bencodedSettings(
        {{"dir_active_download", (work + QStringLiteral("/Active")).toUtf8()}, {"dir_completed_download", done.toUtf8()}});
    // Resets before asking, since the set-up changes between the calls below.
    auto uTorrentPath = [] {
        Folder::resetProcessState();
        const auto folder = Folder::uTorrentDownloadFolder();
        return folder ? folder->path() : QStringLiteral("(unavailable)");
    };
    // The settings folder a user keeps for the server by hand.
    ASSERT_TRUE(writeFile(home + QStringLiteral("/.utserver/settings.dat"), good));
    // Good settings alone are not enough: a desktop entry of the client or the server has to exist
    // as well.
    EXPECT_EQ(uTorrentPath(), QStringLiteral("(unavailable)")) << "no client installed";
    installApplication(QStringLiteral("utserver.desktop"));
    EXPECT_EQ(uTorrentPath(), done);

    // A settings folder that cannot be read is logged and the next one tried.
    ASSERT_TRUE(QDir().mkpath(base + QStringLiteral("/config/utorrent/settings.dat")));
    // The messages checked below are debug messages, so debug output is turned on for them and
    // turned off again at the end.
    pemmetSetDebugOn(true);
    {
        LogCapture log;
        EXPECT_EQ(uTorrentPath(), done);
        // The expected text stops after the colon, where the reason for the failure follows. Its
        // wording is left open.
        EXPECT_TRUE(log.text().contains(QStringLiteral("DEBUG: Could not read uTorrent settings file ")
                                        + base + QStringLiteral("/config/utorrent/settings.dat: ")))
            << log.text().toStdString();
    }
    // Damaged lengths are named in the log.
    {
        LogCapture log;
        // A length of zero is a number but not a usable one, which gives the message about an
        // invalid length. The directory made above is still in the way, so the search again ends
        // at this file.
        ASSERT_TRUE(writeFile(home + QStringLiteral("/.utserver/settings.dat"), "d19:dir_active_download0:e"));
        EXPECT_EQ(uTorrentPath(), QStringLiteral("(unavailable)"));
        // Here the text ends right after the key, so there is no length to parse and the other
        // message is logged. Both runs write to the same capture.
        ASSERT_TRUE(writeFile(home + QStringLiteral("/.utserver/settings.dat"), "d19:dir_active_download"));
        EXPECT_EQ(uTorrentPath(), QStringLiteral("(unavailable)"));
        const QString settingsPath = home + QStringLiteral("/.utserver/settings.dat");
        EXPECT_TRUE(log.text().contains(
            QStringLiteral("DEBUG: Found invalid field length in uTorrent settings file: ") + settingsPath))
            << log.text().toStdString();
        EXPECT_TRUE(log.text().contains(
            QStringLiteral("DEBUG: Error parsing field length in uTorrent settings file: ") + settingsPath))
            << log.text().toStdString();
    }
    pemmetSetDebugOn(false);
}
