#pragma once

#include "platform/core/Date.h"
#include "platform/core/DateComponents.h"

#include <QString>
#include <QStringList>

#include <memory>

struct statx;
class ComVantorel_FerloFileData;
class ComVantorel_FerloFolder;

// Class-level utilities of the worker's rule engine; it has no instances.
// The worker, the actions and the pane's preview share them:
// - identifiers that name database files and key the file map;
// - the download scheme of a folder and recognition of incomplete and
//   duplicate downloads under the browsers' and the system's naming;
// - the date arithmetic of predicted fire times.
//
// Predicted fire times: a condition such as "modified in the last 3 days"
// changes its answer once the file's date plus the amount has passed, so the
// worker asks when that will be and schedules the folder for that moment.
class ComVantorel_FerloRuleEngine {
public:
    ComVantorel_FerloRuleEngine() = delete;

    // Scheme bits: one 32-bit space shared by the folder flags of the worker
    // (what kind of folder runs) and the naming schemes of duplicates and
    // incomplete downloads.
    enum SchemeBit : quint32 {
        trashBit = 0x1,          // folder flag: the Trash
        finderNamesBit = 0x2,    // "name copy", "name copy 2", "name 2"
        safariBit = 0x4,         // Safari or Mail download folder; "name-2.ext"; partial "download"
        firefoxBit = 0x8,        // Firefox download folder; "name(2).ext"; partial "part"
        operaNamesBit = 0x20,    // "name (2).ext"
        systemNamesBit = 0x40,   // the system's own duplicates, "name-2.ext"
        activeRulesBit = 0x80,   // folder flag: the folder has active rules
        chromeBit = 0x200,       // Chrome download folder; Firefox's names; partial "crdownload"
        allNamingSchemes = 0xFFFFFFFF,
    };

    // How many whole days the prediction steps forward, at most, to find a
    // moment after now before it gives up.
    static constexpr int maxPredictionDaySteps = 20;

    // ---- Identifiers (RuleEngineIdentifiers.cpp) ------------------------------------

    // The identifier of a directory, which names its database file:
    // "<volume>-<inode>". The volume part is the file system's lasting
    // identity (its UUID, or one derived from its type, source and mount
    // point for volumes without one), followed by ".<subvolume id>" on a
    // btrfs subvolume, so it survives reboots: device numbers, which the
    // kernel hands out anew at every mount, never enter it. "" when the
    // directory cannot be examined.
    static QString folderIDForPath(const QString& path);
    // The identifier of a Trash directory, given the directory or its items
    // folder "files": "<volume>-<the Trash directory's name>". The name
    // keeps a volume's Trashes apart: the home Trash is always "Trash", a
    // volume's own one ".Trash-<uid>" or "<uid>" (in ".Trash").
    static QString trashFolderIDForPath(const QString& path);
    // What earlier versions named every Trash on a volume alike,
    // "<volume>-files" for an items folder; read once, for the home Trash.
    static QString sharedTrashFolderIDForPath(const QString& path);
    // The identifier of one item (the symbolic link itself for a link), for
    // following it through renames: "<inode>[-<birth time>|-g<stamp>]@<volume
    // token>". The birth time (statx, in hex nanoseconds) tells a renamed
    // file from a new one that got a freed inode; where the volume keeps no
    // birth times (ext4 with 128-byte inodes), the stamp does: a hash of
    // the file system's handle of the item, which holds the inode's
    // generation. The volume token (8 hex digits of the volume identity)
    // keeps items of different file systems apart when the walk crosses
    // mounts. "" when the item cannot be examined.
    static QString fileIDForPath(const QString& path);
    // The same from the item's statx (link not followed; STATX_INO and, where
    // the file system has it, STATX_BTIME) read by the caller.
    static QString fileIDForStat(const QString& path, const struct statx& info);
    // The same for the entry `name` of the folder `directory`, whose path is
    // spelled only when the item's volume has not been met before or keeps
    // no birth times. `known`: the identifier the caller holds for the item,
    // answered (shared, not made again) when it is still the item's.
    static QString fileIDForStat(const QString& directory, const QString& name, const struct statx& info,
                                 const QString& known = QString());
    // The same for the item the descriptor `fd` holds (O_PATH will do),
    // which may have no name left; `volumePath` lies on its volume.
    static QString fileIDForHeldItem(int fd, const QString& volumePath, const struct statx& info);
    // Whether an item identifier tells its item from a later one given the
    // same inode (it holds a birth time or a stamp): without, its inode
    // vouches for the item only while the item is known to be linked.
    static bool fileIDIsLasting(QStringView fileID);
    // The lasting identity of the volume holding `path` as above (cached per
    // device number for the life of the process); "" when unknown.
    static QString volumeIdentityForPath(const QString& path);

    // ---- Downloads (RuleEngineDownloads.cpp) ---------------------------------------

    // The folder flags: trashBit for the Trash, safariBit, firefoxBit and
    // chromeBit when the folder's path is that browser's (or Mail's) download
    // folder, and activeRulesBit when `hasActiveRules`.
    static quint32 downloadSchemeForFolder(const ComVantorel_FerloFolder& folder, bool hasActiveRules);

    // Whether `file` is an incomplete download under `mode` (scheme bits):
    // "download" (safariBit), "crdownload" (chromeBit), "part" (firefoxBit,
    // case-insensitive extensions), and in every mode a name beginning with
    // ".ARD_FT_". Under firefoxBit, with `associatedFile` asked for, the
    // other file of the same download is answered there: for "x.part" the
    // item "x" beside it when present; and a file "x" whose "x.part" exists
    // is itself the zero-byte placeholder of a download in progress.
    static bool isPartialDownload(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                  std::shared_ptr<ComVantorel_FerloFileData>* associatedFile, quint32 mode);

    // Candidate original names of a duplicate-named file under the schemes
    // in `scheme`; distinct, in no particular order.
    static QStringList originalFilenamesForDupeFileName(const QString& name, quint32 scheme);
    // Whether `file` looks like a second copy of an original beside it in
    // `parent`; the original is answered in *originalFile. The candidate
    // names are kept in the record's "Dupe Original Name"; an item compared
    // before ("Date Diffed") whose original has not changed since is no
    // candidate.
    static bool isPotentialDupe(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                const std::shared_ptr<ComVantorel_FerloFileData>& parent,
                                std::shared_ptr<ComVantorel_FerloFileData>* originalFile);

    // The original names under one scheme, or a null string.
    static QString _stripSafariDupeInfo(const QString& name);
    static QString _stripFirefoxDupeInfo(const QString& name);
    static QString _stripFinderDupeInfo(const QString& name);
    static QString _stripFerloDupeInfo(const QString& name);
    static QString _stripOperaDupeInfo(const QString& name);

    // ---- Dates (RuleEngine.cpp) -------------------------------------------------------

    // `date` plus `components` on the user's calendar (locale and time zone
    // as they are at the call: month ends are clamped, leap years counted,
    // days are calendar days that keep the wall-clock time across
    // daylight-saving changes). When that moment is not later than now
    // (ferloNow: the process clock unless a moment was set), whole calendar
    // days are added one at a time until it is; after maxPredictionDaySteps
    // days without passing now the search is cut short with a log line and
    // the date one day further is answered. Answers seconds since the
    // reference date; "never", non-finite dates and dates the calendar
    // cannot move are answered unchanged.
    static double predictedTimeForDateComponents(const platform::DateComponents& components, platform::Date date);
};
