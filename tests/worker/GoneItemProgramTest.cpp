// The real program, where the file a rule was handed is gone between two of
// the rule's actions (the user deletes it while a slow script of the rule
// runs): the rule stops there and the log says so, instead of running the
// next actions on a name nothing stands at (an append would make a new file
// there, and the move after it would file that).

#include "tests/worker/OwnOutputFixture.h"

#include "model/files/Common.h"

#include <QElapsedTimer>
#include <QThread>

using platform::Value;

namespace {

using namespace ferlotest;

class GoneItemProgramTest : public OwnOutputFixture {};

TEST_F(GoneItemProgramTest, AFileDeletedWhileItsRulesScriptRunsStopsTheRule)
{
    const QString done = work + QStringLiteral("/Done");
    const QString begun = base + QStringLiteral("/begun");
    ASSERT_TRUE(QDir().mkpath(done));
    const QString file = watched + QStringLiteral("/a.txt");
    makeFile(file, "a\n");
    saveRules({extensionRule(QStringLiteral("txt"),
                             {script(QStringLiteral(": > '%1'\nsleep 2\n").arg(begun)),
                              script(QStringLiteral("echo b >> \"$1\"\n")), moveTo(done)})});
    startScheduler();
    QProcess worker;
    worker.setProcessEnvironment(childEnvironment());
    worker.setProcessChannelMode(QProcess::ForwardedChannels);
    worker.start(realWorker, {folder->identifier()});
    QElapsedTimer waited;
    waited.start();
    while (!QFileInfo::exists(begun) && waited.elapsed() < 60000)
        QThread::msleep(10);
    ASSERT_TRUE(QFileInfo::exists(begun)) << "the slow script never began";
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(worker.waitForFinished(60000));
    runUnforced(realWorker, 2);

    EXPECT_EQ(ran(), QStringList{QStringLiteral("a.txt")}) << "the script after the slow one never ran";
    EXPECT_EQ(namesBelow(watched), QStringList());
    EXPECT_EQ(namesBelow(done), QStringList());
    QFile log(ComVantorel_FerloCommon::ferloLogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll())
                    .contains(QStringLiteral("a.txt: the file is gone after action 1 of rule txt (deleted, or moved "
                                             "where it is not followed): the actions after action 1 are not run.")));
}

} // namespace
