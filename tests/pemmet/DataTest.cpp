#include "pemmet/Cipher.h"
#include "pemmet/Compression.h"
#include "pemmet/DataEncoding.h"
#include "pemmet/Errors.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(generator.bounded(256));
    return bytes;
}

constexpr qsizetype generous = 64 * 1024 * 1024;

} // namespace

TEST(PemmetData, SHA256DigestIsRaw)
{
    EXPECT_EQ(pemmetRawSHA256Digest("abc").toHex(),
              QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(pemmetRawSHA256Digest(QByteArray()).toHex(),
              QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
}

TEST(PemmetData, Base64RoundTripsAndRefusesOtherText)
{
    for (const QByteArray& data : {QByteArray(), QByteArray("f"), QByteArray("fo"), randomBytes(1000, 7)}) {
        QByteArray back;
        ASSERT_TRUE(pemmetBase64Decode(pemmetBase64Encode(data), &back));
        EXPECT_EQ(back, data);
    }
    EXPECT_EQ(pemmetBase64Encode("foob"), QByteArray("Zm9vYg=="));
    QByteArray out("untouched");
    platform::Error error;
    for (const char* bad : {"Zm9v!", "Zm=9v", "Z m9v"}) {
        EXPECT_FALSE(pemmetBase64Decode(bad, &out, &error)) << bad;
        EXPECT_EQ(error.code, PemmetErrorBase64);
    }
    EXPECT_EQ(out, QByteArray("untouched"));
}

TEST(PemmetData, GzipRoundTripsIncludingSeveralMembers)
{
    const QByteArray inputs[] = {QByteArray(), QByteArray("hello"), randomBytes(300000, 1), QByteArray(500000, 'z')};
    for (const QByteArray& data : inputs) {
        const QByteArray packed = pemmetGzipCompress(data);
        ASSERT_GE(packed.size(), 18);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x1f);
        QByteArray back;
        ASSERT_TRUE(pemmetGzipDecompress(packed, generous, &back));
        EXPECT_EQ(back, data);
    }
    QByteArray both;
    ASSERT_TRUE(pemmetGzipDecompress(pemmetGzipCompress("one ") + pemmetGzipCompress("two"), generous, &both));
    EXPECT_EQ(both, QByteArray("one two"));
}

TEST(PemmetData, GzipRefusesDamagedInput)
{
    const QByteArray good = pemmetGzipCompress(randomBytes(5000, 3));
    QByteArray flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x40);
    QByteArray badCrc = good;
    badCrc[good.size() - 6] = static_cast<char>(badCrc[good.size() - 6] ^ 0x01);
    const QByteArray cases[] = {
        QByteArray(), QByteArray("not gzip at all"), good.left(good.size() - 1), good.left(10),
        flipped, badCrc, good + QByteArray("junk"),
    };
    for (const QByteArray& bad : cases) {
        QByteArray out("untouched");
        platform::Error error;
        EXPECT_FALSE(pemmetGzipDecompress(bad, generous, &out, &error)) << bad.size();
        EXPECT_EQ(error.code, PemmetErrorCompression);
        EXPECT_EQ(out, QByteArray("untouched"));
    }
}

TEST(PemmetData, GzipBombStopsAtTheLimit)
{
    const QByteArray bomb = pemmetGzipCompress(QByteArray(20 * 1024 * 1024, '\0'));
    ASSERT_LT(bomb.size(), 100 * 1024);
    QByteArray out;
    platform::Error error;
    EXPECT_FALSE(pemmetGzipDecompress(bomb, 1024 * 1024, &out, &error));
    EXPECT_TRUE(error.description.contains(QStringLiteral("1048576"))) << error.description.toStdString();
    EXPECT_TRUE(out.isEmpty());
    // Exactly at the limit is fine.
    const QByteArray small = pemmetGzipCompress(QByteArray(1000, 'a'));
    EXPECT_TRUE(pemmetGzipDecompress(small, 1000, &out));
    EXPECT_FALSE(pemmetGzipDecompress(small, 999, &out));
}

TEST(PemmetData, CipherRoundTripsWithAFreshNoncePerMessage)
{
    for (const QByteArray& plain : {QByteArray(), QByteArray("entries"), randomBytes(100000, 5)}) {
        const QByteArray sealed = pemmetEncipherData(plain);
        ASSERT_EQ(sealed.size(), plain.size() + 29);
        QByteArray back;
        ASSERT_TRUE(pemmetDecipherData(sealed, &back));
        EXPECT_EQ(back, plain);
    }
    EXPECT_NE(pemmetEncipherData("same"), pemmetEncipherData("same"));
    const QByteArray key(32, 'k');
    QByteArray back;
    ASSERT_TRUE(pemmetDecipherDataWithKey(pemmetEncipherDataWithKey("mine", key), key, &back));
    EXPECT_EQ(back, QByteArray("mine"));
}

TEST(PemmetData, CipherRefusesCorruptedOrForeignData)
{
    const QByteArray sealed = pemmetEncipherData("a list of uninstalled applications");
    std::vector<QByteArray> cases = {QByteArray(), sealed.left(28), sealed.left(sealed.size() - 1),
                                     sealed + QByteArray("x"), pemmetEncipherDataWithKey("x", QByteArray(32, 'o'))};
    // One flipped bit anywhere: format byte, nonce, ciphertext, tag.
    for (qsizetype at : {qsizetype(0), qsizetype(5), qsizetype(20), sealed.size() - 1}) {
        QByteArray flipped = sealed;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        cases.push_back(flipped);
    }
    for (const QByteArray& bad : cases) {
        QByteArray out("untouched");
        platform::Error error;
        EXPECT_FALSE(pemmetDecipherData(bad, &out, &error)) << bad.size();
        EXPECT_EQ(error.code, PemmetErrorCipher);
        EXPECT_EQ(out, QByteArray("untouched"));
    }
    platform::Error error;
    EXPECT_TRUE(pemmetEncipherDataWithKey("x", QByteArray(16, 'k'), &error).isEmpty());
    EXPECT_EQ(error.code, PemmetErrorCipher);
}
