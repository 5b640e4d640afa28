// Whole worker runs in this process while the watched folder, or a folder the
// walk went into, is moved away or swapped for a link to another folder: the
// worker acts on nothing outside the watched folder, and the run stops with a
// line naming the folder that changed. The next run does not follow the link
// either.

#include "tests/pemmet/LogCapture.h"
#include "tests/worker/WorkerFixture.h"

#include <QDirIterator>

#include <unistd.h>

using platform::Dictionary;
using platform::Value;

namespace {

enum class Change { swappedForLink, renamedAway };
// When the change happens: during the pause before the first pass (the
// directory to walk is known, the walk not begun), when the worker asks for
// changed paths right before the first pass (the folder checked, the walk
// about to open it), or just before the walk acts on the item at `atCheck`
// (1 for the first item; the walk asks whether it may go on before each
// item, see ScriptedScheduler::onRunningCheck).
enum class Moment { settlePause, eventRequest, beforeItem };

struct ReplacedFolderCase {
    const char* label;
    QString changed; // below the watched folder; "" for the watched folder itself
    Change change;
    Moment moment;
    int atCheck;
};

void PrintTo(const ReplacedFolderCase& c, std::ostream* out) { *out << c.label; }

class ReplacedFolderTest : public WorkerFixture, public ::testing::WithParamInterface<ReplacedFolderCase> {
protected:
    void SetUp() override
    {
        WorkerFixture::SetUp();
        watched = work + QStringLiteral("/Inbox");
        elsewhere = work + QStringLiteral("/Elsewhere");
        destination = work + QStringLiteral("/Filed");
        watch(watched);
        ASSERT_TRUE(QDir().mkpath(watched + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        ASSERT_TRUE(QDir().mkpath(destination));
        for (const char* name : {"a.txt", "b.txt"})
            makeFile(watched + QLatin1Char('/') + QLatin1String(name), "watched");
        for (const char* name : {"c.txt", "d.txt"})
            makeFile(watched + QStringLiteral("/sub/") + QLatin1String(name), "watched");
        // The folder behind the link holds items of the same names as the one it stands in for.
        for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
            makeFile(elsewhere + QLatin1Char('/') + QLatin1String(name), "elsewhere");

        auto filing = ComVantorel_FerloRule::initWithName(QStringLiteral("File"));
        filing->setCriteria(platform::Array{
            Value(ruletest::leaf("extension", ruletest::equalTo(), Value(QStringLiteral("txt"))))});
        filing->setActions(platform::Array{Value(CountingAction::make(
            QStringLiteral("File"), actionLog, Dictionary{{QStringLiteral("moveTo"), destination}}))});
        const Dictionary recurse{{QStringLiteral("recurse"), true}};
        saveRules({countingRule(QStringLiteral("sub"), QStringLiteral("Enter"), recurse), filing});
    }

    void change(const ReplacedFolderCase& c)
    {
        const QString target = c.changed.isEmpty() ? watched : watched + QLatin1Char('/') + c.changed;
        const QByteArray native = QFile::encodeName(target);
        ASSERT_EQ(::rename(native.constData(), (native + ".old").constData()), 0);
        if (c.change == Change::swappedForLink) {
            ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), native.constData()), 0);
        }
    }

    // The names and contents of the files below `folder`.
    static QStringList filesBelow(const QString& folder)
    {
        QStringList found;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            const QString contents = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
            found << it.fileName() + QLatin1Char('=') + contents;
        }
        found.sort();
        return found;
    }

    QString watched;
    QString elsewhere;
    QString destination;
};

TEST_P(ReplacedFolderTest, NothingOutsideTheWatchedFolderIsActedOnAndTheRunStops)
{
    const ReplacedFolderCase& c = GetParam();
    const QStringList elsewhereBefore = filesBelow(elsewhere);
    bool changed = false;
    const auto changeOnce = [&] {
        if (!changed) {
            changed = true;
            change(c);
        }
    };
    int checks = 0;
    if (c.moment == Moment::settlePause) {
        duringPauses = changeOnce;
    } else if (c.moment == Moment::eventRequest) {
        scheduler->onEventRequest = changeOnce;
    } else {
        scheduler->onRunningCheck = [&] {
            if (++checks == c.atCheck)
                changeOnce();
            // So that the walk asks again before the next item.
            clock.advance(ComVantorel_FerloWorkerRun::runningCheckInterval + 1);
        };
    }

    {
        PemmetLogCapture log;
        ASSERT_TRUE(runWorker(c.moment != Moment::beforeItem));
        ASSERT_TRUE(changed);
        const QString changedPath = c.changed.isEmpty() ? watched : watched + QLatin1Char('/') + c.changed;
        EXPECT_TRUE(log.text().contains(QStringLiteral("Stopping the run: %1 is no longer").arg(changedPath)))
            << log.text().toStdString();
        EXPECT_TRUE(worker->aborted());
    }
    EXPECT_EQ(filesBelow(elsewhere), elsewhereBefore);
    for (const QString& filed : filesBelow(destination))
        EXPECT_TRUE(filed.endsWith(QStringLiteral("=watched"))) << filed.toStdString();

    // The next run is not led through the link either.
    duringPauses = nullptr;
    scheduler->onRunningCheck = nullptr;
    scheduler->onEventRequest = nullptr;
    ASSERT_TRUE(runWorker(true));
    EXPECT_EQ(filesBelow(elsewhere), elsewhereBefore);
    for (const QString& filed : filesBelow(destination))
        EXPECT_TRUE(filed.endsWith(QStringLiteral("=watched"))) << filed.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ReplacedFolderTest,
    ::testing::Values(
        ReplacedFolderCase{"RootLinkedDuringThePause", QString(), Change::swappedForLink, Moment::settlePause, 0},
        ReplacedFolderCase{"RootRenamedDuringThePause", QString(), Change::renamedAway, Moment::settlePause, 0},
        ReplacedFolderCase{"RootLinkedAsTheWalkOpensIt", QString(), Change::swappedForLink, Moment::eventRequest, 0},
        ReplacedFolderCase{"RootLinkedOnceTheWalkBegan", QString(), Change::swappedForLink, Moment::beforeItem, 1},
        ReplacedFolderCase{"RootLinkedAfterTheFirstItem", QString(), Change::swappedForLink, Moment::beforeItem, 2},
        ReplacedFolderCase{"RootRenamedOnceTheWalkBegan", QString(), Change::renamedAway, Moment::beforeItem, 1},
        // Checks: a.txt, b.txt, sub, then sub/c.txt once the walk went into sub.
        ReplacedFolderCase{"SubfolderLinkedAfterTheWalkEnteredIt", QStringLiteral("sub"), Change::swappedForLink,
                           Moment::beforeItem, 4},
        ReplacedFolderCase{"SubfolderRenamedAfterTheWalkEnteredIt", QStringLiteral("sub"), Change::renamedAway,
                           Moment::beforeItem, 4}),
    [](const ::testing::TestParamInfo<ReplacedFolderCase>& info) { return std::string(info.param.label); });

} // namespace
