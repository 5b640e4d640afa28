/*
 * Runs the update checker against a small local web server and checks which of its three endings
 * it reports: an update found, none found, or a check aborted with a reason. Each test gets its
 * own server and folder, puts feeds there, and runs a check through one helper that turns the
 * signals into an outcome. Feed parsing, the request's parameters and version ordering are tested
 * directly, without fetching anything.
 */
#include "UpkeepFixture.h"

#include "helper/upkeep/FerloUpdateChecker.h"
#include "helper/upkeep/FerloVersionComparison.h"
#include "model/files/Common.h"
#include "platform/core/PreferenceDomain.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <optional>

namespace {

using Common = ComVantorel_FerloCommon;

// Items keep the order given, so a test can place the newest version anywhere in the feed.
QByteArray feed(const QList<QByteArray>& versions)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<rss version=\"2.0\"><channel><title>Ferlo</title>\n";
    for (const QByteArray& version : versions)
        xml += "<item><title>Ferlo " + version + "</title><version>" + version +
               "</version><link>https://ferlo.example/releases/" + version +
               "</link><enclosure url=\"https://ferlo.example/ferlo-" + version + ".run\"/></item>\n";
    return xml + "</channel></rss>\n";
}

// python3's http.server over a folder of the test, on 127.0.0.1.
class FeedServer {
public:
    FeedServer()
    {
        server_.setProgram(QStringLiteral("/usr/bin/python3"));
        // Port 0 lets the system choose a free port, which the server then prints. Without -u
        // Python would buffer that line, since its output is a pipe, and the wait below would not
        // see it.
        server_.setArguments({QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
                              QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                              QStringLiteral("--directory"), folder_.path()});
        server_.start();
        QByteArray said;
        static const QRegularExpression portLine(QStringLiteral("port (\\d+)"));
        // Output may arrive in pieces, so it is gathered until the port can be read. If the server
        // ends or stays silent for 30 seconds, the port remains 0 and isServing() reports the
        // failure.
        while (port_ == 0 && server_.waitForReadyRead(30000)) {
            said += server_.readAllStandardOutput();
            const auto match = portLine.match(QString::fromUtf8(said));
            if (match.hasMatch())
                port_ = match.captured(1).toInt();
        }
    }
    ~FeedServer()
    {
        // The process is ended and waited for here, before the members go; the folder, declared
        // first, is removed last.
        server_.kill();
        server_.waitForFinished();
    }
    bool isServing() const { return port_ != 0; }
    QUrl url(const QString& path) const { return QUrl(QStringLiteral("http://127.0.0.1:%1/%2").arg(port_).arg(path)); }
    bool put(const QString& name, const QByteArray& data)
    {
        // Creates parent folders too, which a name such as moved/index.html needs.
        QDir().mkpath(QFileInfo(folder_.filePath(name)).path());
        QFile file(folder_.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
    }

private:
    QTemporaryDir folder_;
    QProcess server_;
    int port_ = 0;
};

class UpdateCheckerTest : public UpkeepFixture {
protected:
    void SetUp() override
    {
        UpkeepFixture::SetUp();
        // Stops the test here if the server did not start, rather than letting every check end in
        // a connection error.
        ASSERT_TRUE(server.isServing());
    }

    // One check; which ending it had.
    struct Outcome {
        // One check fills in one of found, notFound or aborted; manual records what the signal
        // said about who asked.
        std::optional<FerloUpdateFeed::Item> found;
        bool notFound = false;
        QString aborted;
        bool manual = false;
    };
    // Starts a check and runs the event loop until one of the three signals arrives. On a timeout
    // the expectation fails and the outcome comes back with nothing set.
    Outcome check(FerloUpdateChecker& checker, bool manual)
    {
        Outcome outcome;
        bool ended = false;
        // The connections last as long as this object. The lambdas refer to locals of this call,
        // and a checker may be used for a second check, so they must be gone on return; being
        // declared after those locals, it is destroyed before them.
        QObject scope;
        QObject::connect(&checker, &FerloUpdateChecker::updateFound, &scope,
                         [&](const FerloUpdateFeed::Item& item, bool byUser) {
                             outcome.found = item, outcome.manual = byUser, ended = true;
                         });
        QObject::connect(&checker, &FerloUpdateChecker::noUpdateFound, &scope,
                         [&](bool byUser) { outcome.notFound = true, outcome.manual = byUser, ended = true; });
        QObject::connect(&checker, &FerloUpdateChecker::checkAborted, &scope,
                         [&](const QString& reason, bool byUser) {
                             outcome.aborted = reason, outcome.manual = byUser, ended = true;
                         });
        // Started only after the signals are connected, so an ending reported during the call
        // itself is not missed.
        manual ? checker.checkForUpdates() : checker.checkForUpdatesInBackground();
        EXPECT_TRUE(waitUntil([&] { return ended; }));
        return outcome;
    }

    FeedServer server;
};

TEST_F(UpdateCheckerTest, ANewerVersionIsOfferedWithItsPageAndAnOlderOneIgnored)
{
    // The newest version is in the middle, so taking simply the first or the last item would fail.
    ASSERT_TRUE(server.put(QStringLiteral("newer.xml"), feed({"1.0", "2.5", "2.1"})));
    // 2.0.0 equals the running 2.0 and the others are lower, so nothing here counts as newer.
    ASSERT_TRUE(server.put(QStringLiteral("older.xml"), feed({"1.0", "1.9.9", "2.0.0"})));

    FerloUpdateChecker newer(server.url(QStringLiteral("newer.xml")), QStringLiteral("2.0"));
    const Outcome found = check(newer, true);
    ASSERT_TRUE(found.found);
    EXPECT_EQ(found.found->version, QStringLiteral("2.5"));
    EXPECT_EQ(found.found->page, QUrl(QStringLiteral("https://ferlo.example/releases/2.5")));
    EXPECT_TRUE(found.manual);
    // The flag for a check by the user is cleared once the check ends, whether or not it found
    // something.
    EXPECT_FALSE(newer.manualUpdateTriggered());

    FerloUpdateChecker older(server.url(QStringLiteral("older.xml")), QStringLiteral("2.0"));
    const Outcome none = check(older, true);
    EXPECT_TRUE(none.notFound);
    EXPECT_FALSE(none.found);
    // The user's check is over: the next background check is not taken for one.
    EXPECT_FALSE(older.manualUpdateTriggered());
    EXPECT_FALSE(check(older, false).manual);
}

TEST_F(UpdateCheckerTest, UnsafeOrBrokenFeedsAreRefusedWithAReason)
{
    // Cut off with its elements still open. It offers 9.0 against a running 1.0, so reading it
    // leniently would show up as a found update.
    ASSERT_TRUE(server.put(QStringLiteral("broken.xml"), "<rss><channel><item><version>9.0</version>"));
    // Exceeds the size limit by 4096 bytes.
    ASSERT_TRUE(server.put(QStringLiteral("huge.xml"), QByteArray(FerloUpdateFeed::maxFeedBytes + 4096, ' ')));
    // The version is given only through an entity, which would expand to 9.0; the feed is to be
    // refused for declaring a document type at all.
    ASSERT_TRUE(server.put(QStringLiteral("entities.xml"),
                           "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY v \"9.0\">]>"
                           "<rss><channel><item><version>&v;</version><link>https://x.example/</link></item>"
                           "</channel></rss>"));
    // Well-formed XML, so it gets past the parser and must be refused for its root element.
    ASSERT_TRUE(server.put(QStringLiteral("html.xml"), "<html><body>Not a feed</body></html>"));
    // http.server answers a folder without its trailing slash with a redirect.
    ASSERT_TRUE(server.put(QStringLiteral("moved/index.html"), feed({"9.0"})));
    struct Case {
        const char* path;
        const char* reason;
    };
    // Each reason is a fragment of the expected message, so its full wording can change without
    // breaking the test. Nothing is put at missing.xml, which gives the 404.
    const Case cases[] = {
        {"broken.xml", "malformed"},
        {"huge.xml", "larger than"},
        {"entities.xml", "document type"},
        {"html.xml", "not an RSS channel"},
        {"moved", "redirects to"},
        {"missing.xml", "status 404"},
    };
    for (const Case& testCase : cases) {
        FerloUpdateChecker checker(server.url(QString::fromLatin1(testCase.path)), QStringLiteral("1.0"));
        const Outcome outcome = check(checker, true);
        EXPECT_FALSE(outcome.found) << testCase.path;
        EXPECT_TRUE(outcome.aborted.contains(QString::fromLatin1(testCase.reason))) << outcome.aborted.toStdString();
        EXPECT_TRUE(outcome.manual);
        EXPECT_FALSE(checker.manualUpdateTriggered()) << testCase.path;
    }
    // An address that is neither http nor https ends in the same aborted signal; this time the
    // check is a background one.
    FerloUpdateChecker local(QUrl(QStringLiteral("file:///etc/passwd")), QStringLiteral("1.0"));
    EXPECT_TRUE(check(local, false).aborted.contains(QStringLiteral("not an http or https address")));
}

TEST_F(UpdateCheckerTest, ItemsWithoutAVersionOrWithAPageThatIsNotWebAreSkipped)
{
    // The unusable 5.0 is higher than the valid 4.0, so the test also shows that a bad item is
    // dropped by itself and does not spoil the rest of the feed.
    const QByteArray xml = "<rss><channel>"
                           "<item><title>no version</title><link>https://x.example/a</link></item>"
                           "<item><version>5.0</version><link>javascript:alert(1)</link></item>"
                           "<item><version>4.0</version><link>https://x.example/4</link></item>"
                           "</channel></rss>";
    const auto items = FerloUpdateFeed::parse(xml);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1);
    EXPECT_EQ(items->first().version, QStringLiteral("4.0"));
}

TEST_F(UpdateCheckerTest, ScheduleAndFeedParametersFollowThePanesRequests)
{
    FerloUpdateChecker checker(server.url(QStringLiteral("feed.xml")), QStringLiteral("3.1"));
    // The interval is in seconds: 604800 is 7 * 86400, one week. An interval of 0 turns the
    // automatic checks off.
    checker.scheduleUpdateCheck(604800);
    EXPECT_TRUE(checker.automaticChecksEnabled());
    EXPECT_DOUBLE_EQ(checker.checkInterval(), 604800.0);
    checker.scheduleUpdateCheck(0);
    EXPECT_FALSE(checker.automaticChecksEnabled());

    // Without the profile the request carries only the version.
    EXPECT_EQ(checker.requestUrl().query(), QStringLiteral("version=3.1"));
    // A known identifier is stored first, so that the whole query can be compared as text.
    ASSERT_TRUE(Common::preferences()->setValue(Common::uuidKey, platform::Value(QStringLiteral("ABC-1"))));
    checker.updateIncludeProfile(true);
    EXPECT_EQ(checker.requestUrl().query(), QStringLiteral("uuid=ABC-1&useNotificationCenter=Yes&version=3.1"));
    const QList<QVariantMap> parameters = checker.feedParameters(true);
    // Identifier, notification setting and version, in the same order as in the query.
    ASSERT_EQ(parameters.size(), 3);
    EXPECT_EQ(parameters[1].value(QStringLiteral("displayKey")).toString(), QStringLiteral("Uses Notification Center"));
}

TEST_F(UpdateCheckerTest, AFirstProfileMakesTheInstallationIdentifierThePaneShows)
{
    // Before the pane ever ran there is no identifier yet: the check makes
    // it, rather than sending an empty one the pane's profile would not show.
    Common::preferences()->removeValue(Common::uuidKey);
    FerloUpdateChecker checker(server.url(QStringLiteral("feed.xml")), QStringLiteral("3.1"));
    // The identifier is the first parameter. If the list were empty, value(0) would give an empty
    // map and the next check would fail instead of crashing.
    const QString sent = checker.feedParameters(true).value(0).value(QStringLiteral("value")).toString();
    EXPECT_FALSE(sent.isEmpty());
    // The value sent must be the one the rest of the program reads, and the stored one, so later
    // checks send the same.
    EXPECT_EQ(sent, Common::uuid());
    EXPECT_EQ(Common::preferences()->stringValue(Common::uuidKey), sent);
}

TEST(VersionComparisonTest, OrdersDottedVersions)
{
    struct Case {
        const char* first;
        const char* second;
        int order;
    };
    // Parts compare as numbers, so 1.2 comes before 1.10 although it sorts after it as text. A
    // missing part counts as zero, which makes 1.2 equal to 1.2.0, and a number after a letter
    // counts too, so 1.0b2 comes before 1.0b3.
    const Case cases[] = {
        {"1.2", "1.10", -1}, {"2.0", "1.99.9", 1}, {"1.2", "1.2.0", 0},
        {"1.2.1", "1.2", 1}, {"1.0b2", "1.0b3", -1}, {"10", "9", 1},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(ComVantorel_FerloVersionComparison::compareVersion(QString::fromLatin1(testCase.first),
                                                                     QString::fromLatin1(testCase.second)),
                  testCase.order)
            << testCase.first << " " << testCase.second;
}

} // namespace
