#include "RemoteFixture.h"

#include "helper/remote/FerloBusyIndicator.h"
#include "helper/remote/FerloConnectionSettingsWindowController.h"
#include "model/actions/ProtocolInfo.h"
#include "platform/security/SecretStore.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

using Form = FerloConnectionSettingsWindowController;

// Each protocol's URL from the fields, and the fields again from that URL.
TEST(ConnectionSettingsFormTest, BuildsAndParsesServerUrlsForEveryProtocol)
{
    struct Case {
        const char* scheme;
        const char* server;
        quint64 port; // 0: the field stays empty
        const char* user;
        const char* path;
        const char* url;
    };
    const Case cases[] = {
        {"ftp", "files.example.org", 0, "ana", "", "ftp://ana@files.example.org/"},
        {"ftp", "files.example.org", 21, "ana", "docs/in", "ftp://ana@files.example.org/docs/in/"},
        {"ftps", "secure.example.org", 2990, "bo", "/up/", "ftps://bo@secure.example.org:2990/up/"},
        {"ftpes", "secure.example.org", 0, "bo", "a b", "ftpes://bo@secure.example.org/a%20b/"},
        {"sftp", "127.0.0.1", 2222, "cy", "home/cy", "sftp://cy@127.0.0.1:2222/home/cy/"},
        {"http", "dav.example.org", 80, "di", "", "http://di@dav.example.org/"},
        {"https", "dav.example.org", 8443, "di", "remote.php/dav/", "https://di@dav.example.org:8443/remote.php/dav/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Form form;
        form.setProtocol(QString::fromLatin1(c.scheme));
        form.changeProtocol();
        form.setServer(QString::fromLatin1(c.server));
        if (c.port)
            form.setPort(c.port);
        form.setUsername(QString::fromUtf8(c.user));
        form.setPath(QString::fromUtf8(c.path));
        EXPECT_EQ(form.URL().toString(QUrl::FullyEncoded), QString::fromLatin1(c.url));
        EXPECT_EQ(form.hostURL().userName(), QString());

        Form parsed;
        parsed.setURL(QUrl(QString::fromLatin1(c.url)));
        EXPECT_EQ(parsed.protocol(), QString::fromLatin1(c.scheme));
        EXPECT_EQ(parsed.server(), QString::fromLatin1(c.server));
        EXPECT_EQ(parsed.username(), QString::fromUtf8(c.user));
        EXPECT_FALSE(parsed.path().startsWith(QLatin1Char('/')));
        EXPECT_EQ(parsed.URL(), form.URL());
        const quint64 defaultPort = ComVantorel_FerloProtocolInfo::protocolInfoForProtocol(parsed.protocol())->defaultPort();
        // A default port shows as the placeholder of an empty field.
        EXPECT_EQ(parsed.portField()->text().isEmpty(), parsed.port() == defaultPort);
        EXPECT_EQ(parsed.portField()->placeholderText(), QString::number(defaultPort));
    }
}

TEST(ConnectionSettingsFormTest, ListsTheProtocolsInOrderAndShowsTheKeyFileButtonOnlyForSftp)
{
    Form form;
    QStringList schemes;
    for (int index = 0; index < form.protocolPopUp()->count(); ++index)
        schemes << form.protocolPopUp()->itemData(index).toString();
    EXPECT_EQ(schemes, QStringList({"ftp", "ftps", "ftpes", "sftp", "http", "https"}));
    form.show();
    form.setProtocol(QStringLiteral("sftp"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.keyFileButton()->isVisible());
    const int narrow = form.passwordField()->width();
    EXPECT_LE(form.passwordField()->geometry().right(), form.keyFileButton()->geometry().left());
    form.setProtocol(QStringLiteral("ftp"));
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.keyFileButton()->isVisible());
    EXPECT_GT(form.passwordField()->width(), narrow);
}

// Connect needs a server and a user; a password only as the passphrase of an
// encrypted key, and an OpenSSH-format key with a cipher is one.
TEST(ConnectionSettingsFormTest, EnablesConnectOnlyWhenTheFieldsSuffice)
{
    Form form;
    form.setProtocol(QStringLiteral("sftp"));
    form.validate();
    EXPECT_FALSE(form.connectButton()->isEnabled());
    form.setServer(QStringLiteral("127.0.0.1"));
    form.validate();
    EXPECT_FALSE(form.connectButton()->isEnabled());
    QTest::keyClicks(form.usernameField(), QStringLiteral("ana"));
    EXPECT_TRUE(form.connectButton()->isEnabled()) << "no key file: no password needed";

    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (keygen.isEmpty())
        GTEST_SKIP() << "ssh-keygen is not installed";
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("id_ed25519"));
    ASSERT_EQ(QProcess::execute(keygen, {"-q", "-t", "ed25519", "-N", "phrase", "-f", key}), 0);
    form.setKeyFileURL(QUrl::fromLocalFile(key));
    EXPECT_FALSE(form.connectButton()->isEnabled()) << "an encrypted key needs its passphrase";
    EXPECT_TRUE(form.keyFileButton()->toolTip().contains(QStringLiteral("id_ed25519")));
    QTest::keyClicks(form.passwordField(), QStringLiteral("phrase"));
    EXPECT_TRUE(form.connectButton()->isEnabled());
    EXPECT_EQ(form.credential().privateKeyPath, key);

    // A key that cannot be read is taken as unencrypted.
    form.setPassword(QString());
    form.setKeyFileURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing"))));
    EXPECT_TRUE(form.connectButton()->isEnabled());
    EXPECT_FALSE(Form::shouldEnableURL(QUrl::fromLocalFile(key + QStringLiteral(".pub"))));
    EXPECT_TRUE(Form::shouldEnableURL(QUrl::fromLocalFile(key)));
}

TEST(ConnectionSettingsFormTest, APastedUrlFillsTheFormAndABadOneIsRefused)
{
    Form form;
    form.show();
    form.serverField()->setFocus();
    form.setServer(QStringLiteral("  sftp://cy:pa55@10.0.0.7:2200/srv/drop\n"));
    form.serverFieldDidEndEditing();
    EXPECT_EQ(form.protocol(), QStringLiteral("sftp"));
    EXPECT_EQ(form.server(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(form.port(), 2200u);
    EXPECT_EQ(form.username(), QStringLiteral("cy"));
    EXPECT_EQ(form.password(), QStringLiteral("pa55"));
    EXPECT_EQ(form.path(), QStringLiteral("srv/drop"));
    EXPECT_TRUE(form.connectButton()->isEnabled());
    EXPECT_EQ(form.URL().toString(), QStringLiteral("sftp://cy@10.0.0.7:2200/srv/drop/")) << "no password in the URL";

    for (const QString& bad : {QStringLiteral("gopher://old.example.org/"), QStringLiteral("ftp:///nohost")}) {
        form.setServer(bad);
        form.serverFieldDidEndEditing();
        EXPECT_EQ(form.server(), bad) << "refused as typed";
        EXPECT_EQ(form.protocol(), QStringLiteral("sftp"));
        EXPECT_EQ(form.username(), QStringLiteral("cy"));
    }
    form.setServer(QStringLiteral("plain.example.org"));
    form.serverFieldDidEndEditing();
    EXPECT_EQ(form.server(), QStringLiteral("plain.example.org"));
}

TEST(ConnectionSettingsFormTest, CompletesServersAndTheUsersOfTheTypedServer)
{
    Form form;
    form.setCompletionURLs({QUrl(QStringLiteral("sftp://ana@Files.example.org/")),
                            QUrl(QStringLiteral("ftp://bo@files.example.org/in/")),
                            QUrl(QStringLiteral("http://ana@fileshare.example.net/")),
                            QUrl(QStringLiteral("ftp://al@other.example.org/"))});
    EXPECT_EQ(form.completions(form.serverField(), QStringLiteral("fIlE")),
              QStringList({"files.example.org", "files.example.org", "fileshare.example.net"}));
    EXPECT_TRUE(form.completions(form.serverField(), QString()).isEmpty());
    EXPECT_TRUE(form.completions(form.pathField(), QStringLiteral("f")).isEmpty());
    form.setServer(QStringLiteral("files.example.org"));
    EXPECT_EQ(form.completions(form.usernameField(), QStringLiteral("a")), QStringList({"ana"}));
    EXPECT_EQ(form.completions(form.usernameField(), QStringLiteral("B")), QStringList({"bo"}));
}

TEST(ConnectionSettingsFormTest, BusyDisablesTheConnectionFieldsButNotPathAndCancel)
{
    Form form;
    form.setURL(QUrl(QStringLiteral("ftp://ana@files.example.org/")));
    form.setBusy(true);
    EXPECT_EQ(form.progressIndicator()->maximum(), 0) << "the indicator moves";
    for (QWidget* control : std::initializer_list<QWidget*>{form.connectButton(), form.usernameField(), form.passwordField(),
                                                            form.serverField(), form.portField(), form.protocolPopUp(),
                                                            form.keyFileButton()})
        EXPECT_FALSE(control->isEnabled()) << control->accessibleName().toStdString();
    EXPECT_TRUE(form.pathField()->isEnabled());
    form.setBusy(false);
    EXPECT_TRUE(form.connectButton()->isEnabled());
}

// The handler decides whether the window closes; Cancel and Escape answer 0.
TEST(ConnectionSettingsFormTest, AnswersConnectAndCancelToItsHandler)
{
    Form form;
    form.setURL(QUrl(QStringLiteral("ftp://ana@files.example.org/")));
    QList<int> responses;
    bool closeWindow = false;
    form.beginWithCompletionHandler([&](int response) {
        responses << response;
        return closeWindow;
    });
    ASSERT_TRUE(form.isVisible());
    form.connectButton()->click();
    EXPECT_TRUE(form.isVisible()) << "kept open while connecting";
    closeWindow = true;
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(responses, QList<int>({Form::connectResponse, Form::cancelResponse}));
    EXPECT_FALSE(form.completionHandler()) << "closing drops the handler";
}

TEST(ConnectionSettingsFormTest, StoresThePasswordInTheKeyringAndFillsItInAgain)
{
    if (const QString problem = remotetest::keyringProblem(); !problem.isEmpty())
        GTEST_SKIP() << problem.toStdString();
    const QUrl url(QStringLiteral("ftpes://form-test@files.example.org:2121/in/"));
    {
        Form form;
        form.setURL(url);
        form.setPassword(QStringLiteral("kept in the keyring"));
        platform::Error error;
        ASSERT_TRUE(form.createKeychainItem(&error)) << error.description.toStdString();
    }
    platform::Error error;
    EXPECT_EQ(platform::SecretStore::internetPassword(
                  {QStringLiteral("files.example.org"), QStringLiteral("form-test"), QString(),
                   ComVantorel_FerloProtocolInfo::fourCharCode("ftps"), 0},
                  &error),
              QStringLiteral("kept in the keyring"));
    Form again;
    again.setURL(url);
    EXPECT_EQ(again.password(), QStringLiteral("kept in the keyring"));

    // A key file's passphrase is filed under the key, for any server.
    QTemporaryDir dir;
    const QString key = dir.filePath(QStringLiteral("id_test"));
    QFile(key).open(QIODevice::WriteOnly);
    {
        Form form;
        form.setURL(QUrl(QStringLiteral("sftp://cy@one.example.org/")));
        form.setKeyFileURL(QUrl::fromLocalFile(key));
        form.setPassword(QStringLiteral("key phrase"));
        ASSERT_TRUE(form.createKeychainItem(&error)) << error.description.toStdString();
    }
    Form other;
    other.setURL(QUrl(QStringLiteral("sftp://cy@two.example.org/")));
    EXPECT_TRUE(other.password().isEmpty());
    other.setKeyFileURL(QUrl::fromLocalFile(key));
    EXPECT_EQ(other.password(), QStringLiteral("key phrase"));
}

} // namespace
