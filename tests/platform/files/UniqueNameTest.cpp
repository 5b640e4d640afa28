#include "platform/files/UniqueName.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>

using platform::Error;
using platform::UniqueName;

namespace {

TEST(UniqueNameTest, CandidatesNumberTheStemAndKeepTheExtension)
{
    struct Case {
        const char* base;
        int number;
        const char* candidate;
    };
    const Case cases[] = {
        {"report.txt", 1, "report.txt"},
        {"report.txt", 2, "report 2.txt"},
        {"report.txt", 17, "report 17.txt"},
        {"Photos", 2, "Photos 2"},
        {"archive.tar.gz", 3, "archive.tar 3.gz"},
        {".profile", 2, ".profile 2"},
        {"v 1.5 final", 2, "v 1.5 final 2"},
        {"trailing.", 2, "trailing. 2"},
        {"Größe.pdf", 2, "Größe 2.pdf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UniqueName::candidate(QString::fromUtf8(c.base), c.number), QString::fromUtf8(c.candidate))
            << c.base;
}

TEST(UniqueNameTest, LongNamesAreShortenedToFitAFileName)
{
    const QString base = QString(250, QChar(0x00e9)) + QStringLiteral(".txt"); // 504 bytes: not a valid name
    const QString fitted = UniqueName::candidate(QString(125, QChar(0x00e9)) + QStringLiteral(".txt"), 12);
    EXPECT_LE(filetest::native(fitted).size(), 255);
    EXPECT_TRUE(fitted.endsWith(QStringLiteral(" 12.txt")));
    Error error;
    filetest::TemporaryFolder dir;
    EXPECT_TRUE(UniqueName::inDirectory(dir.path(), base, &error).isEmpty());
    EXPECT_EQ(error.code, EINVAL);
}

TEST(UniqueNameTest, FindsTheFirstFreeNameAndCreatesUniqueFolders)
{
    filetest::TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    Error error;
    EXPECT_EQ(UniqueName::inDirectory(dir.path(), QStringLiteral("report.txt"), &error), QStringLiteral("report.txt"));

    filetest::writeFile(dir.filePath(QStringLiteral("report.txt")), "1");
    ASSERT_EQ(::symlink("/nonexistent", filetest::native(dir.filePath(QStringLiteral("report 2.txt"))).constData()), 0);
    ASSERT_EQ(::mkdir(filetest::native(dir.filePath(QStringLiteral("report 3.txt"))).constData(), 0755), 0);
    EXPECT_EQ(UniqueName::inDirectory(dir.path(), QStringLiteral("report.txt"), &error), QStringLiteral("report 4.txt"))
        << "a dangling link and a folder take their names too";

    const QString first = UniqueName::createDirectory(dir.path(), QStringLiteral("Photos sync backup"), &error);
    const QString second = UniqueName::createDirectory(dir.path(), QStringLiteral("Photos sync backup"), &error);
    EXPECT_EQ(first, dir.filePath(QStringLiteral("Photos sync backup")));
    EXPECT_EQ(second, dir.filePath(QStringLiteral("Photos sync backup 2")));
    EXPECT_TRUE(S_ISDIR(filetest::lstatOf(second).st_mode));
}

TEST(UniqueNameTest, RejectsNamesThatAreNotOneComponentAndMissingFolders)
{
    filetest::TemporaryFolder dir;
    for (const QString& bad : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b")}) {
        Error error;
        EXPECT_TRUE(UniqueName::inDirectory(dir.path(), bad, &error).isEmpty()) << qPrintable(bad);
        EXPECT_EQ(error.code, EINVAL);
        EXPECT_TRUE(UniqueName::createDirectory(dir.path(), bad, &error).isEmpty());
    }
    Error error;
    const QString missing = dir.filePath(QStringLiteral("missing"));
    EXPECT_TRUE(UniqueName::inDirectory(missing, QStringLiteral("x"), &error).isEmpty());
    EXPECT_EQ(error.code, ENOENT);
}

} // namespace
