#include "BrowserFixture.h"

#include "pemmet/ChromeInfo.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <sys/stat.h>

namespace {

const QString chrome = QStringLiteral(".config/google-chrome");
const QString chromium = QStringLiteral(".config/chromium");

class ChromeInfoTest : public BrowserFixture {
protected:
    ComVantorel_PemmetChromeInfo info() const { return ComVantorel_PemmetChromeInfo(environment); }

    QString downloads(const QString& name) const { return environment.downloadDirectory + QLatin1Char('/') + name; }

    // A History database with the tables the reader uses. Download 1 and 5
    // went to the same file (5 is newer); 2 is still in progress under its
    // temporary name; 3 has only a site, which is also its one address.
    void makeHistory(BrowserTestDatabase& db)
    {
        db.exec(QStringLiteral(
            "CREATE TABLE downloads (id INTEGER PRIMARY KEY, guid VARCHAR NOT NULL DEFAULT '',"
            " current_path LONGVARCHAR NOT NULL, target_path LONGVARCHAR NOT NULL,"
            " start_time INTEGER NOT NULL DEFAULT 0, referrer VARCHAR NOT NULL DEFAULT '',"
            " site_url VARCHAR NOT NULL DEFAULT '', tab_url VARCHAR NOT NULL DEFAULT '',"
            " tab_referrer_url VARCHAR NOT NULL DEFAULT '', mime_type VARCHAR(255) NOT NULL DEFAULT '');"
            "CREATE TABLE downloads_url_chains (id INTEGER NOT NULL, chain_index INTEGER NOT NULL,"
            " url LONGVARCHAR NOT NULL, PRIMARY KEY (id, chain_index));"
            "INSERT INTO downloads (id, current_path, target_path, referrer, site_url, tab_url) VALUES"
            " (1, '%1', '%1', 'https://old.example/', '', 'https://old.example/page'),"
            " (2, '%2', '%3', 'https://files.example/list', '', ''),"
            " (3, '%4', '%4', '', 'https://site.example/', ''),"
            " (5, '%1', '%1', 'https://example.com/', 'https://example.com/', 'https://example.com/get');"
            "INSERT INTO downloads_url_chains VALUES (1, 0, 'https://old.example/setup.run'),"
            " (5, 1, 'https://dl.example.com/setup.run'), (5, 0, 'https://example.com/download?id=7'),"
            " (2, 0, 'https://files.example/a.zip'), (3, 0, 'https://site.example/');")
                    .arg(downloads(QStringLiteral("setup.run")), downloads(QStringLiteral("Unconfirmed 42.crdownload")),
                         downloads(QStringLiteral("a.zip")), downloads(QStringLiteral("plain.bin"))));
    }

    QString makeProfileWithHistory()
    {
        const QString profile = makeFolder(chrome + QStringLiteral("/Default"));
        BrowserTestDatabase db(profile + QStringLiteral("/History"));
        makeHistory(db);
        return profile;
    }

    const QStringList setupSources{QStringLiteral("https://example.com/download?id=7"),
                                   QStringLiteral("https://dl.example.com/setup.run"),
                                   QStringLiteral("https://example.com/get")};
};

} // namespace

TEST_F(ChromeInfoTest, LocalStateChoosesTheProfile)
{
    struct Case {
        const char* name;
        QString root;
        QByteArray localState; // null: none
        QStringList folders;
        std::optional<QString> expected;
        QStringList listed;
    };
    const QStringList both{QStringLiteral("Default"), QStringLiteral("Profile 1")};
    const QByteArray lastUsedOne = R"({"profile": {"last_used": "Profile 1", "info_cache": {"Default": {}, "Profile 1": {}}}})";
    const Case cases[] = {
        {"the last used profile", chrome, lastUsedOne, both, QStringLiteral("Profile 1"), {"Profile 1", "Default"}},
        {"without Local State, Default", chrome, {}, both, QStringLiteral("Default"), {"Default"}},
        {"a last used profile that is gone", chrome, R"({"profile": {"last_used": "Profile 9"}})", both,
         QStringLiteral("Default"), {"Default"}},
        {"a last used name that climbs out", chrome, R"({"profile": {"last_used": "../../Desktop"}})", both,
         QStringLiteral("Default"), {"Default"}},
        {"a listed name that climbs out", chrome, R"({"profile": {"info_cache": {"..": {}, "Profile 1": {}}}})", both,
         QStringLiteral("Default"), {"Default", "Profile 1"}},
        {"a last used name of the wrong type", chrome, R"({"profile": {"last_used": 7}})", both,
         QStringLiteral("Default"), {"Default"}},
        {"damaged Local State", chrome, "{\"profile\": {\"last_used\": \"Prof", both, QStringLiteral("Default"),
         {"Default"}},
        {"Local State not an object", chrome, "[\"Profile 1\"]", both, QStringLiteral("Default"), {"Default"}},
        {"Chromium's folder", chromium, lastUsedOne, {QStringLiteral("Profile 1")}, QStringLiteral("Profile 1"),
         {"Profile 1"}},
        {"no profile folder", chrome, lastUsedOne, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(environment.configHome).removeRecursively();
        makeFolder(c.root);
        if (!c.localState.isNull())
            writeFile(c.root + QStringLiteral("/Local State"), c.localState);
        for (const QString& folder : c.folders)
            makeFolder(c.root + QLatin1Char('/') + folder);
        std::optional<QString> expected;
        if (c.expected)
            expected = path(c.root + QLatin1Char('/') + *c.expected);
        EXPECT_EQ(info().defaultProfileFolder(), expected);
        QStringList listed;
        for (const QString& name : c.listed)
            listed.append(path(c.root + QLatin1Char('/') + name));
        EXPECT_EQ(info().profileFolders(), listed);
        EXPECT_EQ(info().isInstalled(), expected.has_value());
    }
}

TEST_F(ChromeInfoTest, InstalledWhenAnEntryOrProgramIsFound)
{
    EXPECT_FALSE(info().isInstalled());
    writeFile(QStringLiteral("share/applications/chromium.desktop"), "[Desktop Entry]\n");
    EXPECT_TRUE(info().isInstalled());
    QFile::remove(path(QStringLiteral("share/applications/chromium.desktop")));
    writeFile(QStringLiteral("bin/google-chrome-stable"), "#!/bin/sh\n");
    QFile::setPermissions(path(QStringLiteral("bin/google-chrome-stable")), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(info().isInstalled());
}

TEST_F(ChromeInfoTest, DownloadDirectoryComesFromPreferences)
{
    EXPECT_EQ(info().downloadDirectory(), std::nullopt) << "no profile";
    const QString downloadsFolder = environment.downloadDirectory;
    struct Case {
        const char* name;
        QByteArray preferences; // null: no file
        QString expected;
    };
    const Case cases[] = {
        {"a chosen folder", R"({"download": {"default_directory": "/srv/fetched \"here\""}})",
         QStringLiteral("/srv/fetched \"here\"")},
        {"cleaned", R"({"download": {"default_directory": "/srv//fetched/./x/"}})", QStringLiteral("/srv/fetched/x")},
        {"a relative folder", R"({"download": {"default_directory": "fetched"}})", downloadsFolder},
        {"an empty folder", R"({"download": {"default_directory": ""}})", downloadsFolder},
        {"a folder of the wrong type", R"({"download": {"default_directory": ["/srv"]}})", downloadsFolder},
        {"no download settings", R"({"browser": {}})", downloadsFolder},
        {"damaged", "{\"download\": {\"default_directory\": \"/srv", downloadsFolder},
        {"binary", QByteArray(3000, '\x01'), downloadsFolder},
        {"no Preferences", {}, downloadsFolder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(environment.configHome).removeRecursively();
        makeFolder(chrome + QStringLiteral("/Default"));
        if (!c.preferences.isNull())
            writeFile(chrome + QStringLiteral("/Default/Preferences"), c.preferences);
        EXPECT_EQ(info().downloadDirectory(), c.expected);
    }
    environment.maxSettingsFileBytes = 32;
    writeFile(chrome + QStringLiteral("/Default/Preferences"), R"({"download": {"default_directory": "/srv/x"}})");
    EXPECT_EQ(info().downloadDirectory(), downloadsFolder) << "an oversized file is not read";
}

TEST_F(ChromeInfoTest, SourcesAreTheUrlChainThenThePage)
{
    makeProfileWithHistory();
    struct Case {
        QString file;
        QStringList expected;
    };
    const Case cases[] = {
        {downloads(QStringLiteral("setup.run")), setupSources},
        {downloads(QStringLiteral("Unconfirmed 42.crdownload")),
         {QStringLiteral("https://files.example/a.zip"), QStringLiteral("https://files.example/list")}},
        {downloads(QStringLiteral("a.zip")),
         {QStringLiteral("https://files.example/a.zip"), QStringLiteral("https://files.example/list")}},
        {downloads(QStringLiteral("plain.bin")), {QStringLiteral("https://site.example/")}},
        {downloads(QStringLiteral("unknown.bin")), {}},
        {downloads(QStringLiteral("SETUP.RUN")), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info().sourcesForFile(c.file), c.expected) << c.file.toStdString();
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST_F(ChromeInfoTest, SourcesAreFoundInChromiumToo)
{
    makeFolder(chrome + QStringLiteral("/Default"));
    const QString profile = makeFolder(chromium + QStringLiteral("/Default"));
    BrowserTestDatabase db(profile + QStringLiteral("/History"));
    makeHistory(db);
    EXPECT_EQ(info().sourcesForFile(downloads(QStringLiteral("setup.run"))), setupSources);
}

TEST_F(ChromeInfoTest, ALockedHistoryIsReadFromACopy)
{
    const QString profile = makeFolder(chrome + QStringLiteral("/Default"));
    BrowserTestDatabase browser(profile + QStringLiteral("/History"));
    makeHistory(browser);
    browser.exec(QStringLiteral("BEGIN EXCLUSIVE;"
                                "INSERT INTO downloads (id, current_path, target_path, tab_url) VALUES (9, '%1', '%1', 'https://x.example/');")
                     .arg(downloads(QStringLiteral("pending.bin"))));
    EXPECT_EQ(info().sourcesForFile(downloads(QStringLiteral("setup.run"))), setupSources);
    EXPECT_TRUE(info().sourcesForFile(downloads(QStringLiteral("pending.bin"))).isEmpty());
    EXPECT_TRUE(leftoverCopies().isEmpty());
    browser.exec(QStringLiteral("COMMIT;"));
}

TEST_F(ChromeInfoTest, HostileHistoriesAnswerNothing)
{
    const QString profile = makeFolder(chrome + QStringLiteral("/Default"));
    const QString history = profile + QStringLiteral("/History");
    const QString file = downloads(QStringLiteral("setup.run"));
    const auto rebuild = [&](const QString& sql) {
        QFile::remove(history);
        BrowserTestDatabase db(history);
        db.exec(sql);
    };
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"no History", [&] { QFile::remove(history); }},
        {"not a database", [&] { writeFile(chrome + QStringLiteral("/Default/History"), QByteArray(10000, 'Q')); }},
        {"a damaged database",
         [&] {
             rebuild(QStringLiteral("CREATE TABLE t(x);"));
             QFile f(history);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(100);
             f.write(QByteArray(3000, '\xa5'));
         }},
        {"no downloads table", [&] { rebuild(QStringLiteral("CREATE TABLE urls (id INTEGER PRIMARY KEY, url TEXT);")); }},
        {"a downloads table without its columns", [&] { rebuild(QStringLiteral("CREATE TABLE downloads (id INTEGER);")); }},
        {"an endless view in place of the table",
         [&] {
             rebuild(QStringLiteral(
                 "CREATE VIEW downloads AS WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c)"
                 " SELECT n AS id, '' AS target_path, '' AS current_path, '' AS tab_url, '' AS referrer,"
                 " '' AS site_url FROM c;"));
         }},
        {"a pipe", [&] { QFile::remove(history); ASSERT_EQ(::mkfifo(QFile::encodeName(history).constData(), 0600), 0); }},
        {"a folder", [&] { QFile::remove(history); makeFolder(chrome + QStringLiteral("/Default/History")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_TRUE(info().sourcesForFile(file).isEmpty());
        EXPECT_TRUE(leftoverCopies().isEmpty());
        QDir(history).removeRecursively();
    }
}

TEST_F(ChromeInfoTest, ReadingIsBoundedInSizeAndWork)
{
    const QString profile = makeProfileWithHistory();
    {
        BrowserTestDatabase db(profile + QStringLiteral("/History"));
        db.exec(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 100 UNION ALL SELECT n + 1 FROM c WHERE n < 20000)"
                               " INSERT INTO downloads (id, current_path, target_path) SELECT n, 'x', 'x' FROM c;"));
    }
    const QString file = downloads(QStringLiteral("setup.run"));
    ASSERT_EQ(info().sourcesForFile(file), setupSources) << "found after 20000 newer downloads";

    environment.maxDatabaseSteps = 1;
    EXPECT_TRUE(info().sourcesForFile(file).isEmpty()) << "the query ran out of steps";
    environment.maxDatabaseSteps = ComVantorel_PemmetBrowserEnvironment().maxDatabaseSteps;

    environment.maxDatabaseBytes = QFileInfo(profile + QStringLiteral("/History")).size() - 1;
    EXPECT_TRUE(info().sourcesForFile(file).isEmpty()) << "the file is too large to copy";
    EXPECT_TRUE(leftoverCopies().isEmpty());
}

TEST(PemmetDownloadSources, ThePageComesLast)
{
    const QString a = QStringLiteral("https://a.example/f"), b = QStringLiteral("https://b.example/f");
    const QString page = QStringLiteral("https://example.org/page");
    const QString inlined = QStringLiteral("data:application/octet-stream;base64,") + QString(maxSourceAddressLength, u'A');
    struct Case {
        QStringList chain;
        QString page;
        QStringList expected;
    };
    const Case cases[] = {
        {{a, b}, page, {a, b, page}},
        {{a, b}, QString(), {a, b}},
        {{}, page, {page}},
        {{a, QString(), a, b}, page, {a, b, page}},
        {{page, a}, page, {a, page}},
        {{a, inlined}, page, {a, page}},
        {{a}, inlined, {a}},
        {{}, QString(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pemmetDownloadSources(c.chain, c.page), c.expected) << c.chain.join(QLatin1Char(' ')).left(200).toStdString();
}
