/*
 * Moves, copies and removes real trees across two file systems and compares snapshots taken before
 * and after each operation. The fixture gives each test a fresh pair of folders, one on disk and
 * one in shared memory, and skips it where that pair cannot exercise the copying path. A shared
 * builder fills the source, so a test takes its reference snapshot after building and before the
 * operation, as a successful move takes the source away. Failures are provoked through a hook that
 * sees the copy's relative path and offset, or by changing the source itself. Exact listings of
 * the target folder then reveal leftovers as well as missing items.
 */
#include "platform/files/CopyFaultHook.h"
#include "platform/files/ExtendedAttributes.h"
#include "platform/files/FileTransfer.h"
#include "platform/files/SafeRename.h"
#include "platform/files/TreeCopier.h"
#include "platform/files/TreeRemover.h"

#include "FileTestHelpers.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sys/xattr.h>

using platform::CopyFaultHook;
using platform::Error;
using platform::FileTransfer;

namespace {

// Returns void because ASSERT_EQ can only be used in such a function. The flags value 0 lets
// setxattr create the attribute or replace one that is already there.
void setUserAttribute(const QByteArray& path, const char* name, const QByteArray& value)
{
    ASSERT_EQ(::setxattr(path.constData(), name, value.constData(), size_t(value.size()), 0), 0) << path.constData();
}

// A tree with what a move must keep: contents larger than one copy block,
// attributes, permission bits, nanosecond times, a read-only folder, an
// empty one, a link, a hidden file and a name that is not UTF-8.
void makeTree(const QByteArray& root)
{
    // The steps run from the inside out. Adding an entry updates its folder's modification time
    // and needs write permission, so files come first, then the folder's mode, then its times, and
    // the root's times last of all.
    ASSERT_EQ(::mkdir(root.constData(), 0755), 0);
    filetest::writeFile(root + "/a.txt", "alpha", 0640);
    setUserAttribute(root + "/a.txt", "user.xdg.tags", "Red,Work");
    setUserAttribute(root + "/a.txt", "user.xdg.comment", "keep me");
    filetest::writeFile(root + "/.hidden", "hidden");
    ASSERT_EQ(::mkdir((root + "/empty").constData(), 0700), 0);
    // The target is relative, so the link resolves inside whichever folder the tree ends up in.
    ASSERT_EQ(::symlink("a.txt", (root + "/link").constData()), 0);
    ASSERT_EQ(::mkdir((root + "/sub").constData(), 0755), 0);
    // 3 * 1024 * 1024 + 17 is 3145745 bytes; the odd 17 leaves a short block at the end for any
    // block size that is a power of two above 1.
    QByteArray big(3 * 1024 * 1024 + 17, '\0');
    // The contents vary with the position, so a block that was lost, repeated or written at the
    // wrong offset is likely to show in a comparison: byte 0 is 0, byte 1 is 7919 >> 5 = 247.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    filetest::writeFile(root + "/sub/big.bin", big, 0600);
    filetest::writeFile(root + "/sub/" + filetest::latin1Name(), "latin1");
    filetest::writeFile(root + "/z-last.txt", "last");
    // Each time has its own nanosecond part, so rounding to micro- or milliseconds, or mixing up
    // two items, would show. A single nanosecond on big.bin is the smallest part that can get
    // lost.
    filetest::setTimes(root + "/a.txt", 1500000000, 123456789);
    filetest::setTimes(root + "/sub/big.bin", 1400000000, 1);
    filetest::setTimes(root + "/link", 1300000000, 999999999);
    filetest::setTimes(root + "/empty", 1200000000, 5);
    // From here on nothing can be added to sub without write permission, so a copier has to fill
    // its own sub before giving it this mode.
    ASSERT_EQ(::chmod((root + "/sub").constData(), 0555), 0);
    filetest::setTimes(root + "/sub", 1100000000, 42);
    filetest::setTimes(root, 1000000000, 7);
}

// /tmp (on disk) and /dev/shm (tmpfs) are two file systems here; moves
// between them take the copying path.
class FileTransferTest : public ::testing::Test {
protected:
    // GTEST_SKIP here also keeps the test body from running. Equal device numbers mean a move
    // between the folders could be a plain rename, and then the copying path would go untested.
    void SetUp() override
    {
        ASSERT_TRUE(local.isValid() && other.isValid());
        if (filetest::lstatOf(local.path()).st_dev == filetest::lstatOf(other.path()).st_dev)
            GTEST_SKIP() << "/tmp and /dev/shm are one file system here";
        // Tries a real attribute instead of asking for a kernel version. Without support on the
        // target, every comparison of attributes after a copy would fail for a reason outside the
        // code under test.
        if (::setxattr(other.nativePath().constData(), "user.probe", "1", 1, 0) != 0)
            GTEST_SKIP() << "/dev/shm keeps no user attributes on this kernel";
        ::removexattr(other.nativePath().constData(), "user.probe");
    }

    filetest::TemporaryFolder local;
    // Both folders are members, and GoogleTest builds a new fixture object for each test, so the
    // listings of this folder start out empty.
    filetest::TemporaryFolder other{QStringLiteral("/dev/shm/ferlo-files-XXXXXX")};
};

// The target has another name than the source, so the snapshot comparison also requires that keys
// do not depend on the name of the root.
TEST_F(FileTransferTest, MoveAcrossFileSystemsKeepsContentsAttributesAndTimes)
{
    const QByteArray source = local.nativePath("tree");
    makeTree(source);
    const auto before = filetest::snapshot(source);

    Error error;
    ASSERT_TRUE(FileTransfer::move(local.filePath(QStringLiteral("tree")), other.filePath(QStringLiteral("moved")),
                                   &error))
        << qPrintable(error.toString());
    EXPECT_FALSE(filetest::exists(source));
    EXPECT_EQ(filetest::snapshot(other.nativePath("moved")), before);
    EXPECT_EQ(filetest::entries(other.nativePath()), QList<QByteArray>{"moved"}) << "no temporary item is left";
}

TEST_F(FileTransferTest, MoveAcrossFileSystemsOfSingleItems)
{
    const QByteArray file = local.nativePath("file.txt");
    filetest::writeFile(file, "single", 0604);
    setUserAttribute(file, "user.xdg.origin.url", "https://example.org/file.txt");
    filetest::setTimes(file, 1600000000, 314159265);
    const QByteArray link = local.nativePath("link");
    // The target does not exist, so a move that followed the link instead of recreating it would
    // have nothing to copy.
    ASSERT_EQ(::symlink("/nonexistent/target", link.constData()), 0);
    filetest::setTimes(link, 1600000001, 2);

    for (const QByteArray& name : {QByteArray("file.txt"), QByteArray("link")}) {
        SCOPED_TRACE(name.constData());
        const auto before = filetest::snapshot(local.nativePath(name));
        Error error;
        ASSERT_TRUE(FileTransfer::move(filetest::TemporaryFolder::decode(local.nativePath(name)),
                                       other.filePath(QString::fromUtf8(name)), &error))
            << qPrintable(error.toString());
        EXPECT_FALSE(filetest::exists(local.nativePath(name)));
        EXPECT_EQ(filetest::snapshot(other.nativePath(name)), before);
    }
}

// All cases share one target folder but have their own source folder, case0 to case3. Each case
// must leave the target folder empty, or the next one would find the leftovers in its own listing.
TEST_F(FileTransferTest, FailedMoveLeavesNoPartialCopyAndTheSourceUntouched)
{
    enum class Trouble { Fault, Fifo, SourceGrows };
    struct FailureCase {
        const char* title;
        Trouble trouble;
        // Answers the errno to fail with at this path and offset, or 0 to let the copy go on. It
        // is null where the trouble lies in the source itself or is set up in the loop.
        CopyFaultHook::Fault fault;
    };
    const FailureCase cases[] = {
        {"write fails in the middle of a large file", Trouble::Fault,
         [](const QByteArray& rel, qint64 offset) { return rel == "tree/sub/big.bin" && offset > 0 ? ENOSPC : 0; }},
        {"write fails after a read-only folder was completed", Trouble::Fault,
         [](const QByteArray& rel, qint64) { return rel == "tree/z-last.txt" ? EIO : 0; }},
        {"the source holds a FIFO", Trouble::Fifo, nullptr},
        {"the file being copied grows", Trouble::SourceGrows, nullptr},
    };
    int index = 0;
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.title);
        const QByteArray source = local.nativePath("case" + QByteArray::number(index++));
        // makeTree creates just the last folder of its path, so the parent has to exist first.
        ASSERT_EQ(::mkdir(source.constData(), 0755), 0);
        makeTree(source + "/tree");
        if (c.trouble == Trouble::Fifo) {
            ASSERT_EQ(::mkfifo((source + "/tree/x-fifo").constData(), 0600), 0);
        }
        const QByteArray big = source + "/tree/sub/big.bin";
        CopyFaultHook::Fault fault = c.fault;
        // This fault reports no error at all. It appends four bytes to the source behind the
        // copier's back and returns 0, so the failure has to come from the copier noticing the
        // change.
        if (c.trouble == Trouble::SourceGrows)
            fault = [big](const QByteArray& rel, qint64 offset) {
                if (rel == "tree/sub/big.bin" && offset > 0) {
                    const int fd = ::open(big.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
                    EXPECT_EQ(::write(fd, "more", 4), 4);
                    ::close(fd);
                }
                return 0;
            };
        // Taken after the FIFO was added, so that it counts as part of the untouched source.
        const auto before = filetest::snapshot(source + "/tree");

        // While the copy is being built the target name stays free and the
        // copy carries a name the rules pass over.
        QList<QByteArray> duringCopy;
        const QByteArray otherRoot = other.nativePath();
        Error error;
        {
            // The optional installs the hook for cases with a fault and removes it at the end of
            // the block, before the checks below. The hook refers to duringCopy and fault, which
            // are declared outside the block and outlive it.
            std::optional<CopyFaultHook> hook;
            if (fault)
                hook.emplace([&](const QByteArray& rel, qint64 offset) {
                    // Each call overwrites the list, so the checks see the target folder as it was
                    // at the last call before the move gave up.
                    duringCopy = filetest::entries(otherRoot);
                    return fault(rel, offset);
                });
            EXPECT_FALSE(FileTransfer::move(filetest::TemporaryFolder::decode(source + "/tree"),
                                            other.filePath(QStringLiteral("tree")), &error));
        }
        EXPECT_TRUE(error.isSet());
        EXPECT_EQ(filetest::entries(other.nativePath()), QList<QByteArray>()) << qPrintable(error.toString());
        if (fault) {
            // Must be an ASSERT, since first() on an empty list is not allowed. The one entry has
            // to be the partial copy, which also shows that "tree" was not taken yet.
            ASSERT_EQ(duringCopy.size(), 1);
            EXPECT_TRUE(platform::TreeCopier::isPartialCopyName(duringCopy.first())) << duringCopy.first().constData();
        }
        // The appended bytes change the source by design, so this case checks that they survived
        // instead of comparing with the snapshot.
        if (c.trouble == Trouble::SourceGrows) {
            EXPECT_TRUE(error.description.contains(QStringLiteral("changed while it was being copied")));
            EXPECT_TRUE(filetest::readFile(big).endsWith("more"));
        } else {
            EXPECT_EQ(filetest::snapshot(source + "/tree"), before);
        }
    }
}

// Empty folders are among the targets because a plain rename() may replace an empty folder with
// another folder without an error.
TEST_F(FileTransferTest, NeverReplacesAnExistingTarget)
{
    const QByteArray source = local.nativePath("tree");
    makeTree(source);
    const auto sourceBefore = filetest::snapshot(source);
    struct Case {
        const char* title;
        QString target;
        bool folder;
    };
    const Case cases[] = {
        {"file on another file system", other.filePath(QStringLiteral("file")), false},
        {"empty folder on another file system", other.filePath(QStringLiteral("folder")), true},
        {"file on the same file system", local.filePath(QStringLiteral("file")), false},
        {"empty folder on the same file system", local.filePath(QStringLiteral("folder")), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        if (c.folder)
            ASSERT_EQ(::mkdir(filetest::native(c.target).constData(), 0755), 0);
        else
            filetest::writeFile(c.target, "existing");
        const auto targetBefore = filetest::snapshot(filetest::native(c.target));
        // The same target and source serve both operations, which works because each must refuse
        // and change nothing: four targets times two operations make eight refusals.
        for (auto operation : {&FileTransfer::move, &FileTransfer::copy}) {
            Error error;
            EXPECT_FALSE(operation(local.filePath(QStringLiteral("tree")), c.target, &error));
            EXPECT_EQ(error.code, EEXIST) << qPrintable(error.toString());
            EXPECT_EQ(filetest::snapshot(filetest::native(c.target)), targetBefore);
            EXPECT_EQ(filetest::snapshot(source), sourceBefore);
        }
    }
    // Lists the two planted targets and nothing else, so a temporary item left by any of the
    // refused operations would show up here.
    EXPECT_EQ(filetest::entries(other.nativePath()), (QList<QByteArray>{"file", "folder"}));
}

TEST_F(FileTransferTest, CopyKeepsTheSourceAndRefusesToCopyAFolderIntoItself)
{
    const QByteArray source = local.nativePath("tree");
    makeTree(source);
    const auto before = filetest::snapshot(source);
    Error error;
    // The second target is on the source's own file system, where a copy must still produce a
    // separate tree and leave the source where it was.
    for (const QString& target : {other.filePath(QStringLiteral("copy")), local.filePath(QStringLiteral("copy"))}) {
        ASSERT_TRUE(FileTransfer::copy(local.filePath(QStringLiteral("tree")), target, &error))
            << qPrintable(error.toString());
        EXPECT_EQ(filetest::snapshot(filetest::native(target)), before);
    }
    EXPECT_EQ(filetest::snapshot(source), before);

    Error intoItself;
    // The target lies two levels down, in a folder that exists, so the check has to look at the
    // whole path and not just at the direct parent.
    EXPECT_FALSE(FileTransfer::copy(local.filePath(QStringLiteral("tree")),
                                    local.filePath(QStringLiteral("tree/empty/copy")), &intoItself));
    EXPECT_TRUE(intoItself.description.contains(QStringLiteral("into itself"))) << qPrintable(intoItself.toString());
    EXPECT_EQ(filetest::snapshot(source), before);
}

TEST_F(FileTransferTest, MoveWithinAFileSystemIsARename)
{
    const QByteArray source = local.nativePath("tree");
    makeTree(source);
    // A rename keeps the inode number, while a copy made next to a still existing source must get
    // another one.
    const ino_t inode = filetest::lstatOf(source).st_ino;
    Error error;
    ASSERT_TRUE(FileTransfer::move(local.filePath(QStringLiteral("tree")), local.filePath(QStringLiteral("renamed")),
                                   &error));
    EXPECT_EQ(filetest::lstatOf(local.nativePath("renamed")).st_ino, inode);
}

// Names in ASCII and beyond it, within one file system and across two: the
// item arrives under the target's name, and a refusal names both paths.
TEST_F(FileTransferTest, MovesAndRefusalsSpellEveryNameAsGiven)
{
    struct Case {
        const char* title;
        const char* source;
        const char* target;
    };
    const Case cases[] = {
        {"ASCII", "plain notes.txt", "moved notes.txt"},
        {"accented", "caf\u00e9.txt", "th\u00e9 \u2014 2.txt"},
        {"ASCII to accented", "plain.txt", "r\u00e9sum\u00e9.txt"},
        {"accented to ASCII", "na\u00efve.txt", "naive.txt"},
    };
    for (const Case& c : cases) {
        for (const bool across : {false, true}) {
            SCOPED_TRACE(std::string(c.title) + (across ? " across file systems" : " within one"));
            const QString source = local.filePath(QString::fromUtf8(c.source));
            const QString target = (across ? other : local).filePath(QString::fromUtf8(c.target));
            filetest::writeFile(source, "moved");
            Error error;
            ASSERT_TRUE(FileTransfer::move(source, target, &error)) << qPrintable(error.toString());
            EXPECT_FALSE(QFileInfo::exists(source));
            EXPECT_EQ(filetest::readFile(filetest::native(target)), QByteArray("moved"));

            // Puts a new item under the old source name while the target is still there from the
            // first move, so this second move has to be refused.
            filetest::writeFile(source, "stays");
            Error taken;
            EXPECT_FALSE(FileTransfer::move(source, target, &taken));
            EXPECT_EQ(taken.code, EEXIST);
            EXPECT_TRUE(taken.description.contains(source) && taken.description.contains(target))
                << qPrintable(taken.description);
            EXPECT_EQ(filetest::readFile(filetest::native(source)), QByteArray("stays"));
            // Both passes of a case use the same source path, so it is cleared before the next
            // one.
            QFile::remove(source);
            QFile::remove(target);
        }
    }
}

// Calls the copier and the remover directly, because the changes have to happen between the two
// steps, which a single move would not allow.
TEST_F(FileTransferTest, RemovalAfterACopyLeavesNewAndChangedItemsInPlace)
{
    const QByteArray source = local.nativePath("tree");
    makeTree(source);
    platform::TreeCopier::Manifest manifest;
    Error error;
    ASSERT_TRUE(platform::TreeCopier::copy(source, other.nativePath("tree"), &manifest, &error))
        << qPrintable(error.toString());
    // sub came out of makeTree with mode 0555; without write permission new.txt could not be
    // added.
    ASSERT_EQ(::chmod((source + "/sub").constData(), 0755), 0);
    filetest::writeFile(source + "/sub/new.txt", "arrived after the copy");
    filetest::writeFile(source + "/a.txt", "changed after the copy");

    platform::TreeRemover::Options options;
    // The options hold a pointer, so the manifest has to stay alive until remove() returns.
    options.onlyUnchanged = &manifest;
    EXPECT_FALSE(platform::TreeRemover::remove(source, options, &error));
    EXPECT_TRUE(error.description.contains(QStringLiteral("left in place"))) << qPrintable(error.toString());
    // The unchanged items .hidden, empty, link and z-last.txt are gone although remove() answered
    // false. sub stays because it still holds new.txt, while its copied files were removed.
    EXPECT_EQ(filetest::entries(source), (QList<QByteArray>{"a.txt", "sub"}));
    EXPECT_EQ(filetest::entries(source + "/sub"), QList<QByteArray>{"new.txt"});
}

} // namespace
