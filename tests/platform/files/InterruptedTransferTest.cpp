#include "platform/files/FileOperationJournal.h"
#include "platform/files/Trash.h"
#include "platform/files/TrashInfo.h"
#include "platform/files/TreeCopier.h"

#include "TrashFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TrashList.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

using platform::FileOperationJournal;
using platform::TrashInfo;
using platform::TreeCopier;

namespace {

constexpr int killedRuns = 25;

QString helperPath()
{
    return ferlotest::binaryDir() + QStringLiteral("/tests/platform/files/transfer_helper/ferlo_transfer_helper");
}

QByteArray pattern(qsizetype size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        data[i] = char((i * 131 + seed * 7) >> 3);
    return data;
}

// What a killed run may leave: partial copies, anywhere below `root`.
QList<QByteArray> partialCopies(const QByteArray& root)
{
    QList<QByteArray> found;
    for (const QByteArray& name : filetest::entries(root)) {
        const QByteArray path = root + '/' + name;
        if (TreeCopier::isPartialCopyName(name))
            found.append(path);
        struct stat info;
        if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode))
            found += partialCopies(path);
    }
    return found;
}

// Two file systems: /tmp on disk and /dev/shm (tmpfs). A helper process
// moves, trashes or trashes copies of items between them and is killed (SIGKILL, by itself) at
// a step of the run picked at random: in the middle of copying a block,
// right after the intent was recorded, after the copy got its name, while the
// source is removed, after a Trash name was reserved, or while a previous
// run's leftovers are being settled. After each kill one more full run
// follows, which must settle everything and end with every item exactly once.
class InterruptedTransferTest : public TrashFixture {
protected:
    void SetUp() override
    {
        TrashFixture::SetUp();
        ASSERT_TRUE(other.isValid());
        if (filetest::lstatOf(base).st_dev == filetest::lstatOf(other.path()).st_dev)
            GTEST_SKIP() << "/tmp and /dev/shm are one file system here";
        ASSERT_TRUE(ferlotest::addOwnFolder(mountInfo, other.path()));
        if (!QFile::exists(helperPath()))
            GTEST_SKIP() << "the helper program is not built";
        stateHome = base + QStringLiteral("/state");
    }

    // Runs the helper; answers whether it was killed, and fails the test when
    // a run that was not killed reports a failure.
    bool run(const QStringList& arguments, qint64 killAtStep)
    {
        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), stateHome);
        helper.setProcessEnvironment(environment);
        helper.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList all = arguments;
        if (killAtStep > 0)
            all << QString::number(killAtStep);
        helper.start(helperPath(), all);
        EXPECT_TRUE(helper.waitForStarted(30000));
        EXPECT_TRUE(helper.waitForFinished(120000));
        const bool killed = helper.exitStatus() == QProcess::CrashExit;
        if (!killed) {
            EXPECT_EQ(helper.exitCode(), 0) << qPrintable(all.join(QLatin1Char(' ')));
        }
        return killed;
    }

    // How many items trash-list (trash-cli) lists from the home Trash on
    // /dev/shm with an original path below `prefix`; none, the test
    // skipped, without trash-cli.
    std::optional<int> listedByTrashCli(const QString& prefix) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), other.path() + QStringLiteral("/data"));
        const std::optional<QStringList> lines = ferlotest::trashList(environment);
        if (!lines)
            return std::nullopt;
        return int(lines->filter(prefix).size());
    }

    // What a whole run leaves in the Trash at `home` after a killed one: no
    // partial copy, an info file for every item and none without, no record.
    void expectSettled(const QString& home) const
    {
        EXPECT_EQ(partialCopies(QFile::encodeName(home)), QList<QByteArray>());
        EXPECT_EQ(filetest::entries(QFile::encodeName(home + QStringLiteral("/info"))).size(),
                  filetest::entries(QFile::encodeName(home + QStringLiteral("/files"))).size())
            << "an info file for every item, and none without";
        EXPECT_EQ(journalLeftovers(), QList<QByteArray>());
    }

    QList<QByteArray> journalLeftovers() const
    {
        return filetest::entries(FileOperationJournal(stateHome + QStringLiteral("/Ferlo/operations")).folder().toLocal8Bit());
    }

    filetest::TemporaryFolder other{QStringLiteral("/dev/shm/ferlo-interrupted-XXXXXX")};
    QString stateHome;
    QRandomGenerator random{20240510};
};

} // namespace

TEST_F(InterruptedTransferTest, KilledMovesEndWithEveryItemExactlyOnce)
{
    const QByteArray a = QFile::encodeName(work);
    const QByteArray b = other.nativePath();
    QMap<QByteArray, QMap<QByteArray, QByteArray>> items;
    filetest::writeFile(a + "/empty", QByteArray());
    filetest::writeFile(a + "/small.txt", "small");
    filetest::writeFile(a + "/blocks.bin", pattern(2 * 1024 * 1024 + 5, 1));
    filetest::writeFile(a + "/caf\xc3\xa9.txt", pattern(4000, 2));
    ASSERT_EQ(::mkdir((a + "/tree").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((a + "/tree/sub").constData(), 0755), 0);
    filetest::writeFile(a + "/tree/sub/big.bin", pattern(1024 * 1024 + 3, 3));
    filetest::writeFile(a + "/tree/note.txt", "note");
    ASSERT_EQ(::symlink("note.txt", (a + "/tree/link").constData()), 0);
    for (const QByteArray& name : filetest::entries(a))
        items.insert(name, filetest::snapshot(a + '/' + name));

    int killed = 0;
    for (int round = 0; round < killedRuns; ++round) {
        SCOPED_TRACE(round);
        const qint64 step = random.bounded(1, 30);
        const QStringList arguments{QStringLiteral("move"), QFile::decodeName(a), QFile::decodeName(b)};
        killed += run(arguments, step) ? 1 : 0;
        run(arguments, 0);

        const bool inA = !filetest::entries(a).isEmpty();
        const QByteArray full = inA ? a : b;
        ASSERT_EQ(partialCopies(a) + partialCopies(b), QList<QByteArray>());
        ASSERT_EQ(filetest::entries(inA ? b : a), QList<QByteArray>()) << "every item is in one place";
        ASSERT_EQ(filetest::entries(full), items.keys());
        for (auto item = items.cbegin(); item != items.cend(); ++item)
            ASSERT_EQ(filetest::snapshot(full + '/' + item.key()), item.value()) << item.key().constData();
        EXPECT_EQ(journalLeftovers(), QList<QByteArray>());
    }
    EXPECT_GT(killed, killedRuns / 2);
}

TEST_F(InterruptedTransferTest, KilledTrashingsAcrossVolumesLeaveNoInfoWithoutItsItem)
{
    // Items on a volume whose own Trash is blocked travel to a home Trash on /dev/shm.
    const QString volume = addVolume(QStringLiteral("volume"));
    ASSERT_TRUE(writeFile(volume + QStringLiteral("/.Trash-") + uid(), "in the way"));
    const QString home = other.path() + QStringLiteral("/data/Trash");
    const QStringList arguments{QStringLiteral("trash"), volume + QStringLiteral("/items"), home, mountInfo};

    QSet<QString> trashed;
    int killed = 0;
    for (int round = 0; round < killedRuns; ++round) {
        SCOPED_TRACE(round);
        const QString file = volume + QStringLiteral("/items/file %1.bin").arg(round);
        const QString folder = volume + QStringLiteral("/items/folder %1").arg(round);
        ASSERT_TRUE(writeFile(file, pattern(1024 * 1024 + round, round)));
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/inside.txt"), "inside"));
        trashed << file << folder;
        killed += run(arguments, random.bounded(1, 16)) ? 1 : 0;
        run(arguments, 0);

        ASSERT_EQ(filetest::entries(QFile::encodeName(volume + QStringLiteral("/items"))), QList<QByteArray>());
        expectSettled(home);
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(killed, killedRuns / 2);

    // Every item once in files/, each with its info file, and no info file alone.
    const QList<QByteArray> files = filetest::entries(QFile::encodeName(home + QStringLiteral("/files")));
    QList<QByteArray> expectedInfos;
    for (const QByteArray& name : files)
        expectedInfos.append(name + TrashInfo::fileExtension);
    std::sort(expectedInfos.begin(), expectedInfos.end());
    EXPECT_EQ(filetest::entries(QFile::encodeName(home + QStringLiteral("/info"))), expectedInfos);
    QSet<QString> originals;
    for (const QByteArray& name : files) {
        platform::Error error;
        originals << platform::Trash(home, mountInfo).originalPath(home + QStringLiteral("/files/") + QFile::decodeName(name), &error);
    }
    EXPECT_EQ(originals, trashed);
    EXPECT_EQ(files.size(), trashed.size());

    // An outside Trash client lists exactly the items there are.
    const std::optional<int> listed = listedByTrashCli(volume + QStringLiteral("/items/"));
    if (!listed)
        return;
    EXPECT_EQ(*listed, trashed.size());
}

TEST_F(InterruptedTransferTest, KilledCopiesIntoTheTrashLeaveNothingOrACompleteCopyWithItsInfo)
{
    // Copies from a volume whose own Trash is blocked travel to a home Trash on /dev/shm.
    const QString volume = addVolume(QStringLiteral("volume"));
    ASSERT_TRUE(writeFile(volume + QStringLiteral("/.Trash-") + uid(), "in the way"));
    const QString home = other.path() + QStringLiteral("/data/Trash");
    const platform::Trash trash(home, mountInfo);

    QMap<QString, QMap<QByteArray, QByteArray>> originals;
    int killed = 0;
    for (int round = 0; round < killedRuns; ++round) {
        SCOPED_TRACE(round);
        const QString folder = volume + QStringLiteral("/items/round %1").arg(round);
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/file.bin"), pattern(1024 * 1024 + round, round)));
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/folder/inside.bin"), pattern(300000, round + 50)));
        ASSERT_TRUE(writeFile(folder + QStringLiteral("/folder/sub/note.txt"), "note"));
        for (const QString& name : {QStringLiteral("file.bin"), QStringLiteral("folder")})
            originals.insert(folder + QLatin1Char('/') + name,
                             filetest::snapshot(QFile::encodeName(folder + QLatin1Char('/') + name)));
        const QStringList arguments{QStringLiteral("trash-copy"), folder, home, mountInfo};
        killed += run(arguments, random.bounded(1, 16)) ? 1 : 0;
        run(arguments, 0);

        expectSettled(home);
        ASSERT_FALSE(HasFailure());
    }
    EXPECT_GT(killed, killedRuns / 2);

    // Each copy is whole and restores to its item's place; every item was
    // copied, once or (a copy finished just before the kill) twice; the
    // items themselves are untouched.
    const QList<QByteArray> files = filetest::entries(QFile::encodeName(home + QStringLiteral("/files")));
    QMap<QString, int> copies;
    for (const QByteArray& name : files) {
        platform::Error error;
        const QString copy = home + QStringLiteral("/files/") + QFile::decodeName(name);
        const QString original = trash.originalPath(copy, &error);
        ASSERT_TRUE(originals.contains(original)) << qPrintable(copy) << qPrintable(error.toString());
        EXPECT_EQ(filetest::snapshot(QFile::encodeName(copy)), originals.value(original)) << qPrintable(copy);
        ++copies[original];
    }
    for (auto item = originals.cbegin(); item != originals.cend(); ++item) {
        EXPECT_EQ(filetest::snapshot(QFile::encodeName(item.key())), item.value()) << qPrintable(item.key());
        EXPECT_GE(copies.value(item.key()), 1) << qPrintable(item.key());
        EXPECT_LE(copies.value(item.key()), 2) << qPrintable(item.key());
    }

    const std::optional<int> listed = listedByTrashCli(volume + QStringLiteral("/items/"));
    if (!listed)
        return;
    EXPECT_EQ(*listed, files.size());
}
