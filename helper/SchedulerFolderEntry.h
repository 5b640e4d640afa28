#pragma once

#include "helper/SchedulerBehavior.h"
#include "pemmet/PathSet.h"
#include "pemmet/Sequence.h"
#include "platform/core/Date.h"
#include "platform/core/Value.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class ComVantorel_FerloFolder;
class QProcess;

// What the scheduler knows of one scheduled folder: its one pending timer,
// its running worker and the changes recorded for the worker per monitored
// path (the last-event records). Plain data; FerloScheduler keeps it.
struct FerloSchedulerFolderEntry {
    // The folder's one timer: when it fires and which run it starts.
    struct Timer {
        platform::Date fireDate;
        FerloSchedulerBehavior behavior = FerloSchedulerBehavior::scan;
    };

    static constexpr quint64 unlimitedDepth = ~quint64(0);

    std::weak_ptr<ComVantorel_FerloFolder> folder;
    quint64 directoryDepth = unlimitedDepth; // as the worker last reported it
    QSet<QString> unavailablePaths;
    std::shared_ptr<ComVantorel_PemmetPathSet> triggerPaths;
    std::optional<Timer> timer;
    bool isHighPriority = false;
    bool isOneShot = false;
    QProcess* task = nullptr; // owned by the scheduler
    std::optional<platform::Date> taskLaunchTime;
    std::optional<platform::Date> lastEventCheckTime;
    // Monitored path -> {"path": path set, "date": date of the latest event}.
    QHash<QString, platform::Dictionary> lastEventByPath;
    // While the folder's runs fail: the retry delays still to come.
    std::optional<ComVantorel_PemmetSequence> errorRetrySequence;
    int errorRetrySteps = 0;

    // The worker asked for events after it was started.
    bool hasCheckedIn() const
    {
        return taskLaunchTime && lastEventCheckTime && *taskLaunchTime <= *lastEventCheckTime;
    }
};
