#include "platform/net/RemoteFileManager.h"
#include "platform/net/RemoteUrl.h"

#include "tests/support/RemoteTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;
using platform::RemoteFileManager;

const QList<Kind> allKinds{Kind::ftp, Kind::ftpsImplicit, Kind::ftpsExplicit, Kind::sftp, Kind::webdav, Kind::webdavSecure};

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A manager that trusts the test server and logs in to it.
void trustServer(RemoteFileManager& manager, const ferlotest::RemoteTestServer& server, QStringList* transcript = nullptr)
{
    platform::RemoteConnectionSettings settings = server.trustingSettings();
    if (transcript)
        settings.transcript = [transcript](const QString& line) { transcript->append(line); };
    manager.setSettings(settings);
}

class RemoteFileManagerTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        server_ = std::make_unique<ferlotest::RemoteTestServer>(GetParam());
        if (!server_->skipReason().isEmpty())
            GTEST_SKIP() << server_->skipReason().toStdString();
        ASSERT_TRUE(server_->failure().isEmpty()) << server_->failure().toStdString();
        trustServer(manager_, *server_, &transcript_);
    }

    QString local(const QString& name, const QByteArray& contents)
    {
        const QString path = local_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    QUrl at(const QString& relative, bool folder = false) const
    {
        return platform::remoteDescendantUrl(server_->url(), relative, folder);
    }

    QStringList names(const QString& folder)
    {
        platform::Error error;
        const auto items = manager_.contentsOfDirectory(at(folder, true), 30, &error);
        EXPECT_TRUE(items.has_value()) << error.toString().toStdString();
        QStringList result;
        for (const platform::RemoteItem& item : items.value_or(QList<platform::RemoteItem>()))
            result << platform::remoteItemName(item.url) + (item.isDirectory ? QStringLiteral("/") : QString());
        result.sort();
        return result;
    }

    std::unique_ptr<ferlotest::RemoteTestServer> server_;
    RemoteFileManager manager_;
    QStringList transcript_;
    QTemporaryDir local_;
};

TEST_P(RemoteFileManagerTest, MakesListsMovesAndRemovesItems)
{
    platform::Error error;
    const QString source = local(QStringLiteral("report one.txt"), "contents of the report");
    ASSERT_TRUE(manager_.createDirectory(at(QStringLiteral("a/b c"), true), true, 30, &error)) << error.toString().toStdString();
    ASSERT_TRUE(manager_.createFile(at(QStringLiteral("a/b c/report one.txt")), source, false, 30, &error))
        << error.toString().toStdString();
    ASSERT_TRUE(manager_.createFile(at(QStringLiteral("x/y/deep.txt")), source, true, 30, &error))
        << error.toString().toStdString();
    EXPECT_EQ(readFile(server_->root() + QStringLiteral("/a/b c/report one.txt")), "contents of the report");
    EXPECT_EQ(readFile(server_->root() + QStringLiteral("/x/y/deep.txt")), "contents of the report");
    EXPECT_EQ(names(QStringLiteral("a")), QStringList{QStringLiteral("b c/")});
    EXPECT_EQ(names(QStringLiteral("a/b c")), QStringList{QStringLiteral("report one.txt")});
    EXPECT_EQ(names(QString()), (QStringList{QStringLiteral("a/"), QStringLiteral("x/")}));

    ASSERT_TRUE(manager_.moveItem(at(QStringLiteral("a/b c/report one.txt")), at(QStringLiteral("a/moved.txt")), 30, &error))
        << error.toString().toStdString();
    EXPECT_EQ(names(QStringLiteral("a")), (QStringList{QStringLiteral("b c/"), QStringLiteral("moved.txt")}));
    // A move never replaces what stands at the new name; the refusal says so.
    ASSERT_TRUE(manager_.createFile(at(QStringLiteral("a/other.txt")), local(QStringLiteral("other.txt"), "other"),
                                    false, 30, &error))
        << error.toString().toStdString();
    EXPECT_FALSE(manager_.moveItem(at(QStringLiteral("a/other.txt")), at(QStringLiteral("a/moved.txt")), 30, &error));
    EXPECT_EQ(error.code, platform::remoteItemExistsCode) << error.toString().toStdString();
    EXPECT_EQ(readFile(server_->root() + QStringLiteral("/a/other.txt")), "other");
    EXPECT_EQ(readFile(server_->root() + QStringLiteral("/a/moved.txt")), "contents of the report");
    ASSERT_TRUE(manager_.removeItem(at(QStringLiteral("a/other.txt")), 30, &error)) << error.toString().toStdString();
    ASSERT_TRUE(manager_.removeItem(at(QStringLiteral("a/moved.txt")), 30, &error)) << error.toString().toStdString();
    ASSERT_TRUE(manager_.removeItem(at(QStringLiteral("a/b c"), true), 30, &error)) << error.toString().toStdString();
    EXPECT_FALSE(QFileInfo::exists(server_->root() + QStringLiteral("/a/b c")));
    EXPECT_FALSE(manager_.contentsOfDirectory(at(QStringLiteral("missing"), true), 30, &error).has_value());
    EXPECT_FALSE(transcript_.isEmpty());
    EXPECT_FALSE(transcript_.join(QLatin1Char('\n')).contains(server_->password())) << "the transcript shows no password";
}

// Authentication makes curl send a body again; a large one must survive that.
TEST_P(RemoteFileManagerTest, SendsALargeFileWhole)
{
    QByteArray contents(12 << 20, '\0');
    for (qsizetype i = 0; i < contents.size(); ++i)
        contents[i] = char(i * 7 + (i >> 12));
    platform::Error error;
    ASSERT_TRUE(manager_.createFile(at(QStringLiteral("large.bin")), local(QStringLiteral("large.bin"), contents), false,
                                    120, &error))
        << error.toString().toStdString();
    EXPECT_TRUE(readFile(server_->root() + QStringLiteral("/large.bin")) == contents);
}

TEST_P(RemoteFileManagerTest, RefusesALinkInPlaceOfTheLocalFile)
{
    const QString secret = local(QStringLiteral("id_ed25519"), "private key");
    const QString link = local_.filePath(QStringLiteral("innocent.txt"));
    ASSERT_TRUE(QFile::link(secret, link));
    platform::Error error;
    EXPECT_FALSE(manager_.createFile(at(QStringLiteral("innocent.txt")), link, false, 30, &error));
    EXPECT_EQ(error.code, platform::remoteLocalFileCode);
    EXPECT_FALSE(QFileInfo::exists(server_->root() + QStringLiteral("/innocent.txt")));
}

INSTANTIATE_TEST_SUITE_P(Protocols, RemoteFileManagerTest, ::testing::ValuesIn(allKinds),
                         [](const auto& info) { return ferlotest::RemoteTestServer::nameOf(info.param).toStdString(); });

// An FTP server without MLSD is listed with LIST.
TEST(RemoteFtpListingTest, ServersWithoutMachineListingsAreListedWithList)
{
    qputenv("FERLO_FTP_NO_MLSD", "1");
    ferlotest::RemoteTestServer server(Kind::ftp);
    qunsetenv("FERLO_FTP_NO_MLSD");
    if (!server.skipReason().isEmpty())
        GTEST_SKIP() << server.skipReason().toStdString();
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
    QDir(server.root()).mkpath(QStringLiteral("folder"));
    QFile file(server.root() + QStringLiteral("/some file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    RemoteFileManager manager;
    trustServer(manager, server);
    platform::Error error;
    const auto items = manager.contentsOfDirectory(server.url(), 30, &error);
    ASSERT_TRUE(items) << error.toString().toStdString();
    QStringList names;
    for (const platform::RemoteItem& item : *items)
        names << platform::remoteItemName(item.url) + (item.isDirectory ? QStringLiteral("/") : QString());
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("folder/"), QStringLiteral("some file.txt")}));
}

class RemoteTrustTest : public ::testing::TestWithParam<Kind> {};

// Servers whose certificate or host key cannot be verified are refused.
TEST_P(RemoteTrustTest, RefusesAServerThatCannotBeVerified)
{
    ferlotest::RemoteTestServer server(GetParam());
    if (!server.skipReason().isEmpty())
        GTEST_SKIP() << server.skipReason().toStdString();
    ASSERT_TRUE(server.failure().isEmpty()) << server.failure().toStdString();
    RemoteFileManager manager;
    trustServer(manager, server);
    platform::RemoteConnectionSettings settings = manager.settings();
    settings.certificateAuthorityPath.clear();
    settings.knownHostsPath = GetParam() == Kind::sftp ? server.wrongKnownHostsPath() : QString();
    manager.setSettings(settings);
    platform::Error error;
    EXPECT_FALSE(manager.contentsOfDirectory(server.url(), 30, &error).has_value());
    EXPECT_EQ(error.domain, platform::remoteFileErrorDomain);
    if (GetParam() == Kind::sftp) {
        settings.knownHostsPath = QDir::temp().filePath(QStringLiteral("no-such-known-hosts"));
        manager.setSettings(settings);
        EXPECT_FALSE(manager.contentsOfDirectory(server.url(), 30, &error).has_value()) << "an unknown host is refused";
    }
}

INSTANTIATE_TEST_SUITE_P(Protocols, RemoteTrustTest,
                         ::testing::Values(Kind::ftpsImplicit, Kind::ftpsExplicit, Kind::sftp, Kind::webdavSecure),
                         [](const auto& info) { return ferlotest::RemoteTestServer::nameOf(info.param).toStdString(); });

TEST(RemoteUrlTest, RefusesServersBeforeConnecting)
{
    const QList<std::pair<const char*, bool>> cases{
        {"ftp://user@example.org/folder/", true},  {"ftpes://example.org:2121/", true},
        {"sftp://example.org/", true},             {"https://example.org/dav/", true},
        {"gopher://example.org/", false},          {"FTP://example.org/", true},
        {"ftp:///folder/", false},                 {"ftp://example.org:0/", false},
        {"ftp://example.org:70000/", false},       {"ftp://user:pass@example.org/", false},
        {"https://example.org/dav/?q=1", false},   {"file:///etc/", false},
    };
    for (const auto& [text, valid] : cases) {
        platform::Error error;
        EXPECT_EQ(platform::validateRemoteUrl(QUrl(QString::fromLatin1(text)), &error), valid) << text;
        if (!valid) {
            EXPECT_EQ(error.code, platform::remoteInvalidServerCode) << text;
            EXPECT_FALSE(error.description.contains(QLatin1String("pass@"))) << "no password in the message";
        }
    }
    RemoteFileManager manager;
    platform::Error error;
    EXPECT_FALSE(manager.removeItem(QUrl(QStringLiteral("sftp://u:p@127.0.0.1/x")), 5, &error));
    EXPECT_EQ(error.code, platform::remoteInvalidServerCode);
}

TEST(RemoteUrlTest, BuildsChildAndParentUrls)
{
    const QUrl root(QStringLiteral("sftp://u@h:2222/base/"));
    const QUrl child = platform::remoteDescendantUrl(root, QStringLiteral("a b/c#d.txt"), false);
    EXPECT_EQ(platform::remoteItemName(child), QStringLiteral("c#d.txt"));
    EXPECT_EQ(platform::remotePath(child), QStringLiteral("/base/a b/c#d.txt"));
    EXPECT_FALSE(child.hasFragment());
    EXPECT_EQ(platform::remoteParentUrl(child), platform::remoteDescendantUrl(root, QStringLiteral("a b"), true));
    EXPECT_TRUE(platform::isRemoteFolderUrl(platform::remoteParentUrl(child)));
    EXPECT_EQ(platform::remotePathComponents(child).size(), 3);
}

// A server that accepts the connection and never says a word.
TEST(RemoteTimeoutTest, AnOperationEndsWhenItsTimeRunsOut)
{
    const ferlotest::SilentServer silent;
    RemoteFileManager manager;
    platform::Error error;
    const QUrl url(QStringLiteral("ftp://u@127.0.0.1:%1/").arg(silent.port()));
    EXPECT_FALSE(manager.contentsOfDirectory(url, 1, &error).has_value());
    EXPECT_TRUE(platform::isRemoteTimeout(error)) << error.toString().toStdString();
}

} // namespace
