#include "platform/files/SafeRename.h"

#include "FileTestHelpers.h"


#include <gtest/gtest.h>

#include <cerrno>

using platform::Error;
using platform::SafeRename;

namespace {

enum class Kind { None, File, Folder, EmptyFolder, Link, DanglingLink };

void make(const QByteArray& path, Kind kind, const QByteArray& tag)
{
    switch (kind) {
    case Kind::None:
        break;
    case Kind::File:
        filetest::writeFile(path, tag);
        break;
    case Kind::Folder:
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
        filetest::writeFile(path + "/inside-" + tag, tag);
        break;
    case Kind::EmptyFolder:
        ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
        break;
    case Kind::Link:
        ASSERT_EQ(::symlink(("points-to-" + tag).constData(), path.constData()), 0);
        break;
    case Kind::DanglingLink:
        ASSERT_EQ(::symlink("/nonexistent/nowhere", path.constData()), 0);
        break;
    }
}

using Strategy = bool (*)(const QByteArray&, const QByteArray&, Error*);

struct RenameCase {
    const char* title;
    Kind source;
    Kind target;
    bool succeeds;
};

const RenameCase renameCases[] = {
    {"file to a free name", Kind::File, Kind::None, true},
    {"file onto a file", Kind::File, Kind::File, false},
    {"file onto a folder", Kind::File, Kind::Folder, false},
    {"file onto a dangling link", Kind::File, Kind::DanglingLink, false},
    {"folder to a free name", Kind::Folder, Kind::None, true},
    {"folder onto an empty folder", Kind::Folder, Kind::EmptyFolder, false},
    {"empty folder onto an empty folder", Kind::EmptyFolder, Kind::EmptyFolder, false},
    {"folder onto a file", Kind::Folder, Kind::File, false},
    {"link to a free name", Kind::Link, Kind::None, true},
    {"link onto a file", Kind::Link, Kind::File, false},
    {"dangling link onto a link", Kind::DanglingLink, Kind::Link, false},
};

class SafeRenameTest : public ::testing::TestWithParam<Strategy> {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    filetest::TemporaryFolder dir;
};

// Every case runs with the kernel's RENAME_NOREPLACE and with the way taken
// on file systems without it.
TEST_P(SafeRenameTest, NeverReplacesAnExistingItem)
{
    const Strategy rename = GetParam();
    int index = 0;
    for (const RenameCase& c : renameCases) {
        SCOPED_TRACE(c.title);
        const QByteArray base = filetest::native(dir.path()) + '/' + QByteArray::number(index++);
        ASSERT_EQ(::mkdir(base.constData(), 0755), 0);
        const QByteArray source = base + "/source";
        const QByteArray target = base + "/target";
        make(source, c.source, "source");
        make(target, c.target, "target");
        const auto sourceBefore = filetest::snapshot(source);
        const auto targetBefore = filetest::snapshot(target);

        Error error;
        EXPECT_EQ(rename(source, target, &error), c.succeeds) << qPrintable(error.toString());
        if (c.succeeds) {
            EXPECT_FALSE(filetest::exists(source));
            EXPECT_EQ(filetest::snapshot(target), sourceBefore);
        } else {
            EXPECT_TRUE(SafeRename::isTargetExisting(error)) << qPrintable(error.toString());
            EXPECT_TRUE(error.description.contains(QStringLiteral("already exists")));
            EXPECT_EQ(filetest::snapshot(source), sourceBefore);
            EXPECT_EQ(filetest::snapshot(target), targetBefore);
        }
        EXPECT_EQ(filetest::entries(base).size(), c.succeeds || c.target == Kind::None ? 1 : 2);
    }
}

TEST_P(SafeRenameTest, KeepsNamesThatAreNotUtf8)
{
    const QByteArray base = filetest::native(dir.path());
    const QByteArray source = base + '/' + filetest::latin1Name();
    const QByteArray target = base + "/other-" + filetest::latin1Name();
    filetest::writeFile(source, "bytes");
    Error error;
    ASSERT_TRUE(GetParam()(source, target, &error)) << qPrintable(error.toString());
    EXPECT_EQ(filetest::entries(base), QList<QByteArray>{"other-" + filetest::latin1Name()});
    EXPECT_EQ(filetest::readFile(target), QByteArray("bytes"));
}

INSTANTIATE_TEST_SUITE_P(Strategies, SafeRenameTest,
                         ::testing::Values(&SafeRename::nativeRename, &SafeRename::nativeRenameWithoutKernelSupport),
                         [](const auto& info) { return info.index == 0 ? "Kernel" : "WithoutKernelSupport"; });

TEST(SafeRenameCrossDeviceTest, TargetOnAnotherFileSystemIsReportedAsSuch)
{
    filetest::TemporaryFolder local;
    filetest::TemporaryFolder shm(QStringLiteral("/dev/shm/ferlo-rename-XXXXXX"));
    ASSERT_TRUE(local.isValid() && shm.isValid());
    if (filetest::lstatOf(local.path()).st_dev == filetest::lstatOf(shm.path()).st_dev)
        GTEST_SKIP() << "/tmp and /dev/shm are one file system here";
    const QString source = local.filePath(QStringLiteral("file"));
    filetest::writeFile(source, "x");
    Error error;
    EXPECT_FALSE(SafeRename::rename(source, shm.filePath(QStringLiteral("file")), &error));
    EXPECT_TRUE(SafeRename::isCrossDevice(error));
    EXPECT_TRUE(filetest::exists(source));
}

} // namespace
