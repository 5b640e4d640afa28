#include "pemmet/SystemVersion.h"
#include "pemmet/Version.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using Version = ComVantorel_PemmetVersion;
using SystemVersion = ComVantorel_PemmetSystemVersion;

TEST(PemmetVersion, OrdersPartsNumericallyAndKnowsItsMajorVersion)
{
    struct Case {
        const char* first;
        const char* second;
        int order;
    };
    const Case cases[] = {
        {"12", "11", 1}, {"12", "12.0", 0}, {"22.04", "22.10", -1}, {"3.3", "3.10", -1}, {"1.0b2", "1.0b3", -1},
    };
    for (const Case& testCase : cases)
        EXPECT_EQ(Version(QString::fromLatin1(testCase.first)).compare(Version(QString::fromLatin1(testCase.second))),
                  testCase.order)
            << testCase.first << " " << testCase.second;
    EXPECT_EQ(Version(QStringLiteral("3.4.1")).majorVersion(), 3u);
    EXPECT_EQ(Version(QStringLiteral("beta")).majorVersion(), 0u);
}

TEST(PemmetSystemVersion, ReadsVersionIdOfOsRelease)
{
    const QByteArray debian = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
                              "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n";
    EXPECT_EQ(SystemVersion::osReleaseValue(debian, QStringLiteral("VERSION_ID")), QStringLiteral("12"));
    EXPECT_EQ(SystemVersion::osReleaseValue(debian, QStringLiteral("ID")), QStringLiteral("debian"));
    EXPECT_EQ(SystemVersion::osReleaseValue("# VERSION_ID=1\nVERSION_ID='22.04'\n", QStringLiteral("VERSION_ID")),
              QStringLiteral("22.04"));
    EXPECT_EQ(SystemVersion::osReleaseValue("NAME=\"A \\\"quoted\\\" name\"\n", QStringLiteral("NAME")),
              QStringLiteral("A \"quoted\" name"));
    // A rolling release names no version.
    EXPECT_EQ(SystemVersion::osReleaseValue("ID=arch\nBUILD_ID=rolling\n", QStringLiteral("VERSION_ID")), QString());

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_EQ(SystemVersion::versionFromOsReleaseFile(folder.filePath(QStringLiteral("missing"))), QString());
    QFile file(folder.filePath(QStringLiteral("os-release")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(debian);
    file.close();
    EXPECT_EQ(SystemVersion::versionFromOsReleaseFile(file.fileName()), QStringLiteral("12"));
}

} // namespace
