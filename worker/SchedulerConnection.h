#pragma once

#include "platform/core/Value.h"

#include <QString>

#include <optional>

// The worker's side of the conversation with the helper's scheduler (see
// ComVantorel_FerloHelper for the calls and their values). Every
// call waits a bounded time; "no answer" covers a scheduler that is not
// running, a call that timed out and an answer that could not be read.
class ComVantorel_FerloSchedulerConnection {
public:
    virtual ~ComVantorel_FerloSchedulerConnection() = default;

    // The reply of lastFileEventForPath (keys "abort" and "path"), or none.
    virtual std::optional<platform::Dictionary> lastFileEventForPath(const QString& path,
                                                                     const QString& folderIdentifier) = 0;
    // Whether the scheduler runs; none when it did not answer.
    virtual std::optional<bool> isRunning() = 0;
    // Delivers the metrics; false when they did not arrive.
    virtual bool updateSchedulingForFolder(const QString& folderIdentifier, const platform::Dictionary& metrics) = 0;
};
