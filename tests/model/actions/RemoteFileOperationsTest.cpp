/*
 * Checks how items on a remote server are removed, found and created, using real test servers. The
 * parameterised fixture starts one server for each test. Files are written straight into the
 * server's folder on disk with serve(), and operations_ reaches them over the protocol through
 * URLs from at(), so results can be checked on disk. The last two tests do without the fixture:
 * one checks plain time-out numbers, the other faces a server that stays silent.
 */
#include "model/actions/RemoteFileOperations.h"

#include "platform/net/RemoteUrl.h"
#include "tests/support/RemoteTestServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using Kind = ferlotest::RemoteTestServer::Kind;
using Operations = ComVantorel_FerloRemoteFileOperations;

class RemoteFileOperationsTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        server_ = std::make_unique<ferlotest::RemoteTestServer>(GetParam());
        // Asked before failure(), so a kind that cannot run here is skipped and not failed. Either
        // way SetUp ends at once and googletest does not run the test body.
        if (!server_->skipReason().isEmpty())
            GTEST_SKIP() << server_->skipReason().toStdString();
        ASSERT_TRUE(server_->failure().isEmpty()) << server_->failure().toStdString();
        manager_.setSettings(server_->trustingSettings());
        // Known folders are cleared through the class and not through operations_, so they outlive
        // one fixture. Without this a walk could start from a folder that an earlier test made
        // known.
        Operations::forgetKnownFolders();
    }

    // A failed open leaves only this helper: the calling test is marked as failed but goes on. The
    // folders come first because QFile does not create them.
    void serve(const QString& relative, const QByteArray& contents = "x")
    {
        const QString file = server_->root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(contents);
    }

    QUrl at(const QString& relative, bool folder = false) const
    {
        return platform::remoteDescendantUrl(server_->url(), relative, folder);
    }

    std::unique_ptr<ferlotest::RemoteTestServer> server_;
    platform::RemoteFileManager manager_;
    // Must stay below manager_: members are built in order of declaration, and this one takes
    // manager_ when it is built.
    Operations operations_{manager_};
};

TEST_P(RemoteFileOperationsTest, RemovesATreeChildrenFirstWithoutFollowingLinks)
{
    serve(QStringLiteral("a/b.txt"));
    serve(QStringLiteral("a/c/d.txt"));
    serve(QStringLiteral("private/keep.txt"), "secret");
    if (GetParam() == Kind::ftp) { // the other servers do not show links
        ASSERT_TRUE(QFile::link(server_->root() + QStringLiteral("/private"), server_->root() + QStringLiteral("/a/c/link")));
        ASSERT_TRUE(QFile::link(server_->root() + QStringLiteral("/private/keep.txt"), server_->root() + QStringLiteral("/a/flink")));
    }
    EXPECT_TRUE(operations_.ferloRemoveItemAtURL(at(QStringLiteral("a"), true)));
    EXPECT_FALSE(QFileInfo::exists(server_->root() + QStringLiteral("/a")));
    for (const char* gone : {"/a/b.txt", "/a/c/d.txt", "/a/flink"})
        EXPECT_FALSE(QFileInfo(server_->root() + QLatin1String(gone)).exists()) << gone;
    // Would be gone if the removal had gone through either link, to the folder or to the file,
    // instead of deleting the link itself.
    EXPECT_TRUE(QFileInfo::exists(server_->root() + QStringLiteral("/private/keep.txt")));
}

TEST_P(RemoteFileOperationsTest, WalksToTheTargetAndRemembersFoldersThatExist)
{
    serve(QStringLiteral("base/one/two/there.txt"));
    serve(QStringLiteral("base/one/two/also.txt"));
    const QUrl root = at(QStringLiteral("base"), true);
    bool missing = false;
    QList<platform::RemoteItem> contents;
    platform::Error error;

    EXPECT_FALSE(operations_.ferloExistingItemFromURL(root, at(QStringLiteral("base/one/gone/x.txt")), &missing, &contents, &error));
    EXPECT_TRUE(missing) << "a missing middle folder is reported";
    // Reset by hand, so that the next check shows the flag was not raised again.
    missing = false;
    EXPECT_FALSE(operations_.ferloExistingItemFromURL(root, at(QStringLiteral("base/one/two/new.txt")), &missing, &contents, &error));
    // Only the last part, new.txt, is absent. That is no missing folder, so the call returns
    // nothing but leaves the flag down.
    EXPECT_FALSE(missing);
    EXPECT_EQ(contents.size(), 2) << "the target's folder is listed";
    const auto found = operations_.ferloExistingItemFromURL(root, at(QStringLiteral("base/one/two/there.txt")), &missing, &contents, &error);
    ASSERT_TRUE(found);
    EXPECT_EQ(platform::remoteItemName(found->url), QStringLiteral("there.txt"));
    EXPECT_FALSE(found->isDirectory);
    // The folder is known now: a walk to its other item starts there, even
    // from a root the server does not have.
    EXPECT_TRUE(operations_.ferloExistingItemFromURL(at(QStringLiteral("nowhere"), true),
                                                     at(QStringLiteral("base/one/two/also.txt")), &missing, &contents, &error));
    EXPECT_FALSE(error.isSet());
}

INSTANTIATE_TEST_SUITE_P(Protocols, RemoteFileOperationsTest, ::testing::Values(Kind::ftp, Kind::sftp, Kind::webdav),
                         [](const auto& info) { return ferlotest::RemoteTestServer::nameOf(info.param).toStdString(); });

TEST(RemoteFileOperationsTimeTest, UploadsGetASizeScaledTimeOut)
{
    // 1048576 / 149 is about 7037 bytes for each unit of time. At that rate 100000 bytes would get
    // about 14, so the 30 below is a lower limit.
    EXPECT_EQ(Operations::uploadTimeoutForSize(1048576), 149);
    EXPECT_EQ(Operations::uploadTimeoutForSize(100000), 30);
    EXPECT_EQ(Operations::uploadTimeoutForSize(0), 30);
}

// A server that accepts connections and never says a word.
TEST(RemoteFileOperationsTimeTest, AWalkThatGetsNoAnswerEndsWithAConnectionError)
{
    const ferlotest::SilentServer silent;
    const QUrl root(QStringLiteral("ftp://u@127.0.0.1:%1/in/").arg(silent.port()));
    platform::RemoteFileManager manager;
    Operations operations(manager, 1);
    bool missing = false;
    platform::Error error;
    EXPECT_FALSE(operations.ferloExistingItemFromURL(root, platform::remoteChildUrl(root, QStringLiteral("x"), false),
                                                     &missing, nullptr, &error));
    EXPECT_EQ(error.domain, Operations::connectionErrorDomain);
    EXPECT_EQ(error.code, Operations::connectionTimeoutCode);
    // Silence does not tell whether the folder exists, so it must end as an error and not as a
    // missing folder.
    EXPECT_FALSE(missing);
    EXPECT_FALSE(operations.ferloCreateDirectoryAtURL(platform::remoteChildUrl(root, QStringLiteral("d"), true), false));
}

} // namespace
