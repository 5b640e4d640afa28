// Move actions across two file systems, killed with SIGKILL at chosen steps of
// the copy and of the operation journal, each followed by a whole run, as the
// worker's next run would make it. Nothing may be lost, nothing may be found
// twice, and no partial copy may carry an item's name.

#include "tests/model/actions/ActionFixture.h"

#include "model/actions/MoveAction.h"
#include "platform/files/CopyFaultHook.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/OperationStepHook.h"
#include "platform/files/TreeCopier.h"

#include <QRandomGenerator>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace actiontest;

namespace {

constexpr int itemCount = 6;
constexpr int killedRuns = 12;

QByteArray contents(int item)
{
    QByteArray data(256 * 1024 + item * 4099, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char((i * 131 + item * 7) >> 3);
    return data;
}

QString itemName(int item)
{
    return item == 0 ? QStringLiteral("album") : QStringLiteral("scan %1.bin").arg(item);
}

QStringList itemsOf(const QString& folder)
{
    QStringList items;
    for (const QString& name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        if (!platform::TreeCopier::isPartialCopyName(QFile::encodeName(name)))
            items << name;
    return items;
}

class InterruptedMoveActionTest : public ActionFixture {
protected:
    void SetUp() override
    {
        ActionFixture::SetUp();
        mount_ = mountOwnVolume(QStringLiteral("other"));
        if (!mount_->isMounted())
            GTEST_SKIP() << "No second file system: " << mount_->why().toStdString();
        a_ = path(QStringLiteral("a"));
        b_ = path(QStringLiteral("other/b"));
        QDir().mkpath(a_);
        QDir().mkpath(b_);
        for (int item = 1; item < itemCount; ++item)
            write(QStringLiteral("a/") + itemName(item), contents(item));
        for (int part = 0; part < 3; ++part)
            write(QStringLiteral("a/album/page %1.bin").arg(part), contents(100 + part));
    }
    void TearDown() override
    {
        mount_.reset();
        ActionFixture::TearDown();
    }

    // One run in a child process: settle what killed runs left, then move
    // every item from the fuller folder to the other with the move action;
    // with `killAtStep` the child kills itself at that step. Answers whether it was killed.
    bool run(int killAtStep)
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ComVantorel_FerloAction::setEventLogger(nullptr); // no bus in a forked child
            int steps = killAtStep;
            const auto count = [&steps] {
                if (steps > 0 && --steps == 0)
                    ::raise(SIGKILL);
            };
            const platform::CopyFaultHook blocks([&](const QByteArray&, qint64) {
                count();
                return 0;
            });
            const platform::OperationStepHook operationSteps([&](const char*) { count(); });
            platform::FileOperationJournal().recoverAbandonedOperations();
            const bool forward = !itemsOf(a_).isEmpty();
            const QString from = forward ? a_ : b_;
            auto move = std::make_shared<ComVantorel_FerloMoveAction>();
            move->setParameter(platform::Value(ComVantorel_FerloFolder::folderWithPath(forward ? b_ : a_)));
            bool all = true;
            for (const QString& name : itemsOf(from))
                all = move->executeWithObject(fileData(from + QLatin1Char('/') + name, from), nullptr) && all;
            ::_exit(all ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "a run that was not killed moved everything";
        }
        return WIFSIGNALED(status);
    }

    // Every item once, complete, on one side; nothing else anywhere.
    void expectEveryItemOnce()
    {
        const QStringList inA = itemsOf(a_);
        const QStringList inB = itemsOf(b_);
        EXPECT_TRUE(inA.isEmpty() || inB.isEmpty()) << "a whole run moves everything";
        const QString side = inA.isEmpty() ? b_ : a_;
        QStringList expected;
        for (int item = 0; item < itemCount; ++item)
            expected << itemName(item);
        expected.sort();
        QStringList found = inA + inB;
        found.sort();
        EXPECT_EQ(found, expected);
        for (int item = 1; item < itemCount; ++item)
            EXPECT_EQ(read(side + QLatin1Char('/') + itemName(item)), contents(item)) << item;
        for (int part = 0; part < 3; ++part)
            EXPECT_EQ(read(side + QStringLiteral("/album/page %1.bin").arg(part)), contents(100 + part));
        EXPECT_EQ(QDir(side + QStringLiteral("/album")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 3);
        EXPECT_EQ(QDir(a_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size()
                      + QDir(b_).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                  itemCount)
            << "no partial copy is left";
        EXPECT_TRUE(QDir(platform::FileOperationJournal::defaultFolder())
                        .entryList({QStringLiteral("*.intent")}, QDir::Files)
                        .isEmpty());
    }

    std::unique_ptr<ferlotest::ScopedMount> mount_;
    QString a_;
    QString b_;
};

} // namespace

TEST_F(InterruptedMoveActionTest, KilledMoveActionsNeverLoseOrDuplicateAnItem)
{
    QRandomGenerator random(20261212);
    int killed = 0;
    for (int round = 0; round < killedRuns; ++round) {
        SCOPED_TRACE(round);
        killed += run(1 + int(random.bounded(40))) ? 1 : 0;
        // No partial copy may stand under an item's final name meanwhile.
        for (int item = 1; item < itemCount; ++item) {
            for (const QString& side : {a_, b_}) {
                const QString file = side + QLatin1Char('/') + itemName(item);
                if (QFileInfo::exists(file)) {
                    EXPECT_EQ(read(file), contents(item)) << file.toStdString();
                }
            }
        }
        EXPECT_FALSE(run(0));
        expectEveryItemOnce();
    }
    EXPECT_GT(killed, killedRuns / 2);
}
