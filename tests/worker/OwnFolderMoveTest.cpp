// A rule that moves items into the very folder it watches can never
// succeed: a whole worker run on real files fails such an item once per step
// of the error sequence, not once per pass (the passes of a run come seconds
// apart), leaves the item where it was and asks for the next step.

#include "tests/worker/WorkerFixture.h"

#include "tests/pemmet/LogCapture.h"

#include "model/actions/Action.h"
#include "model/actions/Registration.h"

using platform::Array;
using platform::Dictionary;
using platform::Value;

namespace {

class OwnFolderMoveTest : public InboxWorkerFixture {
protected:
    void SetUp() override
    {
        InboxWorkerFixture::SetUp();
        ferloRegisterActionClasses();
    }

    ComVantorel_FerloRulePtr moveIntoWatchedFolder()
    {
        auto move = ComVantorel_FerloAction::actionClassWithName(QStringLiteral("move"))->make();
        move->setParameter(Value(platform::ObjectPtr(ComVantorel_FerloFolder::folderWithPath(watched))));
        auto rule = ComVantorel_FerloRule::initWithName(QStringLiteral("Into itself"));
        rule->setCriteria(Array{Value(ruletest::leaf("displayName", ruletest::equalTo(), Value(QStringLiteral("a.txt"))))});
        rule->setActions(Array{Value(move)});
        return rule;
    }
};

} // namespace

TEST_F(OwnFolderMoveTest, AMoveIntoTheWatchedFolderFailsOncePerRetryStepNotOncePerPass)
{
    const QString item = makeFile(watched + QStringLiteral("/a.txt"));
    saveRules({moveIntoWatchedFolder()});
    const PemmetLogCapture log;
    ASSERT_TRUE(runWorker());

    const qsizetype failures = log.text().count(QStringLiteral("Source and destination are the same"));
    // Within the run's minute the error sequence allows the first attempt
    // and its retries 5 s and 35 s after it; the passes between them do not
    // try again.
    EXPECT_GE(failures, 1);
    EXPECT_LE(failures, 3) << log.text().toStdString();
    EXPECT_GE(worker->passCounts().value(0), 4) << "the passes went on meanwhile";
    EXPECT_TRUE(QFileInfo::exists(item));

    const Dictionary record = storedRecord(QStringLiteral("a.txt"));
    EXPECT_TRUE(record.value(Keys::actionsFailed).toBool());
    const double last = record.value(Keys::lastExecutionErrorTime).toDate().timeIntervalSinceReferenceDate();
    ASSERT_TRUE(scheduler->metrics);
    const double requested =
        scheduler->metrics->value(QStringLiteral("requestedSchedulingTime")).toDate().timeIntervalSinceReferenceDate();
    EXPECT_EQ(requested, last + 300) << "the next step of the sequence, for a run of its own";
}
