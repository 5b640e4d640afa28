#include "platform/security/SecretStore.h"

#include "tests/support/TestKeyring.h"

#include <gtest/gtest.h>

#include <QList>

namespace {

using platform::SecretStore;

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString reason = ferlotest::TestKeyring::shared().skipReason();
        if (!reason.isEmpty())
            GTEST_SKIP() << reason.toStdString();
    }
};

TEST_F(SecretStoreTest, FindsInternetPasswordsByTheirKeysAndAnyPort)
{
    const SecretStore::InternetKey key{QStringLiteral("files.example.org"), QStringLiteral("ana"), QString(), 0x73667470, 2222};
    platform::Error error;
    EXPECT_FALSE(SecretStore::internetPassword(key, &error).has_value());
    EXPECT_FALSE(error.isSet()) << "no item is not an error";
    ASSERT_TRUE(SecretStore::setInternetPassword(key, QStringLiteral("pässword"), &error)) << error.toString().toStdString();
    SecretStore::InternetKey anyPort = key;
    anyPort.port = 0;
    EXPECT_EQ(SecretStore::internetPassword(anyPort, &error), QStringLiteral("pässword"));
    const QList<SecretStore::InternetKey> others{
        {QStringLiteral("files.example.org"), QStringLiteral("bo"), QString(), 0x73667470, 0},
        {QStringLiteral("other.example.org"), QStringLiteral("ana"), QString(), 0x73667470, 0},
        {QStringLiteral("files.example.org"), QStringLiteral("ana"), QString(), 0x66747020, 0},
        {QStringLiteral("files.example.org"), QStringLiteral("ana"), QString(), 0x73667470, 22},
    };
    for (const SecretStore::InternetKey& other : others)
        EXPECT_FALSE(SecretStore::internetPassword(other, &error).has_value()) << other.account.toStdString();
    ASSERT_TRUE(SecretStore::removeInternetPassword(key, &error));
    EXPECT_FALSE(SecretStore::internetPassword(anyPort, &error).has_value());
}

TEST_F(SecretStoreTest, KeepsKeyPassphrasesApartFromServerPasswords)
{
    platform::Error error;
    ASSERT_TRUE(SecretStore::setGenericPassword(QStringLiteral("SSH"), QStringLiteral("/home/ana/.ssh/id_ed25519"),
                                                QStringLiteral("phrase"), &error));
    EXPECT_EQ(SecretStore::genericPassword(QStringLiteral("SSH"), QStringLiteral("/home/ana/.ssh/id_ed25519"), &error),
              QStringLiteral("phrase"));
    EXPECT_FALSE(SecretStore::genericPassword(QStringLiteral("SSH"), QStringLiteral("/home/ana/.ssh/id_rsa"), &error));
    EXPECT_FALSE(SecretStore::internetPassword({QStringLiteral(""), QStringLiteral("/home/ana/.ssh/id_ed25519"), {}, 0, 0},
                                               &error));
}

} // namespace
