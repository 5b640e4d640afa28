#pragma once

#include <QDir>
#include <QString>

// The D-Bus interface of the helper's main server as the worker, the fake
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
// and for the pane and the helper's own clients:
//   start(), stop(), toggleRunState() -> b, version() -> s, terminate()
//   syncFolderScheduling(), tickleFolders(as identifiers), updateDebugState(), one-way.
//   scheduleUpdateCheck(x seconds, 0 = off), updateIncludeProfile(b),
//   checkForUpdatesInBackground(), checkForUpdates(), syncStatusBarSetting(), one-way.
// Bad input (a wrong signature, an unknown folder, a value past the limits
// below) gets an error reply named by errorName and changes nothing.
//
// Announcements ("distributed notifications"): signals of the interface
// com.vantorel.Ferlo at helperObjectPath, each (s object, a{sv} userInfo),
// object "com.vantorel.FerloHelper": folderRunCompleted {"folder": s},
// schedulerDidStartNotification {}, schedulerDidStopNotification {},
// interactiveUpdateCheckCompletedNotification {} or {"failure": s, why no
// check could be made, for the user}, openFileNotification
// {"file": s, a file opened with the helper, for the pane}; and, object "",
// statusItemVisibilityChanged {}.
//
// Remote folders, on the scheduler's server, one-way:
//   runRemoteOpenPanelWithServer(ay server, as completionURLs)
//       server: a keyed archive of a ComVantorel_FerloServerData to start
//       from, or empty; completionURLs: server URLs already used in rules.
// The helper answers once, when the user has chosen a folder or given up, by
// calling the caller's unique bus name (the pane must keep its connection)
// at RemoteOpenPanel::callbackPath, interface com.vantorel.Ferlo.RemoteOpenPanelCallbackProxy:
//   serverDataSelected(ay server), one-way: the chosen server's keyed archive,
//       or empty when the user cancelled or the request failed.
class ComVantorel_FerloHelper {
public:
    ComVantorel_FerloHelper() = delete;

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

        static inline const QString start = QStringLiteral("start");
        static inline const QString stop = QStringLiteral("stop");
        static inline const QString toggleRunState = QStringLiteral("toggleRunState");
        static inline const QString syncFolderScheduling = QStringLiteral("syncFolderScheduling");
        static inline const QString tickleFolders = QStringLiteral("tickleFolders");
        static inline const QString version = QStringLiteral("version");
        static inline const QString updateDebugState = QStringLiteral("updateDebugState");
        static inline const QString terminate = QStringLiteral("terminate");

        // The error reply to bad input.
        static inline const QString errorName = QStringLiteral("com.vantorel.Ferlo.Error.InvalidArgument");
        // Limits on what one call may carry.
        static constexpr qsizetype maxPathLength = 4096;
        static constexpr qsizetype maxIdentifierLength = 1024;
        static constexpr qsizetype maxIdentifiers = 10000;
        static constexpr qsizetype maxUnavailablePaths = 10000;
        static constexpr qsizetype maxPathSetArchiveBytes = 4 * 1024 * 1024;
    };

    // The announcements of the scheduler (see above).
    struct Announcements {
        static inline const QString interface = QStringLiteral("com.vantorel.Ferlo");
        static inline const QString object = QStringLiteral("com.vantorel.FerloHelper");
        static inline const QString folderRunCompleted = QStringLiteral("folderRunCompleted");
        static inline const QString schedulerDidStart = QStringLiteral("schedulerDidStartNotification");
        static inline const QString schedulerDidStop = QStringLiteral("schedulerDidStopNotification");
        static inline const QString folderKey = QStringLiteral("folder");
        // A file opened with the helper, for the pane to open.
        static inline const QString openFileNotification = QStringLiteral("openFileNotification");
        static inline const QString fileKey = QStringLiteral("file");
        // Whether a path handed over the bus for opening may be taken: anyone
        // on the bus may send one, so only an absolute path of sane length.
        static bool isOpenablePath(const QString& path)
        {
            return !path.isEmpty() && QDir::isAbsolutePath(path) && path.size() <= Scheduler::maxPathLength;
        }
        // After a check the user asked for found an update or none.
        static inline const QString interactiveUpdateCheckCompleted =
            QStringLiteral("interactiveUpdateCheckCompletedNotification");
        // ... or could not be made: why, in words for the user.
        static inline const QString updateCheckFailureKey = QStringLiteral("failure");
        static constexpr qsizetype maxUpdateCheckFailureLength = 1000;
        // The user hid the status icon (object "").
        static inline const QString statusItemVisibilityChanged = QStringLiteral("statusItemVisibilityChanged");
    };

    struct RemoteOpenPanel {
        static inline const QString run = QStringLiteral("runRemoteOpenPanelWithServer");
        static inline const QString callbackInterface = QStringLiteral("com.vantorel.Ferlo.RemoteOpenPanelCallbackProxy");
        static inline const QString callbackPath = QStringLiteral("/com/vantorel/Ferlo/RemoteOpenPanelCallback");
        static inline const QString serverDataSelected = QStringLiteral("serverDataSelected");
        // The helper's own object for the request, at panelPath on its bus
        // name, interface panelInterface:
        //   runRemoteOpenPanelForWindow(ay server, as completionURLs,
        //       t window): as run, the windows following the caller's
        //       window (its X11 window id; 0 for none);
        //   raiseRemoteOpenPanel(), one-way: the caller's window came to
        //       the front, so do the request's windows;
        //   appDidHide(), appDidUnhide(), one-way: the caller's window was
        //       minimised or hidden, or came back: so do the request's windows.
        // A helper without that object gets run instead.
        static inline const QString panelPath = QStringLiteral("/com/vantorel/FerloHelper/RemoteOpenPanel");
        static inline const QString panelInterface = QStringLiteral("com.vantorel.Ferlo.RemoteOpenPanel");
        static inline const QString runForWindow = QStringLiteral("runRemoteOpenPanelForWindow");
        static inline const QString raise = QStringLiteral("raiseRemoteOpenPanel");
        static inline const QString hide = QStringLiteral("appDidHide");
        static inline const QString unhide = QStringLiteral("appDidUnhide");
        // Limits on what one request may carry.
        static constexpr qsizetype maxServerArchiveBytes = 64 * 1024;
        static constexpr qsizetype maxCompletionURLs = 10000;
    };

    // The introspection XML of the scheduler's interface.
    static const char* schedulerIntrospection();
    // What the pane exports at RemoteOpenPanel::callbackPath.
    static const char* remoteOpenPanelCallbackIntrospection();
};
