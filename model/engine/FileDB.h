#pragma once

#include "model/scripts/ScriptExecutionOptions.h"
#include "platform/core/Date.h"
#include "platform/core/Value.h"
#include "platform/files/FileDescriptor.h"
#include "platform/files/VolumeMark.h"
#include "model/files/RecordChanges.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <fcntl.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

struct statx;
class ComVantorel_FerloFolderFacts;

class ComVantorel_FerloFileData;

// What the worker remembers per file of one watched directory between runs:
// which rules already acted on it, when it matched, when to look at it again,
// errors, busy and move history, cached attribute values.
//
// File: an XML property list written atomically (a reader, or a worker
// killed at any moment, sees the previous or the new file, never a torn one).
// Root dictionary:
//   "Version"         3
//   "Contents"        entry name -> record, for the directory's direct children;
//                     a folder the walk descended into holds its children's
//                     records in a "Contents" of its own
//   "File Map"        file identifier (RuleEngine::fileIDForPath) -> {"Name",
//                     and "Mark" during a walk}; one map for all levels
//   "Last Poll Time"  end of the last complete walk
//   "Output Identities"  items that are a rule's output wherever the walk
//                     meets them (see noteOutputIdentity)
//   "Volume"          what tells the volume the directory stood on when the
//                     records were made (platform::VolumeMark); absent in
//                     databases of earlier versions, which learn it
//
// Bad input: a file that exists but cannot be read, is no property list, is
// cut short, is not a database of this system or holds records of the wrong
// types is never overwritten: the worker's open renames it aside
// (".damaged-<time>" added to its name), that is logged once, and loading
// answers none so the caller starts an empty database. A reader (the
// previews) answers none too but leaves the file where it is: only its
// writer may move it.
//
// Completed actions: a pass writes the database when it ends, so a worker
// killed in the middle of a pass would lose the records of the actions it
// completed, and the next run would repeat them. Each completed rule run is
// therefore appended to a small journal beside the database file
// ("<database>.journal") before the walk goes on. A line holds the
// item's path below the root as it was before the actions ran, the rule's
// signature and the item's identity (RuleEngine::fileIDForPath) then: an
// action may leave the item's data object pointing at a copy, an alias or an
// archive outside the root, and the original must still be known as done.
// Lines of two fields (no identity) are what earlier versions wrote and
// replay as before. A line of four fields notes where a copy of the item is
// about to go (see ComVantorel_FerloCopyDestinationNotes): the item, the
// rule's signature, the identity ("" when unknown) and the copy's absolute
// path; earlier versions pass it over, as a line they cannot read.
// Lines of five and more fields are passed over by earlier versions: an
// "output" line (path, signature, identity, "output", "") names an item that
// is the rule's output by its identity; a "step" line (the item's path and
// identity where the walk began, the signature, "step", how many actions of
// the rule are done, the absolute path and identity of the item the next
// action begins on, "" (the rule's name, in earlier versions), that item's
// change time, what the actions done hand the later ones as a base64 binary
// property list) is written before a rule's first action and after each
// action but the last, so that a kill leaves known which action was under
// way and on what item as it stood; a "process" line (path, signature, "",
// "process", process id, start time in clock ticks) names a script that
// action started, written before the script runs any of its program; a "failed" line (path, signature, "", "failed", "") tells
// that the rule's actions failed, and nothing of them is under way; a "left"
// line (path, "-", identity, "left", the rule's name) that the rule's actions
// took the item away from its name; a "record" line (path, what changed,
// identity, "record", another name) a change the walk's lookup made to a
// record as it followed the folder's items (see ComVantorel_FerloRecordChanges):
// the replay makes each with the function the lookup made it with, in the
// journal's order, so the records are those the killed run held; a
// "carried" line (path, "-", identity, "carried", a base64 binary property
// list) what the pass handed a record where an item's actions left it, or
// the item's own after a failure (see carryRecord), made again by the same
// function. A
// completed line of the same rule and item (or of the item a step left)
// makes the step line moot. Signatures are long: a "rule" line
// (key, signature, name, "rule", number of actions) declares a short key
// ("~" and 16 hexadecimal digits) once per journal file, and the lines after
// it name the rule by the key (earlier versions wrote the signature itself,
// which is still read).
// Loading replays a journal left behind into the records; a successful
// write of the database removes it.
// A line written is safe from a kill at once. The lines that only tell what
// the pass did with records (record, carried, left and output lines) are
// queued, and written with the next line that tells of an action (its step
// before it begins, its script, its copy, its end or failure), when the
// queue is full or when the journal is let go; a database written holds
// them. A kill before then is one before they were queued: the next walk
// finds again what the lookup's lines told, and the replay works out from
// the action lines where the actions left items and which names they left
// (only a rename's count for the cycle guard is lost). A write per line
// cost more than the rename it told of. Against a power cut the lines are
// flushed together, by the first append journalSyncInterval or more after
// the last flush and when the database is written or let go: a flush per
// line cost a disk round trip per action, many times the action itself, and
// the action's own change (a rename) reaches the disk no sooner.
//
// Records are shared by reference with the file data objects of the walk:
// what the evaluation writes into an item's record is what gets written.
//
// One thread: the worker's (the folder's lock keeps other workers out).
class ComVantorel_FerloFileDB final : public ComVantorel_FerloRecordChanges {
public:
    // Every key that any part of the system stores in a record.
    struct Keys {
        static inline const QString fileID = QStringLiteral("File ID");
        static inline const QString contents = QStringLiteral("Contents");
        static inline const QString mark = QStringLiteral("Mark");
        static inline const QString cover = QStringLiteral("Cover");
        static inline const QString ruleSignature = QStringLiteral("Rule Signature");
        static inline const QString dateMatched = QStringLiteral("Date Matched");
        static inline const QString predictedProcessTime = QStringLiteral("Predicted Process Time");
        static inline const QString shouldPoll = QStringLiteral("Should Poll");
        static inline const QString forceDeferred = QStringLiteral("Force Deferred");
        static inline const QString foundBusyTime = QStringLiteral("Found Busy Time");
        // How many times in a row actions moved or renamed the item, and when
        // the first of those moves was: the cycle guard's count, kept on the
        // record wherever the item went. Records of earlier versions dated
        // the count by "Date Moved" alone.
        static inline const QString movedCount = QStringLiteral("Moved Count");
        static inline const QString dateFirstMoved = QStringLiteral("Date First Moved");
        // The record's item left this name (moved away, renamed by the user,
        // deleted): whatever stands at the name later is another item. Never
        // set by a move the item's record follows it to.
        static inline const QString dateMoved = QStringLiteral("Date Moved");
        // The name of the rule whose actions last moved or renamed the item
        // (see "Moved Count"), named when the cycle guard stops it.
        static inline const QString movedByRule = QStringLiteral("Moved By Rule");
        static inline const QString dateAdded = QStringLiteral("Date Added");
        static inline const QString dateDiffed = QStringLiteral("Date Diffed");
        static inline const QString dupeOriginalName = QStringLiteral("Dupe Original Name");
        static inline const QString lastErrorMessage = QStringLiteral("Last Error Message");
        static inline const QString lastErrorTime = QStringLiteral("Last Error Time");
        static inline const QString lastError = QStringLiteral("Last Error");
        static inline const QString firstExecutionErrorTime = QStringLiteral("First Execution Error Time");
        static inline const QString lastExecutionErrorTime = QStringLiteral("Last Execution Error Time");
        // The rule's actions failed at the last attempt, so the next match
        // runs them again. Kept apart from the error times, which an
        // evaluation error sets too: a condition that cannot be evaluated
        // schedules a retry but never repeats an action that completed.
        static inline const QString actionsFailed = QStringLiteral("Actions Failed");
        // What a record holds of its item's last failure: its text, its place
        // in the error sequence, and that the failed rule is to be retried.
        static inline const std::array<QString, 6> failure = {
            lastError, lastErrorMessage, lastErrorTime, firstExecutionErrorTime, lastExecutionErrorTime, actionsFailed};
        // Where copies of the item went for rules not yet recorded as done
        // on it (ComVantorel_FerloCopyDestinationNotes).
        static inline const QString copyDestinations = QStringLiteral("Copy Destinations");
        // Rules whose actions a kill cut short on the item: rule signature ->
        // [how many of its actions were done, the rule's name then, and what
        // else is known of the action after them (see CutRule)] (see
        // replayJournal and cutRule). Every evaluation of the item, in any
        // run, resumes such a rule after them, or drops the rest; a rule
        // completed on the item leaves none.
        static inline const QString actionsDone = QStringLiteral("Actions Done");
        // Keys of the dictionary an "Actions Done" entry may end with.
        static inline const QString actionCount = QStringLiteral("Action Count");
        static inline const QString begunFileID = QStringLiteral("Begun File ID");
        static inline const QString begunChange = QStringLiteral("Begun Change");
        static inline const QString handedValues = QStringLiteral("Handed Values");
        static inline const QString process = QStringLiteral("Process");
        static inline const QString processStart = QStringLiteral("Process Start");
        static inline const QString leftFileID = QStringLiteral("Left File ID");
        static inline const QString leftChange = QStringLiteral("Left Change");
        // The rule's actions failed there (no kill cut them): told in the log.
        static inline const QString failedThere = QStringLiteral("Failed");
        // Never in a record, only in what a "carried" journal line carries
        // (see carryRecord): rules the record no longer counts as done (one
        // that no longer matches its item once its actions are done, to run
        // again when it matches anew).
        static inline const QString signaturesTakenBack = QStringLiteral("Rule Signatures Taken Back");
        static inline const QString valueCache = QStringLiteral("ValueCache");
        static inline const QString updatedCachedValues = QStringLiteral("UpdatedCachedValues");
        static inline const QString uninstalledFilesDirectory = QStringLiteral("Uninstalled Files Directory");
        static inline const QString uninstallPromptedDate = QStringLiteral("Uninstall Prompted Date");
        static inline const QString associatedUninstalledApp = QStringLiteral("Associated Uninstalled App");
        // Root and map keys.
        static inline const QString version = QStringLiteral("Version");
        static inline const QString fileMap = QStringLiteral("File Map");
        static inline const QString lastPollTime = QStringLiteral("Last Poll Time");
        static inline const QString volume = QStringLiteral("Volume");
        // Items the actions put where no path of theirs tells (a script that
        // filed its file into a subfolder): file identifier -> [rule
        // signature, date noted, and the rules done on the item before when
        // known]; see noteOutputIdentity.
        static inline const QString outputIdentities = QStringLiteral("Output Identities");
        // Rules a kill cut short on items the walk does not meet (left
        // outside the folder by an action): [{"Path": absolute, "File ID":
        // the item's identity then, "Rule Signature", "Actions Done": as in
        // a record, "Start Path" and "Start ID": where the run began}]; see
        // takeProgressOutsideTheWalk.
        static inline const QString progressOutside = QStringLiteral("Progress Outside");
        // Records in subfolders into which the journal put a rule's progress:
        // [[path below the root, rule signature]]; the walk goes on with those
        // it meets, and takeProgressOutsideTheWalk with the others.
        static inline const QString progressInSubfolders = QStringLiteral("Progress In Subfolders");
        static inline const QString path = QStringLiteral("Path");
        static inline const QString startPath = QStringLiteral("Start Path");
        static inline const QString startID = QStringLiteral("Start ID");
        static inline const QString name = QStringLiteral("Name");
    };

    static constexpr qint64 currentVersion = 3;
    // An entry of a file that moved away stays this long after "Date Moved".
    static constexpr double movedEntryLifetime = 1800.0;
    // The largest database file read; a larger one is taken as damaged.
    static constexpr qint64 maxFileBytes = qint64(1) << 30;

    // The disposal block of garbage collection: (entry name, entry) -> whether it changed the database.
    using DisposalBlock = std::function<bool(const QString& name, platform::Dictionary& entry)>;
    // The block of enumerateFileDBTree: (entry, containing contents, full path) -> go on.
    using TreeBlock = std::function<bool(platform::Dictionary& entry, platform::Dictionary& contents,
                                         const QString& path)>;

    // An empty database of the directory `rootPath`.
    static std::unique_ptr<ComVantorel_FerloFileDB> initWithPath(const QString& rootPath);
    // Flushes the journal (see closeJournal).
    ~ComVantorel_FerloFileDB();
    // The database stored at `filePath`, opened by the worker that writes
    // it back; none when there is no file, or when it is unreadable or
    // damaged (then kept aside, see above).
    static std::unique_ptr<ComVantorel_FerloFileDB> initWithPath(const QString& rootPath, const QString& filePath);
    // The same for a reader that never writes it: a damaged file is left
    // alone, for its worker to keep aside.
    static std::unique_ptr<ComVantorel_FerloFileDB> readWithPath(const QString& rootPath, const QString& filePath);

    const QString& rootPath() const { return rootPath_; }
    // Set by the operations that change the structure; never cleared.
    bool isDirty() const { return isDirty_; }
    // The whole property list (the same object the file data records hang off).
    const platform::Dictionary& root() const { return root_; }

    std::optional<platform::Date> lastPollTime() const;
    void setLastPollTime(platform::Date time);
    // The volume the records were made on (see "Volume" above); none when
    // the database does not tell. Setting another one makes the database dirty.
    std::optional<platform::VolumeMark> volumeMark() const;
    void setVolumeMark(const platform::VolumeMark& mark);

    // The root folder's file data: record {"Contents": the root contents},
    // execution context {"Map Dict": the file map}. The file data objects
    // a walk makes below it share `facts` (one per pass), so that what is
    // known of a folder is worked out once per pass.
    std::shared_ptr<ComVantorel_FerloFileData> rootFileData(
        std::shared_ptr<ComVantorel_FerloFolderFacts> facts = nullptr);

    // Drops the records of items not seen ("Mark") in the last walk (unless
    // they moved away less than movedEntryLifetime ago), lowers each
    // descended folder's "Predicted Process Time" to its subtree's earliest
    // and ORs its "Should Poll", prunes value caches to `ruleIDs` and
    // `monitoredAttributes`, then purges the map.
    void collectGarbageWithRuleIDs(const QSet<QString>& ruleIDs, const QSet<QString>& monitoredAttributes,
                                   const DisposalBlock& disposalBlock);
    // Drops unmarked map entries and the marks of the others.
    void purgeMap();
    // Strips "Force Deferred", "Mark" and "Cover" before the final write.
    void clean();
    // Writes atomically; failures are logged and answered.
    bool writeToFile(const QString& path);
    // Removes a top-level entry (Trash trimming).
    void removeEntryWithName(const QString& name);

    // ---- Journal of completed actions (FileDBJournal.cpp) ---------------------------

    static constexpr std::chrono::milliseconds journalSyncInterval{1000};

    // Where the journal of this database lives; "" keeps none.
    void setJournalPath(const QString& path);
    const QString& journalPath() const { return journalPath_; }
    // Appends (flushed as told above) that the rule with `signature`
    // completed its actions on the item that was at `itemPath` with
    // identity `itemID` before they ran ("" when unknown). `outputPath`,
    // when not empty, is where the actions left the item inside the root (a
    // rename, a sort into a subfolder): it is given the signature too, as
    // the walk carries it there. False when nothing could be written (a path
    // outside the root is no error, just not journaled).
    bool journalCompletedAction(const QString& itemPath, const QString& itemID, const QString& signature,
                                const QString& outputPath = QString());
    // Appends (flushed like the others) that the rule with `signature` is
    // about to copy the item at `itemPath` (identity `itemID`, "" when
    // unknown) to `target`, an absolute path. False when nothing could be
    // written (an item outside the root is not journaled).
    bool journalCopyDestination(const QString& itemPath, const QString& itemID, const QString& signature,
                                const QString& target);
    // What a step line tells: the rule with `signature` (named `ruleName`),
    // begun on the item at `itemPath` with identity `itemID`, has done `done`
    // of its actions (0: none yet) and is about to begin the next on the item
    // at `leftPath` (absolute), with identity `leftID` and change time
    // `leftChange` (changeStamp) now, of its `actionCount`; `handedValues` is what the actions done
    // hand the later ones (the rule's custom tokens' values).
    struct ActionStep {
        QString itemPath;
        QString itemID;
        QString signature;
        QString ruleName;
        int done = 0;
        int actionCount = 0;
        QString leftPath;
        QString leftID;
        QString leftChange;
        platform::Dictionary handedValues;
    };
    // Appends a step line: written before a rule's first action runs and
    // after each action but the last, so that the action under way when a
    // kill comes is known, and on what item as it stood. False when nothing
    // could be written.
    bool journalActionStep(const ActionStep& step);
    // Whether lines about the item at `itemPath` go to a journal: one is
    // set and the item is inside the root.
    bool journalsItem(const QString& itemPath) const;
    // Appends that the action under way of the rule with `signature` on the
    // item at `itemPath` started the process `pid` (started at `startTicks`,
    // see platform::ProcessTable): one a kill leaves running is waited for.
    bool journalActionProcess(const QString& itemPath, const QString& signature, qint64 pid, quint64 startTicks);
    // Appends that the actions of the rule with `signature` begun on the
    // item at `itemPath` failed: none is under way any more.
    bool journalActionsFailed(const QString& itemPath, const QString& signature);
    // The change time (and size) of an item read with statx, as step lines
    // and cut rules hold it: any change to the item (its data, its name, its
    // attributes) gives it another, but for a rewrite of the same size within
    // one tick of the clock that stamps changes.
    static QString changeStamp(const struct statx& info);
    // Appends that the items at `paths` (those inside the root) and those
    // with the identifiers `identities` are the output of the rule with
    // `signature`, whose actions began on the item at `itemPath`.
    bool journalOutputs(const QString& itemPath, const QString& signature, const QStringList& paths,
                        const QStringList& identities);
    // Appends that the actions of the rule named `movedBy` took the item at
    // `itemPath` (identity `itemID`) away from that name, into a subfolder
    // or out of the folder: the name is free for a new item (see
    // noteLeftByActions). False when nothing could be written.
    bool journalNameLeft(const QString& itemPath, const QString& itemID, const QString& movedBy);
    // Hands `record`, the record of the item `itemID` at `itemPath`, what
    // `carried` holds (see carryRecord), journaled first: a kill before the
    // database is written leaves the record as the pass held it. The pass's
    // way to write what an item's evaluation learned into a record other
    // than the one the walk met it by (where its actions left it, an output
    // they made) and into that one after a failure.
    void carryRecordAt(const QString& itemPath, const QString& itemID, platform::Dictionary& record,
                       const platform::Dictionary& carried);
    // Appends the change the walk's lookup made to a record (a "record" line:
    // the path of the name below the root, the change's word, the item's
    // identity, "record", the other name it names or ""), applied to the
    // records by the same function at replay. Earlier versions pass it over.
    void recordChanged(const Change& change) override;
    // Flushes the lines appended so far to disk and lets the journal go.
    void closeJournal();
    // Writes the lines queued (see "A line written" above) now: what they
    // tell is not worked out again from the lines around them.
    bool writeQueuedLines() { return journalQueued_.isEmpty() || appendToJournal(nullptr, 0); }
    // Whether a line could not be written (a full or read-only disk) since
    // the database was opened: the journal no longer holds all that was
    // done, so nothing more may be begun, and the database must not be
    // written over it (a write removes the journal, whose lines so far are
    // all that tells how far the actions got). A line cut short by the
    // failure is taken off again. An item the journal does not cover (no
    // journal kept, a path outside the root) is no failure.
    bool journalFailed() const { return journalFailed_; }
    // Puts the signatures of a journal left by an earlier process into the
    // records (made when missing); answers how many entries were replayed.
    // A line with an identity is replayed only while its path holds that
    // item, or nothing (it was renamed or moved away: its record then
    // carries the identity, so the next walk follows a rename); another
    // item now at that path is left alone.
    // A copy's note not followed by the completed line of its rule and item
    // goes into the item's record ("Copy Destinations"), while its path
    // holds that item (or any, without an identity); it is not counted.
    // A completed line's identity is the item the rule left at that path:
    // a record found there for another item (the one a script rewrote)
    // becomes that item's; the rule's progress on that record is cleared.
    // A step line not followed by a completed line of its rule, begun where
    // the step began, where it left the item or on the item it left (a run
    // that went on with it), goes into the record of the item the next
    // action began on ("Actions Done", with that item's identity and change
    // time, so that the walk judges the action under way, and with the
    // process it started while that runs), while that item stands there
    // inside the root, its name is free (renamed since: the walk follows it
    // there by its identity) or another item took the name (a rewrite by
    // the action: the item handed over becomes the rule's output).
    // Otherwise, when it stands outside the folder as left (a copy, a link,
    // an archive, a move out), the rule goes on with it there after the
    // walk (see takeProgressOutsideTheWalk) and counts as done on the item in
    // the folder; else it goes into the record of the item the last action
    // done inside the folder left, while that stands at its path as it was
    // left; when no action did, and the item the run began with still stands
    // at its path, the line is passed over and the rule runs again from its
    // first action (the notes of its copies keep them from being made
    // twice); otherwise the rule counts as done on the item it began with,
    // and the actions not done are logged as dropped. "output" lines become
    // output identities.
    int replayJournal();
    // One rule's entry in a record's "Actions Done": how many of its actions
    // are done, and its name when they were (empty in entries of earlier
    // versions, which hold the count alone).
    // Of a rule whose progress the journal replayed from a step line, the
    // action after `done` began on the item with identity `begunID` and
    // change time `begunChange` and no line tells that it ended: whether it
    // is done is judged where the item is next met (by the process
    // `process`, started at `processStart`, once that has ended). Empty in
    // entries of earlier versions and in those judged already.
    struct CutRule {
        int done = 0;
        QString ruleName;
        // How many actions the rule has; 0 when not known.
        int actionCount = 0;
        QString begunID;
        QString begunChange;
        platform::Dictionary handedValues;
        qint64 process = 0;
        quint64 processStart = 0;
        // With nothing under way: the item (identity and change time) as
        // the last action done left it, when known. While it stands so, the
        // rule goes on with it whether or not it still matches (an uncut
        // run never matches again between its actions); a changed item is
        // matched again.
        QString leftID;
        QString leftChange;
        // The rule stopped there because an action failed, not by a kill.
        bool failed = false;
        // What stopped it, as the log tells it.
        QString howCut() const { return failed ? QStringLiteral("failed") : QStringLiteral("was cut by a kill"); }
        // Nothing of the rule is under way any more: the action begun ended,
        // done or not, and no process of it is waited for; nor is it known
        // how the item stands.
        void endUnderWay()
        {
            begunID.clear();
            begunChange.clear();
            process = 0;
            processStart = 0;
            leftID.clear();
            leftChange.clear();
        }
        // The item as the last action done left it, by what stands for it:
        // the item the action under way began on, else the one it was left as.
        const QString& standingID() const { return begunChange.isEmpty() ? leftID : begunID; }
        const QString& standingChange() const { return begunChange.isEmpty() ? leftChange : begunChange; }
    };
    static CutRule cutRule(const platform::Value& stored);
    // How many of the cut rule's actions are done, judging the action under
    // way (when `rule` holds one) on the item at `path`, whose attributes
    // are `now` (none: nothing stands there): done when that is no longer
    // the item it began on as it stood then (rewritten, renamed, changed).
    static int actionsDone(const CutRule& rule, const QString& path, const std::optional<struct statx>& now);
    // Judges the action under way of `rule` once (see actionsDone): counts
    // it done when the item changed, saying so in the log under `shown`, and
    // forgets what it began on (kept as how the item was left when the item
    // is untouched).
    // Judges the copy to `target` under way of `rule` once: done when the
    // copy stands at its target (a copy is renamed there only whole), to be
    // made again otherwise, whatever became of its source.
    static void judgeCopyUnderWay(CutRule& rule, const QString& target, const QString& shown);
    static void judgeActionUnderWay(CutRule& rule, const QString& path, const std::optional<struct statx>& now,
                                    const QString& shown);
    // The attributes of the item at `path` (not followed when a link; its
    // type, inode, change time, size and birth time), or none when nothing
    // stands there. `flags`: more AT_* flags for statx.
    static std::optional<struct statx> statOf(const QString& path, int flags = AT_NO_AUTOMOUNT);
    static platform::Value cutRuleValue(const CutRule& rule);
    // Whether the script process `process` (started at `processStart`, see
    // platform::ProcessTable) that a killed run left running still runs. One
    // that has run longer than the bound every script has is ended first (its
    // action then counts as under way, judged on its file), so that a
    // script that never ends cannot keep its file busy for good.
    bool leftoverScriptRuns(qint64 process, quint64 processStart) const;
    // The bound, in seconds (ferloDefaultScriptTimeoutSeconds unless set).
    void setLeftoverScriptBound(double seconds) { leftoverScriptBound_ = seconds; }
    // Takes the progress of the rule with `signature` out of `record`
    // (the key goes with its last rule); whether there was any.
    static bool clearProgress(platform::Dictionary& record, const QString& signature);
    // The one change a completed rule makes to its item's record, in the
    // pass and in the replay of its "completed" line: the rule with
    // `signature` is done on the item, nothing of it is left to go on with
    // or to look for (its progress, its copies' notes), and no failure is
    // left to retry.
    static void completeRule(platform::Dictionary& record, const QString& signature);
    // Logs that the rule with `signature`, as `stored` in "Actions Done",
    // does not go on with the item at `item`: `where` says why. The action
    // under way is judged on what stands at `standsAt` (an absolute path;
    // "" when the item is gone).
    static void logProgressNotRun(const QString& signature, const platform::Value& stored, const QString& item,
                                  const QString& where, const QString& standsAt);
    // Gives `entry`, the record at `path` (absolute), to the item `itemID`
    // that stands there in place of the record's own (replaced in place, as
    // an editor saves): the same document saved over, for every rule alike.
    // The rules done stay done, and a rule a kill or a failure cut goes on
    // from where it stopped (matched again, as the file changed).
    static void giveRecordTo(platform::Dictionary& entry, const QString& itemID);
    // A rule a kill cut short on an item the walk does not meet: one an
    // action left outside the folder (a copy, a move out), or one in a
    // subfolder no rule enters.
    struct ProgressOutside {
        QString path;
        QString itemID;
        QString signature;
        CutRule cut;
        // The item's record, in a subfolder; empty outside the folder.
        platform::Dictionary record;
        // Where the run began inside the folder, and on what item: the
        // journal names the run by them.
        QString startPath;
        QString startID;
    };
    // After a complete walk: the progress the walk did not go on with, taken
    // out of the database (the caller goes on with it, or keeps it for a
    // later run): what the journal put into records in subfolders the walk
    // did not enter, and what it left outside the folder.
    std::vector<ProgressOutside> takeProgressOutsideTheWalk();
    // Keeps `progress` for the next run's walk (its item is busy).
    void keepProgressOutside(const ProgressOutside& progress);
    // Notes the record at `steps` (in a subfolder) as holding the progress of
    // the rule with `signature` (see Keys::progressInSubfolders): gone on
    // with by the walk when it enters the subfolder, else after it.
    void noteProgressInSubfolder(const QStringList& steps, const QString& signature);
    // Drops the progress outside the walk of the run of the rule with
    // `signature` begun at `startPath` on the item `startID`, which a
    // completed line tells was gone on with to its end; whether there was any.
    bool completeProgressOutside(const QString& startPath, const QString& startID, const QString& signature);

    // A line of the journal as replay reads it (FileDBJournal.cpp).
    struct JournalLine;

    // ---- Output identities ------------------------------------------------------------

    // Notes that the item with identifier `fileID` is the output of the rule
    // with `signature`: the walk adds that signature, and `known` (the rules
    // done on the item before, when it is the item the rule acted on), to
    // its record where it meets it (outputSignatures), within
    // movedEntryLifetime. An identifier that is
    // not lasting (a volume that keeps no birth times and gives no file
    // handles) names its item only while this process knows the item is
    // linked: it is held in memory for this run and never stored, as a new
    // file could take the inode once the output is deleted.
    void noteOutputIdentity(const QString& fileID, const QString& signature,
                            const platform::Array& known = platform::Array());
    bool hasOutputIdentities() const;
    // The signatures noted for `fileID`; empty for none. A note stays until
    // it expires: an item linked under several names is met at each.
    platform::Array outputSignatures(const QString& fileID) const;
    // Drops the output identities noted longer than movedEntryLifetime ago;
    // done before a walk, so that none it meets has outlived that.
    void expireOutputIdentities();

    // ---- Functions on the dictionaries (FileDBEntries.cpp) ------------------------------

    // The entry for `name` in `contents` (the "Contents" of directory
    // `directory`), following a file renamed outside the system through
    // `fileMap`; made when needed, and marked. *changed is set when the
    // tables changed. `itemStat`: the item's statx just read by the caller
    // (see ComVantorel_FerloRuleEngine::fileIDForStat), or none to read it.
    // `directoryFd`: the caller's descriptor of `directory`, of which it is
    // asked whether a renamed file's old name is gone; -1 to ask the path.
    static platform::Dictionary fileDBEntryForName(platform::Dictionary contents,
                                                   const std::optional<platform::Dictionary>& fileMap,
                                                   const QString& directory, const QString& name, bool* changed,
                                                   const struct statx* itemStat = nullptr, int directoryFd = -1,
                                                   ComVantorel_FerloRecordChanges* changes = nullptr);
    // The record of the item that stands at `path` now (an absolute path
    // below the root, where an action left it), found as the walk finds
    // it (following its item, see fileDBEntryForName) or made, with the
    // folders' records above it; marked, so that the database the pass
    // writes holds it whether or not the walk meets it. Empty when the path
    // is not below the root or nothing stands there.
    platform::Dictionary recordOfItemAt(const QString& path);
    // The steps below the root of the absolute `path` that may name a
    // record; empty when it is not below the root or cannot name one.
    QStringList recordSteps(const QString& path) const;
    // The path of `name` in `directory` (which may end in "/", as the root does).
    static QString childPath(const QString& directory, const QString& name);
    // Puts `record`, the record of an item that left another name of the
    // folder of `contents` (taken out of it already), at `to`, where the
    // item stands now, forgetting what it knew of the old name; onto a
    // record of the same item there (a hard link's), it leaves that one its
    // signatures instead. Whether it went there. The walk's lookup and the
    // journal's replay move records with it alike.
    static bool followRecord(platform::Dictionary& contents, platform::Dictionary record, const QString& to);
    // A new record for the item `itemID` at `name` in `contents`, in place of
    // the one whose item left the name; it keeps what the name tells.
    static platform::Dictionary freshRecord(platform::Dictionary& contents, const QString& name,
                                            const QString& itemID);
    // `record` learns that the rules with `signatures` are done on its item.
    static void learnSignatures(platform::Dictionary& record, const platform::Array& signatures);
    // `record` no longer counts the rules with `signatures` as done.
    static void forgetSignatures(platform::Dictionary& record, const platform::Array& signatures);
    // Appends to `signatures` those of `more` it does not hold.
    static void appendMissing(platform::Array& signatures, const platform::Array& more);
    static bool updateFileMapEntry(const std::optional<platform::Dictionary>& fileMap, const QString& fileID,
                                   const QString& name);
    static void markFileMapEntry(const std::optional<platform::Dictionary>& fileMap, const QString& fileID);
    // Notes that the item of `record` no longer stands at the record's name
    // (see Keys::dateMoved).
    static void noteGoneFromName(platform::Dictionary& record);
    // What a pass, and the replay of its journal alike, make of the record
    // of an item a rule's actions took away from its name (the line of
    // journalNameLeft): the move is counted, the name is left, and the
    // matches are forgotten, so that an item later at the name is new.
    static void noteLeftByActions(platform::Dictionary& record, const QString& movedBy);
    // Counts a move of the item of `from` in `entry` (the cycle guard's
    // count, see Keys::movedCount), by the rule named `movedBy` ("" unknown).
    static void countMove(platform::Dictionary& entry, const platform::Dictionary& from, const QString& movedBy);
    // What countMove writes into `entry`, as a dictionary to carry.
    static platform::Dictionary movedState(const platform::Dictionary& from, const QString& movedBy);
    // The one merge of what is carried into a record, in the pass and in
    // the replay of its journal: the rules named by the "Rule Signature" of
    // `carried` are learned (see learnSignatures), those its
    // Keys::signaturesTakenBack names are forgotten, the progress of its
    // "Actions Done" is set rule by rule, and every other key (a failure's
    // text and times, the cycle guard's count) is set as it stands.
    static void carryRecord(platform::Dictionary& record, const platform::Dictionary& carried);
    // What carries the failure `record` holds (Keys::failure) into another record.
    static platform::Dictionary failureCarried(const platform::Dictionary& record);
    // What carries the progress `cut` of the rule with `signature` into a record.
    static platform::Dictionary progressCarried(const QString& signature, const CutRule& cut);
    // Forgets what `record` knew of rules matching its item: whatever stands
    // at its name is another item.
    static void forgetMatches(platform::Dictionary& record);
    // A record or map entry a walk saw is marked on the dictionary itself
    // (platform::Dictionary::setMarked), not by a "Mark" key: a key would
    // make each of a large database's records grow while the walk runs. A
    // "Mark" key read from a file (a walk stopped before garbage collection
    // left it) marks as well; unmarking clears both.
    static bool isMarked(const platform::Dictionary& entry);
    static void unmark(platform::Dictionary& entry);
    // Breadth first over `contents` (rooted at `rootPath`), into folders
    // whose entries carry "Cover", until the block answers false.
    static void enumerateFileDBTree(const platform::Dictionary& contents, const QString& rootPath,
                                    const TreeBlock& block);
    // Makes the file data's descendant lookup use fileDBEntryForName;
    // done by every database made, so callers need not.
    static void installEntryLookup();

    // Whether the record key `key` is `known` (one of Keys): by address
    // first, as the records a walk makes hold the Keys' own texts, then by
    // its first character before the rest, as many keys share a length.
    static bool isKey(const QString& key, const QString& known)
    {
        return key.size() == known.size()
               && (key.constData() == known.constData()
                   || (!key.isEmpty() && key.front() == known.front() && key == known));
    }

private:
    ComVantorel_FerloFileDB(QString rootPath, platform::Dictionary root);
    static std::unique_ptr<ComVantorel_FerloFileDB> load(const QString& rootPath, const QString& filePath,
                                                        bool keepsDamageAside);
    platform::Dictionary contentsTable();
    // What garbage collection does to a descended folder once its contents are
    // done (its stale entries dropped): lowers its "Predicted Process Time"
    // to its children's earliest and ORs their "Should Poll" into its own.
    void foldFolderTimes(platform::Dictionary entry);
    // Writes the journal line of the item at `itemPath` at `p` (room for
    // its fields at their longest encoded, see PercentEncoder), with the
    // rule signature already percent-encoded; answers where the next byte
    // goes, or null, with nothing written, when the item lies outside the root.
    char* writeJournalLine(char* p, const QString& itemPath, const QString& itemID,
                           const QByteArray& encodedSignature) const;
    // Puts `signature` into the record at `steps` below the root (see replayJournal).
    // What a name the replay points the file map at is to the item: where a
    // run began on it, where an action left it, or where it stands now.
    enum class MapPlace { runStart, left, present };
    // `goneFrom`: what `steps` was to the item, should it be gone from there.
    bool replayLine(const QStringList& steps, const QString& signature, const QString& itemID,
                    MapPlace goneFrom = MapPlace::left);
    // What another item standing at the name a progress was left at is to it.
    enum class OtherItemAtName {
        // The progress does not go there.
        refused,
        // The action under way wrote it (a script's rewrite): the progress is its.
        isRewrite,
        // Not the action's doing: the record keeps the progress with its own
        // item, for the walk to follow (renamed), or, that item gone, for the
        // item saved at the name (that one saved over).
        leftToTheWalk,
    };
    // Puts the progress `cut` of the rule with `signature` into the record of
    // the item at `left` below the root whose identity is `leftID`, while
    // that stands there or the name is free, or as `other` says when
    // another item stands there; false when it does not go there.
    bool putProgress(const QStringList& left, const QString& leftID, const QString& signature, const CutRule& cut,
                     OtherItemAtName other);
    // The journal's lines, of rules named by their keys or in full, in order;
    // those that cannot be read passed over.
    std::vector<JournalLine> readJournalLines() const;
    // A replay's lines gathered (FileDBReplay.cpp).
    struct Replay;
    // Takes one line of the journal into the replay, in the journal's order.
    void takeLine(Replay& replay, JournalLine&& line);
    // A completed line: the rule is done on the item, its notes and steps
    // of that run are moot, and where the actions left the item follows.
    void replayCompleted(Replay& replay, JournalLine&& line);
    // After the lines: the copies begun and the runs not completed go into
    // records; answers how many copies were noted.
    int replayUnfinished(Replay& replay);
    // Notes, from the runs of `lines`, which items an action replaced by
    // another at the same path (a rewrite): see sameItem.
    void noteSuccessors(const std::vector<JournalLine>& lines);
    // Whether the identities name one item as the journal's actions made it
    // (equal, or one replaced the other by rewrites), and the last identity
    // the journal knows `itemID` by.
    bool sameItem(const QString& earlier, const QString& later) const;
    QString latestOf(const QString& itemID) const;
    // Points the file map's entry of `itemID` at `name`, in a replay, unless
    // the replay pointed it at a place that tells more (see MapPlace).
    void pointMapAt(const QString& itemID, const QString& name, MapPlace place);
    // The key that stands for the rule with `signature` in the lines of the
    // journal file now open, declared there first when it is not yet (see
    // the file format); empty when the journal cannot be written.
    QByteArray ruleKey(const QString& signature, const QString& ruleName = QString(), int actionCount = 0);
    // Appends a line of five fields about the item at `itemPath` (its path
    // below the root, `second`, its identity, `kind`, `last`); false when it
    // is not below the root, no journal is kept or the line was not written.
    bool journalItemLine(const QString& itemPath, QStringView second, const QString& itemID, QStringView kind,
                         QStringView last);
    // The first two fields of a rule's line on the item at `itemPath`: its
    // path below the root and the rule's key (see ruleKey); none when the
    // item is outside the root or the journal cannot be written.
    struct RuleLineHead {
        QStringView below;
        QString key;
    };
    std::optional<RuleLineHead> ruleLineHead(const QString& itemPath, const QString& signature,
                                             const QString& ruleName = QString(), int actionCount = 0);
    // Adds a step line to the rule parts not known completed: it stands for
    // the earlier step of its run.
    void addStep(std::vector<JournalLine>& parts, JournalLine step) const;
    // Puts a rule part the journal does not show completed into the record
    // of the item it left (see replayJournal); whether a record took it.
    bool replayStep(const JournalLine& part);
    // A name the pass noted its rule's actions took the item `itemID` away
    // from (see journalNameLeft): its record, while that item's, as the pass
    // left it.
    void replayNameLeft(const QStringList& steps, const QString& itemID, const QString& movedBy);
    // A change the walk's lookup made to a record, made again (see recordChanged).
    void replayRecordChange(const JournalLine& line);
    // The rule of the step `part` is done with the item where its run
    // began: the record there learns it, or, where a move of the rule's took
    // the item itself away, the name is left (see replayNameLeft).
    bool replayDoneAtItsName(const JournalLine& part);
    // What a pass carried into a record, carried again (see carryRecordAt).
    void replayCarried(const JournalLine& line);
    // Gives the record at `to` the signatures of the record at `from`, when
    // that is the record of the item `itemID` (which actions moved from
    // there to there): as the walk carries a record with its item.
    void carrySignatures(const QStringList& from, const QStringList& to, const QString& itemID);
    // Puts a copy's note into the record at `steps` (see replayJournal).
    bool replayCopyDestination(const QStringList& steps, const QString& signature, const QString& itemID,
                               const QString& target);
    // The record at `steps` below the root, when it is another item's than
    // `itemID` and that item stands under another name of the folder (the
    // user renamed it, swapped names), goes to that name, as the walk that
    // meets the item there takes it: the name is the replay's to fill for
    // `itemID`, and the other item keeps what it knew. Not to a backup
    // beside the item at the name (a rewrite's original). Whether it moved.
    bool moveRecordToItsItem(const QStringList& steps, const QString& itemID);
    // The "Contents" of the folder whose record holds the record at `steps`
    // below the root (made when that folder's record has none), and the
    // folder's path in *directory; none when a folder's record is missing.
    std::optional<platform::Dictionary> contentsHolding(const QStringList& steps, QString* directory = nullptr);
    // The "Contents" of the folder record `folder`, made when it has none.
    platform::Dictionary folderContents(platform::Dictionary& folder);
    // The record at `steps` below the root; empty when there is none.
    platform::Dictionary recordAt(const QStringList& steps);
    // The record at `steps` below the root, made (with the folders' records
    // above it) when missing; a record made for the last step is given
    // `itemID` when known.
    platform::Dictionary replayedEntry(const QStringList& steps, const QString& itemID);
    // Where the path below the root begins in `itemPath`; -1 when the item
    // is not below the root.
    qsizetype belowRootStart(const QString& itemPath) const;
    // Appends the bytes of complete lines to the journal (see
    // journalSyncInterval), after those queued.
    bool appendToJournal(const char* bytes, qsizetype size);
    // Queues lines that only tell what the pass did with records, to go
    // with the next line appended (see "A line written" above).
    bool queueInJournal(const char* bytes, qsizetype size);
    // Appends the bytes in one write, taken off again when it fails.
    bool writeToJournal(const char* bytes, qsizetype size);
    // The journal open for appending, opened again when it was removed.
    int journalDescriptor();
    // Removes the journal, whose lines the database file now holds.
    void removeJournal();

    platform::Dictionary root_;
    std::optional<platform::Dictionary> mapTable_;
    QString rootPath_;
    QString journalPath_;
    platform::FileDescriptor journal_;
    QByteArray journalQueued_;
    static constexpr qsizetype journalQueueBound = 64 * 1024;
    bool journalUnsynced_ = false;
    bool journalFailed_ = false;
    // Output identities that are not lasting, for this process only (see
    // noteOutputIdentity): identifier -> rule signature.
    QHash<QString, platform::Array> transientOutputs_;
    // The stored ones by identifier, as of the last expiry and notes since:
    // the walk asks for every item it meets.
    QHash<QString, platform::Array> storedOutputs_;
    // While a journal is replayed: identity -> the one an action replaced it
    // by at its path (see noteSuccessors).
    QHash<QString, QString> successors_;
    // And the item a step of a rule last left at a path: (absolute path,
    // rule signature) -> identity.
    QHash<QPair<QString, QString>, QString> leftAt_;
    // And the records a follow took a name from, by their items' identities,
    // until a later follow puts them where their items stand.
    QHash<QString, platform::Dictionary> displacedRecords_;
    // And the identities it pointed the file map at, with the MapPlace.
    QHash<QString, MapPlace> mapPlaces_;
    // Each rule's short key, and the rules declared in the journal file now
    // open (true: with their name and size), see ruleKey.
    QHash<QString, QByteArray> ruleKeys_;
    QHash<QString, bool> declaredRules_;
    std::chrono::steady_clock::time_point journalSynced_;
    // The facts of the pass whose lookup tells this database its changes
    // (see rootFileData): told to stop when the database goes first.
    std::weak_ptr<ComVantorel_FerloFolderFacts> journaledFacts_;
    bool isDirty_ = false;
    double leftoverScriptBound_ = ferloDefaultScriptTimeoutSeconds;
};
