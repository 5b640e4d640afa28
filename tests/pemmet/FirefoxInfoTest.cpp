#include "BrowserFixture.h"

#include "pemmet/FirefoxInfo.h"
#include "pemmet/FirefoxPreferences.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <optional>

namespace {

const QString root = QStringLiteral(".mozilla/firefox");

class FirefoxInfoTest : public BrowserFixture {
protected:
    ComVantorel_PemmetFirefoxInfo info() const { return ComVantorel_PemmetFirefoxInfo(environment); }

    // A profile folder below the classic root, with prefs.js (and user.js) when given.
    QString makeProfile(const QString& name, const QByteArray& prefs = {}, const QByteArray& user = {})
    {
        writeFile(root + QStringLiteral("/profiles.ini"),
                  "[Profile0]\nName=main\nIsRelative=1\nPath=" + name.toUtf8() + "\nDefault=1\n");
        const QString profile = makeFolder(root + QLatin1Char('/') + name);
        if (!prefs.isNull())
            writeFile(root + QLatin1Char('/') + name + QStringLiteral("/prefs.js"), prefs);
        if (!user.isNull())
            writeFile(root + QLatin1Char('/') + name + QStringLiteral("/user.js"), user);
        return profile;
    }

    QString downloadsURL(const QString& name) const
    {
        return QString::fromLatin1(QUrl::fromLocalFile(environment.downloadDirectory + QLatin1Char('/') + name).toEncoded());
    }

    // places.sqlite with the tables the reader uses: a page, a file downloaded
    // from it (twice, the newer from another address), and a file downloaded
    // without a known page.
    void makePlaces(BrowserTestDatabase& db)
    {
        db.exec(QStringLiteral(
            "CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR);"
            "CREATE TABLE moz_historyvisits (id INTEGER PRIMARY KEY, from_visit INTEGER, place_id INTEGER,"
            " visit_date INTEGER, visit_type INTEGER);"
            "CREATE TABLE moz_anno_attributes (id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT NULL);"
            "CREATE TABLE moz_annos (id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, anno_attribute_id INTEGER,"
            " content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, type INTEGER DEFAULT 0,"
            " dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);"
            "INSERT INTO moz_anno_attributes VALUES (1, 'downloads/destinationFileURI'), (2, 'downloads/metaData');"
            "INSERT INTO moz_places VALUES (1, 'https://example.org/reports.html', 'Reports'),"
            " (2, 'https://cdn.example.org/files/report.pdf', NULL), (3, 'https://other.example/tool.tar.gz', NULL),"
            " (4, 'https://example.net/old-report.pdf', NULL);"
            "INSERT INTO moz_historyvisits VALUES (10, 0, 1, 1000, 1), (11, 10, 2, 1001, 7), (12, 0, 3, 1002, 7);"
            "INSERT INTO moz_annos (id, place_id, anno_attribute_id, content) VALUES"
            " (1, 4, 1, '%1'), (2, 2, 1, '%1'), (3, 2, 2, '{\"state\":1}'), (4, 3, 1, '%2');")
                    .arg(downloadsURL(QStringLiteral("My Reporté.pdf")), downloadsURL(QStringLiteral("tool.tar.gz"))));
    }

    const QStringList reportSources{QStringLiteral("https://cdn.example.org/files/report.pdf"),
                                    QStringLiteral("https://example.org/reports.html")};
    const QStringList toolSources{QStringLiteral("https://other.example/tool.tar.gz")};
};

} // namespace

TEST_F(FirefoxInfoTest, ProfilesIniChoosesTheDefaultProfile)
{
    struct Case {
        const char* name;
        QByteArray ini;
        QStringList folders;           // made below the root
        std::optional<QString> expected; // below the root, or absolute
    };
    const QByteArray listed = "[Profile0]\nName=a\nIsRelative=1\nPath=aaaa.default\n"
                              "[Profile1]\nName=b\nIsRelative=1\nPath=bbbb.default-release\nDefault=1\n"
                              "[Profile2]\nName=c\nIsRelative=1\nPath=Profiles/cccc.work\n";
    const QStringList all{QStringLiteral("aaaa.default"), QStringLiteral("bbbb.default-release"),
                          QStringLiteral("Profiles/cccc.work")};
    const QString elsewhere = path(QStringLiteral("elsewhere/zzzz.mine"));
    const char garbage[] = "\0\xff[Profile0]\nPath=\x01\x02\nIsRelative=\xfe\n";
    const Case cases[] = {
        {"an install's default wins", "[Install4F96D1932A9F858E]\nDefault=Profiles/cccc.work\nLocked=1\n" + listed, all,
         QStringLiteral("Profiles/cccc.work")},
        {"then the profile marked Default=1", listed, all, QStringLiteral("bbbb.default-release")},
        {"an install default whose folder is gone is passed over",
         "[InstallAB]\nDefault=gone.default\n" + listed, all, QStringLiteral("bbbb.default-release")},
        {"then the first profile", "[Profile0]\nIsRelative=1\nPath=aaaa.default\n[Profile1]\nIsRelative=1\nPath=x\n",
         all, QStringLiteral("aaaa.default")},
        {"a listed folder that is missing is skipped", listed, {QStringLiteral("aaaa.default")},
         QStringLiteral("aaaa.default")},
        {"an absolute profile", "[Profile0]\nIsRelative=0\nPath=" + elsewhere.toUtf8() + "\nDefault=1\n", {}, elsewhere},
        {"a relative path may not climb out of the root",
         "[Profile0]\nIsRelative=1\nPath=../../elsewhere/zzzz.mine\nDefault=1\n[Profile1]\nIsRelative=1\nPath=aaaa.default\n",
         all, QStringLiteral("aaaa.default")},
        {"an install default may not climb out either", "[InstallAB]\nDefault=../../elsewhere/zzzz.mine\n" + listed, all,
         QStringLiteral("bbbb.default-release")},
        {"no profiles", "[General]\nStartWithLastProfile=1\n", all, std::nullopt},
        {"binary garbage", QByteArray(garbage, sizeof garbage - 1) + QByteArray(5000, '\xfe'), all,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral(".mozilla"))).removeRecursively();
        writeFile(root + QStringLiteral("/profiles.ini"), c.ini);
        for (const QString& folder : c.folders)
            makeFolder(root + QLatin1Char('/') + folder);
        makeFolder(QStringLiteral("elsewhere/zzzz.mine"));
        std::optional<QString> expected = c.expected;
        if (expected && !QDir::isAbsolutePath(*expected))
            expected = path(root + QLatin1Char('/') + *expected);
        EXPECT_EQ(info().defaultProfileFolder(), expected);
        EXPECT_EQ(info().isInstalled(), expected.has_value());
    }
}

TEST_F(FirefoxInfoTest, ProfilesOfEveryRootAreListedDefaultFirst)
{
    EXPECT_TRUE(info().profileFolders().isEmpty());
    EXPECT_FALSE(info().defaultProfileFolder());

    const QString snap = QStringLiteral("snap/firefox/common/.mozilla/firefox");
    const QString flatpak = QStringLiteral(".var/app/org.mozilla.firefox/.mozilla/firefox");
    writeFile(snap + QStringLiteral("/profiles.ini"), "[Profile0]\nIsRelative=1\nPath=s1\n[Profile1]\nIsRelative=1\nPath=s2\nDefault=1\n");
    makeFolder(snap + QStringLiteral("/s1"));
    makeFolder(snap + QStringLiteral("/s2"));
    EXPECT_EQ(info().defaultProfileFolder(), path(snap + QStringLiteral("/s2")));

    writeFile(flatpak + QStringLiteral("/profiles.ini"), "[Profile0]\nIsRelative=1\nPath=f1\n");
    makeFolder(flatpak + QStringLiteral("/f1"));
    writeFile(root + QStringLiteral("/profiles.ini"), "[Profile0]\nIsRelative=1\nPath=c1\n");
    makeFolder(root + QStringLiteral("/c1"));
    EXPECT_EQ(info().defaultProfileFolder(), path(root + QStringLiteral("/c1")));
    EXPECT_EQ(info().profileFolders(),
              QStringList({path(root + QStringLiteral("/c1")), path(snap + QStringLiteral("/s2")),
                           path(snap + QStringLiteral("/s1")), path(flatpak + QStringLiteral("/f1"))}));
}

TEST_F(FirefoxInfoTest, InstalledWhenAnEntryOrProgramIsFound)
{
    EXPECT_FALSE(info().isInstalled());
    writeFile(QStringLiteral("bin/firefox"), "#!/bin/sh\n"); // not executable
    EXPECT_FALSE(info().isInstalled());
    QFile::setPermissions(path(QStringLiteral("bin/firefox")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(info().isInstalled());
    QFile::remove(path(QStringLiteral("bin/firefox")));
    writeFile(QStringLiteral("share/applications/firefox-esr.desktop"), "[Desktop Entry]\n");
    EXPECT_TRUE(info().isInstalled());
}

TEST_F(FirefoxInfoTest, PreferencesReadStatementsStrictly)
{
    struct Case {
        const char* name;
        QByteArray text;
        platform::Value expected; // of "x"
    };
    const Case cases[] = {
        {"double quotes", R"(user_pref("x", "plain");)", platform::Value("plain")},
        {"single quotes", R"(user_pref('x', 'it\'s');)", platform::Value("it's")},
        {"escapes", R"(user_pref("x", "a\"b\\c\/d\te\u00e9\x41");)", platform::Value(QStringLiteral("a\"b\\c/d\teéA"))},
        {"surrogate pair", R"(user_pref("x", "\ud83d\ude00");)", platform::Value(QStringLiteral("😀"))},
        {"UTF-8 as it stands", "user_pref(\"x\", \"/home/m\xc3\xa9/Downloads\");", platform::Value("/home/mé/Downloads")},
        {"integers", "user_pref(\"x\", -2147483648);", platform::Value(-2147483648LL)},
        {"booleans", "user_pref(\"x\", false);", platform::Value(false)},
        {"pref with attributes", "pref(\"x\", 2, locked, sticky);", platform::Value(2)},
        {"comments and spacing", "# c\n// user_pref(\"x\", 9);\n/* user_pref(\"x\", 8); */ user_pref ( \"x\" ,\n 3 ) ;",
         platform::Value(3)},
        {"later statement wins", "user_pref(\"x\", 1);\nuser_pref(\"x\", 4);", platform::Value(4)},
        {"a bad statement spoils only itself", "user_pref(\"x\", \"\\q\");\nuser_pref(\"x\", 5);", platform::Value(5)},
        {"a lone surrogate", R"(user_pref("x", "\ud83d");)", platform::Value()},
        {"a NUL escape", R"(user_pref("x", "a\u0000b");)", platform::Value()},
        {"invalid UTF-8", "user_pref(\"x\", \"\xff\xfe\");", platform::Value()},
        {"an integer out of range", "user_pref(\"x\", 2147483648);", platform::Value()},
        {"an unknown statement", "lockPref(\"x\", 1);", platform::Value()},
        {"an unterminated string", "user_pref(\"x\", \"abc", platform::Value()},
        {"a missing semicolon at the end", "user_pref(\"x\", 1)", platform::Value()},
        {"a bare word value", "user_pref(\"x\", yes);", platform::Value()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto preferences = ComVantorel_PemmetFirefoxPreferences::parse(c.text);
        EXPECT_TRUE(preferences.value(QStringLiteral("x")).isEqual(c.expected))
            << preferences.value(QStringLiteral("x")).description().toStdString();
        EXPECT_EQ(preferences.value(QStringLiteral("x")).type(), c.expected.type());
    }
}

TEST_F(FirefoxInfoTest, PreferencesSurviveGarbage)
{
    QByteArray garbage;
    for (int i = 0; i < 20000; ++i)
        garbage.append(char((i * 7919) % 256));
    const auto preferences = ComVantorel_PemmetFirefoxPreferences::parse(garbage);
    EXPECT_GT(preferences.skippedStatements(), 0);
    for (const QByteArray& cut : {QByteArray("user_pref(\""), QByteArray("user_pref(\"x\", \"\\u12"),
                                  QByteArray("/* never closed"), QByteArray("user_pref(\"x\", \"\\")})
        EXPECT_EQ(ComVantorel_PemmetFirefoxPreferences::parse(cut).count(), 0) << cut.constData();
}

TEST_F(FirefoxInfoTest, DownloadDirectoryFollowsThePreferences)
{
    const QString chosen = makeFolder(QStringLiteral("Fetched \"files\" é"));
    const QByteArray chosenLiteral = "\"" + chosen.toUtf8().replace("\"", "\\\"") + "\"";
    const QByteArray escapedLiteral = "\"" + home().toUtf8().replace("/", "\\/") + "/Fetched \\\"files\\\" \\u00e9\"";
    struct Case {
        const char* name;
        QByteArray prefs;
        QByteArray user; // null: no user.js
        std::optional<QString> expected;
    };
    const QString downloads = environment.downloadDirectory, desktop = environment.desktopDirectory;
    const Case cases[] = {
        {"nothing set", "", {}, downloads},
        {"folder list 0", "user_pref(\"browser.download.folderList\", 0);", {}, desktop},
        {"folder list 1", "user_pref(\"browser.download.folderList\", 1);", {}, downloads},
        {"folder list 2", "user_pref(\"browser.download.folderList\", 2);\nuser_pref(\"browser.download.dir\", "
                              + chosenLiteral + ");", {}, chosen},
        {"folder list 2 with escapes", "user_pref(\"browser.download.dir\", " + escapedLiteral
                                           + ");\nuser_pref(\"browser.download.folderList\", 2);", {}, chosen},
        {"folder list 2 without a folder", "user_pref(\"browser.download.folderList\", 2);", {}, downloads},
        {"folder list 2 naming a missing folder", "user_pref(\"browser.download.folderList\", 2);\n"
                                                  "user_pref(\"browser.download.dir\", \"/no/such/folder\");", {}, downloads},
        {"folder list 2 with a relative folder", "user_pref(\"browser.download.folderList\", 2);\n"
                                                 "user_pref(\"browser.download.dir\", \"Desktop\");", {}, downloads},
        {"an unknown folder list", "user_pref(\"browser.download.folderList\", 7);", {}, downloads},
        {"a folder list of the wrong type", "user_pref(\"browser.download.folderList\", \"0\");", {}, downloads},
        {"asking each time", "user_pref(\"browser.download.useDownloadDir\", false);\n"
                             "user_pref(\"browser.download.folderList\", 0);", {}, std::nullopt},
        {"using the folder", "user_pref(\"browser.download.useDownloadDir\", true);\n"
                             "user_pref(\"browser.download.folderList\", 0);", {}, desktop},
        {"user.js wins", "user_pref(\"browser.download.folderList\", 1);",
         "user_pref(\"browser.download.folderList\", 0);", desktop},
        {"garbage prefs.js", QByteArray(4096, '\x9c'), {}, downloads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path(QStringLiteral(".mozilla"))).removeRecursively();
        makeProfile(QStringLiteral("p.default"), c.prefs, c.user);
        EXPECT_EQ(info().downloadDirectory(), c.expected);
    }
    QDir(path(QStringLiteral(".mozilla"))).removeRecursively();
    EXPECT_EQ(info().downloadDirectory(), std::nullopt) << "no profile, no folder";

    environment.maxSettingsFileBytes = 64;
    makeProfile(QStringLiteral("p.default"), "user_pref(\"browser.download.folderList\", 0);" + QByteArray(100, ' '));
    EXPECT_EQ(info().downloadDirectory(), downloads) << "an oversized prefs.js is not read";
}

TEST_F(FirefoxInfoTest, SourcesComeFromTheDownloadAnnotations)
{
    const QString profile = makeProfile(QStringLiteral("p.default"));
    {
        BrowserTestDatabase db(profile + QStringLiteral("/places.sqlite"));
        makePlaces(db);
    }
    const QString downloads = environment.downloadDirectory;
    QFile::link(downloads, path(QStringLiteral("dl-link")));
    EXPECT_EQ(info().sourcesForFile(downloads + QStringLiteral("/My Reporté.pdf")), reportSources);
    EXPECT_EQ(info().sourcesForFile(downloads + QStringLiteral("//./My Reporté.pdf")), reportSources);
    EXPECT_EQ(info().sourcesForFile(downloads + QStringLiteral("/tool.tar.gz")), toolSources);
    EXPECT_EQ(info().sourcesForFile(path(QStringLiteral("dl-link/tool.tar.gz"))), toolSources);
    EXPECT_TRUE(info().sourcesForFile(downloads + QStringLiteral("/My Report.pdf")).isEmpty());
    EXPECT_TRUE(info().sourcesForFile(QString()).isEmpty());
    EXPECT_TRUE(leftoverCopies().isEmpty()) << leftoverCopies().join(QLatin1Char(' ')).toStdString();
}

TEST_F(FirefoxInfoTest, SourcesAreFoundInEveryProfile)
{
    writeFile(root + QStringLiteral("/profiles.ini"),
              "[Profile0]\nIsRelative=1\nPath=empty\nDefault=1\n[Profile1]\nIsRelative=1\nPath=other\n");
    makeFolder(root + QStringLiteral("/empty"));
    const QString other = makeFolder(root + QStringLiteral("/other"));
    BrowserTestDatabase db(other + QStringLiteral("/places.sqlite"));
    makePlaces(db);
    EXPECT_EQ(info().sourcesForFile(environment.downloadDirectory + QStringLiteral("/tool.tar.gz")), toolSources);
}

TEST_F(FirefoxInfoTest, ALockedHistoryIsReadWithItsLog)
{
    const QString profile = makeProfile(QStringLiteral("p.default"));
    // The browser's connection: write-ahead log never folded back, and a
    // write transaction open while the history is read.
    BrowserTestDatabase browser(profile + QStringLiteral("/places.sqlite"));
    browser.exec(QStringLiteral("PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;"));
    makePlaces(browser);
    browser.exec(QStringLiteral("BEGIN IMMEDIATE;"
                                "INSERT INTO moz_places VALUES (9, 'https://uncommitted.example/x', NULL);"
                                "INSERT INTO moz_annos (place_id, anno_attribute_id, content) VALUES (9, 1, '%1');")
                     .arg(downloadsURL(QStringLiteral("pending.bin"))));
    ASSERT_GT(QFileInfo(profile + QStringLiteral("/places.sqlite-wal")).size(), 0);

    EXPECT_EQ(info().sourcesForFile(environment.downloadDirectory + QStringLiteral("/My Reporté.pdf")), reportSources);
    EXPECT_TRUE(info().sourcesForFile(environment.downloadDirectory + QStringLiteral("/pending.bin")).isEmpty());
    EXPECT_TRUE(leftoverCopies().isEmpty());
    browser.exec(QStringLiteral("COMMIT;"));
    EXPECT_EQ(info().sourcesForFile(environment.downloadDirectory + QStringLiteral("/pending.bin")),
              QStringList{QStringLiteral("https://uncommitted.example/x")});
}

TEST_F(FirefoxInfoTest, DamagedHistoriesAnswerNothing)
{
    const QString profile = makeProfile(QStringLiteral("p.default"));
    const QString places = profile + QStringLiteral("/places.sqlite");
    const QString file = environment.downloadDirectory + QStringLiteral("/tool.tar.gz");
    EXPECT_TRUE(info().sourcesForFile(file).isEmpty()) << "no history";

    writeFile(root + QStringLiteral("/p.default/places.sqlite"), QByteArray(8192, 'x'));
    EXPECT_TRUE(info().sourcesForFile(file).isEmpty()) << "not a database";

    QFile::remove(places);
    {
        BrowserTestDatabase db(places);
        db.exec(QStringLiteral("CREATE TABLE moz_places (id INTEGER PRIMARY KEY, url LONGVARCHAR);"));
    }
    EXPECT_TRUE(info().sourcesForFile(file).isEmpty()) << "no annotations table";

    QFile::remove(places);
    {
        BrowserTestDatabase db(places);
        makePlaces(db);
        db.exec(QStringLiteral("DROP TABLE moz_historyvisits;"));
    }
    EXPECT_EQ(info().sourcesForFile(environment.downloadDirectory + QStringLiteral("/My Reporté.pdf")),
              QStringList{QStringLiteral("https://cdn.example.org/files/report.pdf")})
        << "without visits the download's own address still answers";
    EXPECT_TRUE(leftoverCopies().isEmpty());
}
