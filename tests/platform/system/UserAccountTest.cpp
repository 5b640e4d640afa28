#include "FixtureFiles.h"

#include "platform/system/LoginSession.h"
#include "platform/system/UserAccount.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

using namespace platform;

TEST(UserAccount, AnswersTheRunningAccount)
{
    EXPECT_EQ(UserAccount::userId(), getuid());
    const passwd* entry = getpwuid(getuid());
    if (entry) {
        EXPECT_EQ(UserAccount::userName(), QString::fromLocal8Bit(entry->pw_name));
        EXPECT_EQ(UserAccount::databaseHomeDirectory(), QString::fromLocal8Bit(entry->pw_dir));
        EXPECT_EQ(UserAccount::loginShell(), QString::fromLocal8Bit(entry->pw_shell));
    }
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(UserAccount::hostName(), QString::fromLocal8Bit(host));
}

class LoginSessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }

    LoginSession session(const QString& sessionId) const
    {
        QProcessEnvironment environment;
        if (!sessionId.isNull())
            environment.insert(QStringLiteral("XDG_SESSION_ID"), sessionId);
        return LoginSession(root.path(), environment, 1000);
    }
    void writeSession(const QString& id, const QByteArray& text) { writeFixture(root.path() + "/sessions/" + id, text); }

    QTemporaryDir root;
};

TEST_F(LoginSessionTest, ReadsTheStateOfTheNamedSession)
{
    writeSession("3", "# This is private data. Do not parse.\nUID=1000\nUSER=u\nACTIVE=1\nSTATE=active\n");
    writeSession("4", "UID=1000\nACTIVE=0\nSTATE=online\n");
    writeSession("5", "UID=1000\nSTATE=closing\n");
    writeSession("6", "UID=1000\nACTIVE=1\n");
    writeSession("7", "UID=0\nSTATE=online\n");

    struct Case { const char* id; LoginSession::State state; bool active; };
    const Case cases[] = {
        {"3", LoginSession::State::Active, true},
        {"4", LoginSession::State::Online, false},
        {"5", LoginSession::State::Closing, false},
        {"6", LoginSession::State::Active, true},
        {"7", LoginSession::State::Unknown, true},      // another user's session says nothing
        {"99", LoginSession::State::Unknown, true},     // no such session file
        {"../4", LoginSession::State::Unknown, true},   // not a plain id: not used as a path
    };
    for (const Case& c : cases) {
        const LoginSession s = session(QString::fromLatin1(c.id));
        EXPECT_EQ(s.state(), c.state) << c.id;
        EXPECT_EQ(s.isActive(), c.active) << c.id;
    }
    EXPECT_EQ(session("../4").sessionId(), "");
}

TEST_F(LoginSessionTest, WithoutSessionIdUsesTheUsersDisplaySession)
{
    writeSession("c2", "UID=1000\nSTATE=online\n");
    writeSession("c7", "UID=1000\nSTATE=active\n");
    writeFixture(root.path() + "/users/1000", "NAME=u\nSESSIONS=c2 c7\nDISPLAY=c7\n");
    EXPECT_EQ(session(QString()).sessionId(), "c7");
    EXPECT_EQ(session(QString()).state(), LoginSession::State::Active);

    writeFixture(root.path() + "/users/1000", "NAME=u\nSESSIONS=c2 c7\n");
    EXPECT_EQ(session(QString()).sessionId(), "c2");
    EXPECT_FALSE(session(QString()).isActive());
}

TEST_F(LoginSessionTest, WithoutLogindTheSessionCountsAsActive)
{
    EXPECT_EQ(session(QString()).state(), LoginSession::State::Unknown);
    EXPECT_TRUE(session(QString()).isActive());
}
