#pragma once

#include "platform/core/Value.h"
#include "platform/ipc/DBusProxy.h"
#include "platform/system/Bundle.h"

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class ComVantorel_FerloFolder;
class ComVantorel_PemmetUnit;

namespace platform {
class PreferenceDomain;
}

// The services every program of the family shares: where the system's files
// live, the program bundle and what it carries, the log, lock files, the
// helper's D-Bus servers, the preference values that hold folder lists, and a
// few shared constants. Never instantiated; every operation is static.
//
// Where things live (per user, in the XDG base folders as
// ComVantorel_PemmetSystemInfo answers them, so a test can install folders of
// its own):
//   Application Support  $XDG_DATA_HOME/Ferlo          rules files, databases, worker locks
//   preferences          $XDG_CONFIG_HOME/<domain>.plist
//   logs                 $XDG_STATE_HOME/Ferlo/Ferlo.log and Ferlo.prev.log
//   shared folder        $XDG_DATA_HOME/Ferlo-shared   the uninstall log
// The shared folder is the user's own, not shared with other users of the
// machine; it is kept apart from Application Support so that the two can be
// created, permitted and removed on their own.
//
// Images: the model links no GUI library, so an "image" here is a reference
// that user-interface code turns into an icon: an absolute file path (a
// resource of the bundle) or an icon-theme name. An empty reference is no image.
//
// Class state (the overrides, the image cache, the log descriptor) is guarded,
// so any thread may call; programs still set the overrides up at start.
class ComVantorel_FerloCommon {
public:
    ComVantorel_FerloCommon() = delete;

    // Preference domains: the pane's, which holds every value read here but
    // the installation identifier, and the helper's own.
    static inline const QString preferencesDomainName = QStringLiteral("com.vantorel.Ferlo");
    static inline const QString helperPreferencesDomainName = QStringLiteral("com.vantorel.FerloHelper");

    // Preference keys of the pane's domain.
    static inline const QString sourceDirectoriesKey = QStringLiteral("SourceDirectories");
    static inline const QString destinationFolderQuicklistKey = QStringLiteral("DestinationFolderQuicklist");
    static inline const QString logFileKey = QStringLiteral("LogFile");
    static inline const QString logTagsKey = QStringLiteral("LogTags");
    static inline const QString folderScanIntervalKey = QStringLiteral("FolderScanInterval");
    static inline const QString omToolPathKey = QStringLiteral("OMToolPath");
    static inline const QString uuidKey = QStringLiteral("uuid");
    // The identifiers of the folders the pane handed to the helper's scheduler.
    static inline const QString deployedFolderIDsKey = QStringLiteral("DeployedFolderIDs");
    // The helper's own domain: whether the user left the scheduler running.
    static inline const QString runStateKey = QStringLiteral("RunState");

    // ---- The bundle and what it carries -------------------------------------

    // The bundle set with setFerloBundle, else the bundle that holds this code
    // (the pane's library, or the program: the worker runs from the pane's
    // bin folder). None when the code runs outside any bundle.
    static std::optional<platform::Bundle> ferloBundle();
    // Stores (or, with none, drops) the bundle override. The helper sets the
    // pane's bundle at start; lookups before that use its own bundle.
    static void setFerloBundle(std::optional<platform::Bundle> bundle);

    // The worker: the override when set, else the bundle's "ferloworker";
    // "" when there is none.
    static QString folderwatchPath();
    static void setFolderwatchPath(const QString& path); // "" drops the override
    static QString restarterPath(); // "ferlorestarter"
    static QString importerPath();  // "ferloimporter"
    static QString ferloHelperPath(); // "FerloHelper.app", a bundle of its own

    // Information values of the bundle ("" when absent).
    static QString ferloVersion();     // "CFBundleShortVersionString"
    static QString ferloBuildNumber(); // "CFBundleVersion"

    // The bundle's resource "Sample Rules.ferlorules", "" when absent.
    static QString ferloStockRulesPath();

    // The address of `anchor` in the help book: the help book is the resource
    // folder named by "CFBundleHelpBookName", its pages HTML, its start page
    // "index.html", and the anchor the fragment of that page's file URL. An
    // empty URL when the bundle has no help book. Opening it is the user
    // interface's job (openHelpAnchor of model/filesui).
    static QUrl helpAnchorUrl(const QString& anchor);

    // The image reference of the bundle's image resource `name` (see
    // Bundle::pathForImageResource), remembered under "ferlo-<name>" for the
    // rest of the process once found; "" when the resource is missing.
    static QString ferloImageNamed(const QString& name);
    // The program icon: the image resource "Ferlo" of the helper's bundle;
    // remembered once found, "" while it cannot be.
    static QString ferloIcon();

    // ---- Paths -------------------------------------------------------------

    static QString ferloApplicationSupportPath();
    // "<Caches>/Ferlo": what can be made again from the user's files.
    static QString ferloCachesPath();
    // The preference files of the pane's and of the helper's bundle
    // identifier (of the domain names above when a bundle is missing).
    static QString ferloPreferencesFilePath();
    static QString ferloHelperPreferencesFilePath();
    static QString ferloLogFolder();
    static QString ferloLogFilePath();    // "Ferlo.log"
    static QString ferloOldLogFilePath(); // "Ferlo.prev.log", kept by the helper's log rotation
    // "<Application Support>/<identifier>.ferlodb". Identifiers come from
    // stored settings, so one that is not a single file name component (empty,
    // ".", "..", holding "/" or NUL) answers "" rather than a path elsewhere.
    static QString dbPathForFolder(const ComVantorel_FerloFolder& folder);
    static QString dbPathForFolderIdentifier(const QString& identifier);
    static QString ferloSharedPath();

    // ---- The log -----------------------------------------------------------

    // Opens the log ("LogFile" when it is an absolute path, else
    // ferloLogFilePath), making its folder and the file when missing, and
    // starts logging to it with the tags of "LogTags". When the folder cannot
    // be made (a file in the way, no permission) or the file cannot be made,
    // one of these is logged to standard error and no file logging happens:
    //   "Could not create log directory. File in the way: <folder>"
    //   "Could not create log directory <folder>: <error>"
    //   "Could not create log file. Sending logs to console."
    // A log already open is closed first, so the helper re-opens the log
    // after rotating it by calling this again.
    static void initializeLogging();
    // Ends logging and closes the descriptor (never standard error). The
    // descriptor is forgotten, so a second call closes nothing.
    static void closeLog();
    // The open log descriptor, -1 when none.
    static int logDescriptor();

    // ---- Lock files ---------------------------------------------------------

    // A descriptor holding an exclusive lock on the lock file of `path` (see
    // platform::LockFile: "<path>/.ferlolock" for a folder, else
    // ".<name>.ferlolock" beside it), or -1 when the lock file cannot be
    // opened or, without `block`, another holder has it. With `block` the
    // call waits for the lock. Closing the descriptor releases the lock.
    static int lockFileAtPath(const QString& path, bool block);

    // ---- The helper's servers -------------------------------------------------

    // Well-known bus names of the helper's three servers, each serving one
    // object at one path with one interface. The scheduler is the helper's
    // main server, so it is also the helper's server name.
    static inline const QString schedulerServerName = QStringLiteral("com.vantorel.FerloScheduler");
    static inline const QString helperServerName = schedulerServerName;
    static inline const QString sweeperServerName = QStringLiteral("com.vantorel.FerloSweeper");
    static inline const QString notifierServerName = QStringLiteral("com.vantorel.FerloNotifier");
    static inline const QString helperObjectPath = QStringLiteral("/com/vantorel/FerloScheduler");
    static inline const QString helperInterfaceName = QStringLiteral("com.vantorel.FerloHelper");
    static inline const QString sweeperObjectPath = QStringLiteral("/com/vantorel/FerloSweeper");
    static inline const QString sweeperInterfaceName = QStringLiteral("com.vantorel.FerloSweeper");
    static inline const QString notifierObjectPath = QStringLiteral("/com/vantorel/FerloNotifier");
    static inline const QString notifierInterfaceName = QStringLiteral("com.vantorel.FerloNotifier");
    // The settings window (the program ferlosettings, see host/): its desktop
    // entry is settingsServerName + ".desktop", and while it runs it owns that
    // name and serves org.freedesktop.Application at settingsObjectPath.
    static inline const QString settingsServerName = QStringLiteral("com.vantorel.FerloSettings");
    static inline const QString settingsObjectPath = QStringLiteral("/com/vantorel/FerloSettings");
    // The longest a call through helperProxy waits for its answer.
    static constexpr int helperCallTimeoutMs = 30000;

    // The bus the servers are looked up on: the session bus unless another
    // connection was set (tests pass a private bus; none restores the session bus).
    static QDBusConnection busConnection();
    static void setBusConnection(std::optional<QDBusConnection> connection);

    // A proxy for the helper's main server, looked up afresh on every call;
    // none when nobody owns helperServerName (the helper is not running).
    static std::optional<platform::DBusProxy> helperProxy();
    // Asks the scheduler to run the folder now, one-way
    // ("runForFolderWithIdentifier" with the folder's identifier); nothing
    // happens when the helper is not running.
    static void runWatcherOnFolder(const ComVantorel_FerloFolder& folder);
    static void runWatcherOnFolderWithIdentifier(const QString& identifier);

    // ---- Preferences -----------------------------------------------------------

    // The pane's domain, in the preferences folder of the system information
    // in effect (one object per domain file, shared by every caller).
    static std::shared_ptr<platform::PreferenceDomain> preferences();
    static std::shared_ptr<platform::PreferenceDomain> preferenceDomain(const QString& name);

    // The watched folders and the destination quick list, stored as lists of
    // folder archives (implemented with the folder family).
    static platform::Array sourceFolders();
    static bool writeSourceFolders(const platform::Array& folders);
    static platform::Array destinationFoldersQuicklist();
    static bool writeDestinationFoldersQuicklist(const platform::Array& folders);
    static platform::Array archiveFolders(const platform::Array& folders);
    static std::optional<platform::Array> unarchiveFolders(const platform::Value& data);

    // "OMToolPath" when it is a non-empty string naming an existing file, else "".
    static QString omtoolPath();

    // The installation identifier: "uuid" in the domain of ferloBundle's
    // bundle identifier, made with PemmetGenerateUUIDString and stored at
    // once when absent. Making it is serialised across processes, so the
    // first calls of two programs agree on one identifier.
    static QString uuid();

    // Seconds between scans of folders that need polling: "FolderScanInterval"
    // (a number, or a string that begins with one) read once per process.
    // Anything else, and a value that is not a positive finite number, gives
    // the default: a timer period of zero or less would spin or stop the scans.
    static constexpr double defaultScanInterval = 300.0;
    static double scanInterval();
    // The interval that a stored value stands for, by the rules above.
    static double scanIntervalForValue(const platform::Value& value);

    // ---- Units and kinds --------------------------------------------------------

    // A size counted in 1024-based units re-expressed as the same count of
    // 1000-based units, using the largest unit that divides it: 5 MiB
    // (5,242,880) gives 5,000,000; 1536 (only the byte divides it) stays 1536.
    static quint64 convertBinaryDataCapacityValueToSI(quint64 value);

    // The shared unit "percent of disk capacity" (dimension
    // "diskPercentageDimension", abbreviation "% of disk capacity", scale 0.01).
    static std::shared_ptr<ComVantorel_PemmetUnit> diskPercentageUnit();

    // The coarse kind of one type identifier, by exact equality with the
    // table's rows ("public.image" is "Image"; "public.jpeg" has no row): "" for
    // any other identifier.
    static QString ferloKindFromUTI(const QString& typeIdentifier);
    // The kind of the first row of the same table that `typeIdentifiers` (a
    // file's whole type tree) holds, or "" when it holds none.
    static QString ferloKindForTypeTree(const QStringList& typeIdentifiers);
};
