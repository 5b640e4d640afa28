/*
 * Starts one worker run for one folder and turns its outcome into an exit status. The command line
 * is checked first, then the value classes, the log and the crash handlers are set up before the
 * run object is made. From there the order matters: the folder lock is taken before half-done file
 * operations are settled and before the set-up reads the folder, and it is given back only after
 * the run. Environment variables can replace time, timeouts and script bounds; unset, they leave
 * the defaults in force.
 */
#include "worker/WorkerMain.h"

#include "worker/DBusSchedulerConnection.h"
#include "worker/VirtualTime.h"
#include "worker/WorkerMemory.h"
#include "worker/WorkerRun.h"

#include "model/actions/Registration.h"
#include "model/engine/AppSweepEntry.h"
#include "model/engine/Helper.h"
#include "model/files/Common.h"
#include "model/files/Registration.h"
#include "model/rules/RuleSet.h"
#include "pemmet/CrashHandlers.h"
#include "pemmet/Logging.h"
#include "pemmet/Registration.h"
#include "platform/files/FileOperationJournal.h"
#include "platform/files/NativePath.h"

#include <QCoreApplication>

#include <cstring>
#include <memory>
#include <optional>
#include <thread>

namespace {

// Requires a single path component. "." and ".." are refused by name as well, since both are
// directory references and not names of their own.
bool isUsableIdentifier(const QString& identifier)
{
    return !identifier.isEmpty() && platform::NativePath::isSingleComponent(identifier.toUtf8())
           && identifier != QLatin1String(".") && identifier != QLatin1String("..");
}

int callTimeout()
{
    bool ok = false;
    // ok turns false when the variable is unset or no integer, and zero or a negative number is
    // refused too, so the normal timeout stands in all these cases.
    const int fromTest = qEnvironmentVariableIntValue("FERLOWORKER_TEST_CALL_TIMEOUT_MS", &ok);
    return ok && fromTest > 0 ? fromTest : ComVantorel_FerloHelper::Scheduler::callTimeoutMs;
}

// Settles the moves, copies and trashings that a killed worker (or another
// program of the family) left half done, before this run looks at any file.
void recoverInterruptedFileOperations()
{
    platform::Error error;
    // The count and the error are independent: some operations may be settled while others fail,
    // and then both lines are logged. Neither outcome stops the run.
    const int settled = platform::FileOperationJournal().recoverAbandonedOperations(&error);
    if (settled > 0)
        PemmetLog(QStringLiteral("Settled %1 file operations left unfinished by an earlier run.").arg(settled));
    if (!error.description.isEmpty())
        PemmetLog(QStringLiteral("Could not settle every unfinished file operation: %1").arg(error.toString()));
}

} // namespace

int ComVantorel_FerloWorkerMain::run(int argc, char** argv)
{
    ComVantorel_FerloWorkerMemory::tuneAllocator();
    QCoreApplication application(argc, argv);
    if (argc < 2 || !isUsableIdentifier(QString::fromUtf8(argv[1]))) {
        PemmetLog(QStringLiteral("Invalid parameters."));
        return 1;
    }
    const QString identifier = QString::fromUtf8(argv[1]);
    // Connecting to the session bus takes a few round trips to the bus
    // daemon: they run while the start-up below registers classes, opens the
    // log, takes the lock and reads the settings, and the first use of the
    // bus finds the connection made (or waits for it).
    const std::jthread busConnecting([] { (void)ComVantorel_FerloCommon::busConnection(); });
    pemmetRegisterClasses();
    ferloRegisterFileModelClasses();
    ComVantorel_FerloRuleSet::registerClasses();
    ferloRegisterActionClasses();
    // App-sweep entries travel in the uninstall log's archives.
    ComVantorel_FerloAppSweepEntry::registerClass();

    ComVantorel_FerloCommon::initializeLogging();
    PemmetLog(QStringLiteral("Running worker (v%1) for folder with identifier: %2.")
                  .arg(ComVantorel_FerloCommon::ferloVersion(), identifier));
    // Only the exact word "force" counts; another second argument is ignored and the run is an
    // ordinary one.
    const bool forced = argc >= 3 && std::strcmp(argv[2], "force") == 0;
    ComVantorel_PemmetCrashHandlers::installCrashHandlers();

    // One ComVantorel_FerloVirtualTime object serves as both clock and sleeper, so a pause moves
    // on the very time the run reads. virtualTime is declared before virtualClock and so is
    // destroyed after it.
    std::shared_ptr<ComVantorel_FerloSleeper> sleeper = std::make_shared<ComVantorel_FerloSystemSleeper>();
    std::shared_ptr<ComVantorel_FerloVirtualTime> virtualTime;
    std::optional<platform::ScopedClock> virtualClock;
    if (qEnvironmentVariableIsSet("FERLOWORKER_TEST_VIRTUAL_TIME")) {
        virtualTime = std::make_shared<ComVantorel_FerloVirtualTime>();
        virtualClock.emplace(*virtualTime);
        sleeper = virtualTime;
    }
    ComVantorel_FerloWorkerRun workerRun(identifier, forced,
                                         std::make_shared<ComVantorel_FerloDBusSchedulerConnection>(callTimeout()),
                                         sleeper);
    bool boundSet = false;
    const int leftoverBound = qEnvironmentVariableIntValue("FERLOWORKER_TEST_LEFTOVER_SCRIPT_SECONDS", &boundSet);
    if (boundSet && leftoverBound > 0)
        workerRun.setLeftoverScriptBound(leftoverBound);
    bool stallSet = false;
    const int startStall = qEnvironmentVariableIntValue("FERLOWORKER_TEST_SCRIPT_START_STALL_MS", &stallSet);
    if (stallSet && startStall > 0)
        workerRun.setScriptStartStall(startStall);
    if (!forced)
        workerRun.lowerProcessPriority();
    // A worker that does not get the lock leaves before the recovery and the set-up. It closes the
    // log itself, as this return skips the closing lines at the end.
    if (!workerRun.acquireFolderLock()) {
        ComVantorel_FerloCommon::closeLog();
        return 1;
    }
    recoverInterruptedFileOperations();
    // Stays true when setUpWorker() fails: no pass ran whose records could be lost, so the status
    // is 0.
    bool recordsKept = true;
    if (workerRun.setUpWorker()) {
        workerRun.run();
        recordsKept = !workerRun.recordsNotKept();
    }
    workerRun.closeLockFile();
    ComVantorel_FerloCommon::closeLog();
    // busConnecting joins its thread when this scope ends, so the return waits for a connection
    // attempt still under way.
    return recordsKept ? 0 : ComVantorel_FerloWorkerRun::recordsNotKeptStatus;
}
