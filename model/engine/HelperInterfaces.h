#pragma once

#include <QString>

// The D-Bus interfaces of the helper's servers as the worker, the fake
// scheduler of the tests and the helper itself use them: one definition of
// the names, the method names with their signatures, and the introspection
// XML that a server exports. Bus names and object paths are those of
// ComVantorel_FerloCommon (schedulerServerName, helperObjectPath, ...).
//
// Values travel in platform::DBusCodec's wire forms (a{sv} dictionaries,
// (sd) dates). Path sets travel as their keyed-archive bytes (`ay`).
//
// Scheduler ("com.vantorel.FerloHelper" at helperObjectPath):
//   lastFileEventForPath(s path, s folderIdentifier) -> a{sv}
//       {} nothing changed; {"abort": true} stop (scheduler stopped or folder
//       paused); {"path": ay keyed archive of a ComVantorel_PemmetPathSet}
//       the changed paths with depths. Every call is the worker's check-in.
//   isRunning() -> b
//   updateSchedulingForFolder(s folderIdentifier, a{sv} metrics)
//       metrics: "directoryDepth" (x), "requestedSchedulingTime" ((sd) date),
//       "unavailablePaths" (as), "triggerPaths" (ay, a path-set archive).
//   runForFolderWithIdentifier(s folderIdentifier), one-way.
//
// Notifier ("com.vantorel.FerloNotifier" at notifierObjectPath), one-way:
//   postNotification(s eventType, s title, s description, s target, b sticky, s soundName)
class ComVantorel_FerloHelperInterfaces {
public:
    ComVantorel_FerloHelperInterfaces() = delete;

    struct Scheduler {
        static inline const QString lastFileEvent = QStringLiteral("lastFileEventForPath");
        static inline const QString isRunning = QStringLiteral("isRunning");
        static inline const QString updateScheduling = QStringLiteral("updateSchedulingForFolder");
        static inline const QString runForFolder = QStringLiteral("runForFolderWithIdentifier");
        // Reply keys of lastFileEventForPath.
        static inline const QString abortKey = QStringLiteral("abort");
        static inline const QString pathKey = QStringLiteral("path");
        // Metrics keys.
        static inline const QString directoryDepthKey = QStringLiteral("directoryDepth");
        static inline const QString requestedSchedulingTimeKey = QStringLiteral("requestedSchedulingTime");
        static inline const QString unavailablePathsKey = QStringLiteral("unavailablePaths");
        static inline const QString triggerPathsKey = QStringLiteral("triggerPaths");
        // How long the worker waits for each answer: past it, isRunning counts
        // as "stop the run" and the event request as "walk everything".
        static constexpr int callTimeoutMs = 10000;
    };

    struct Notifier {
        static inline const QString postNotification = QStringLiteral("postNotification");
    };

    // The introspection XML of the scheduler's and the notifier's interfaces.
    static const char* schedulerIntrospection();
    static const char* notifierIntrospection();
};
