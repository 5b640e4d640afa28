#include "platform/files/SecureRemoval.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

using platform::Error;
using platform::SecureRemoval;

namespace {

TEST(SecureRemovalTest, OverwritesDataBeforeRemovingAndSparesWhatOthersShare)
{
    filetest::TemporaryFolder dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = dir.nativePath("secret");
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/sub").constData(), 0555), 0);
    filetest::writeFile(root + "/" + filetest::latin1Name(), "confidential");
    filetest::writeFile(dir.nativePath("outside"), "keep me");
    filetest::writeFile(dir.nativePath("shared"), "shared data");
    ASSERT_EQ(::link(dir.nativePath("shared").constData(), (root + "/hard link").constData()), 0);
    ASSERT_EQ(::symlink("../outside", (root + "/link").constData()), 0);

    // Watch the data through a descriptor that outlives the name.
    const int watcher = ::open((root + "/" + filetest::latin1Name()).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(watcher, 0);

    Error error;
    ASSERT_TRUE(SecureRemoval::remove(filetest::TemporaryFolder::decode(root), &error)) << qPrintable(error.toString());
    EXPECT_FALSE(filetest::exists(root));

    char data[32] = {};
    const ssize_t length = ::pread(watcher, data, sizeof data, 0);
    ::close(watcher);
    EXPECT_EQ(QByteArray(data, int(length)), QByteArray(12, '\0')) << "the data was overwritten";
    EXPECT_EQ(filetest::readFile(dir.nativePath("outside")), QByteArray("keep me")) << "links are not followed";
    EXPECT_EQ(filetest::readFile(dir.nativePath("shared")), QByteArray("shared data"))
        << "other hard links keep their data";
}

} // namespace
