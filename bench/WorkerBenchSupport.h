#pragma once

#include "worker/WorkerMemory.h"
#include "worker/WorkerRun.h"

#include "model/actions/Registration.h"
#include "model/files/Registration.h"
#include "model/rules/RuleSet.h"
#include "pemmet/Registration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QString>

// What a benchmark of whole worker runs needs: a scheduler that always lets
// the run go on, pauses that take no time, and a home of its own.
class AlwaysRunningScheduler final : public ComVantorel_FerloSchedulerConnection {
public:
    std::optional<platform::Dictionary> lastFileEventForPath(const QString&, const QString&) override
    {
        return platform::Dictionary();
    }
    std::optional<bool> isRunning() override { return true; }
    bool updateSchedulingForFolder(const QString&, const platform::Dictionary&) override { return true; }
};

class NoPause final : public ComVantorel_FerloSleeper {
public:
    void sleepForSeconds(double) override {}
};

// Points HOME and the XDG folders into `home` (before anything reads them)
// and registers the classes a run decodes.
inline void useBenchHome(const QString& home)
{
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME"})
        qputenv(name, QFile::encodeName(home + QLatin1Char('/') + QLatin1String(name)));
    qputenv("HOME", QFile::encodeName(home));
    pemmetRegisterClasses();
    ferloRegisterFileModelClasses();
    ComVantorel_FerloRuleSet::registerClasses();
}

// A home of the program's own: XDG folders in a temporary folder, set before
// anything reads them, with every class a run decodes registered.
inline const QString& benchHome()
{
    static QTemporaryDir home;
    static bool ready = false;
    if (!ready) {
        ready = true;
        useBenchHome(home.path());
        ferloRegisterActionClasses();
    }
    static const QString path = home.path();
    return path;
}

// One whole, unforced worker run over `folder`, with no pauses, in an
// allocator tuned as the program tunes it.
inline void runWorker(const ComVantorel_FerloFolder::Ptr& folder)
{
    ComVantorel_FerloWorkerMemory::tuneAllocator();
    ComVantorel_FerloFolder::resetProcessState();
    ComVantorel_FerloWorkerRun run(folder->identifier(), false, std::make_shared<AlwaysRunningScheduler>(),
                                   std::make_shared<NoPause>());
    if (run.acquireFolderLock() && run.setUpWorker())
        run.run();
}
