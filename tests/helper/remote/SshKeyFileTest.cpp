#include "helper/remote/SshKeyFile.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SshKeyFileTest, RecognisesEncryptedPemKeysByTheirHeaders)
{
    struct Case {
        const char* text;
        bool encrypted;
    };
    const Case cases[] = {
        {"-----BEGIN RSA PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,00\n\nAAAA\n"
         "-----END RSA PRIVATE KEY-----\n",
         true},
        {"-----BEGIN ENCRYPTED PRIVATE KEY-----\nMIIB\n-----END ENCRYPTED PRIVATE KEY-----\n", true},
        {"-----BEGIN RSA PRIVATE KEY-----\nMIIEpAIBAAKCAQEA\n-----END RSA PRIVATE KEY-----\n", false},
        {"", false},
        // A damaged OpenSSH body names no cipher: treated as not encrypted.
        {"-----BEGIN OPENSSH PRIVATE KEY-----\n!!!!\n-----END OPENSSH PRIVATE KEY-----\n", false},
        // The magic, then a cipher-name length past any real name.
        {"-----BEGIN OPENSSH PRIVATE KEY-----\nb3BlbnNzaC1rZXktdjEA/////w==\n-----END OPENSSH PRIVATE KEY-----\n", false},
    };
    for (const Case& key : cases)
        EXPECT_EQ(FerloSshKeyFile::isEncrypted(QByteArray(key.text)), key.encrypted) << key.text;
}

// OpenSSH's own format never says "ENCRYPTED": the cipher is named inside
// the base64 body, so a key with a passphrase must be found there.
TEST(SshKeyFileTest, ReadsTheCipherOfOpenSSHFormatKeys)
{
    const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
    if (keygen.isEmpty())
        GTEST_SKIP() << "ssh-keygen is not installed";
    QTemporaryDir dir;
    const struct {
        QString type;
        QString passphrase;
        bool encrypted;
    } keys[] = {{QStringLiteral("ed25519"), QString(), false},
                {QStringLiteral("ed25519"), QStringLiteral("secret words"), true},
                {QStringLiteral("ecdsa"), QStringLiteral("other words"), true}};
    int index = 0;
    for (const auto& key : keys) {
        const QString path = dir.filePath(QStringLiteral("key%1").arg(index++));
        ASSERT_EQ(QProcess::execute(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), key.type, QStringLiteral("-N"),
                                             key.passphrase, QStringLiteral("-f"), path}),
                  0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        ASSERT_TRUE(text.startsWith("-----BEGIN OPENSSH PRIVATE KEY-----"));
        ASSERT_FALSE(text.contains("ENCRYPTED"));
        EXPECT_EQ(FerloSshKeyFile::isEncrypted(text), key.encrypted) << key.type.toStdString();
    }
}

} // namespace
