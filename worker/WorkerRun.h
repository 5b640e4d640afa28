#pragma once

#include "worker/SchedulerConnection.h"
#include "worker/Sleeper.h"

#include "model/engine/FileDB.h"
#include "model/files/FileData.h"
#include "model/files/Folder.h"
#include "model/rules/RuleListSnapshot.h"
#include "model/rules/RuleMatcher.h"
#include "model/rules/RuleSet.h"
#include "pemmet/PathSet.h"
#include "pemmet/Sequence.h"
#include "pemmet/Time.h"
#include "platform/core/Date.h"
#include "platform/core/Value.h"
#include "platform/files/FileIdentity.h"
#include "platform/files/OpenFileIndex.h"
#include "platform/files/TrashDirectory.h"
#include "platform/ipc/DBusProxy.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <memory>
#include <optional>
#include <vector>

class ComVantorel_FerloChildFileDataEnumerator;
class ComVantorel_FerloEventLogger;
class ComVantorel_FerloFileDB;

// One run of the background worker `ferloworker` over one watched folder:
// take the folder's lock, load its rules (or, for the Trash, the Trash
// settings), walk its directories in passes until nothing is due within a
// minute, remember per file what was done in the folder's file database, and
// tell the scheduler when to run next. All state of a run lives here; the
// program makes one object (see ComVantorel_FerloWorkerMain).
//
// The class is implemented in several files:
//   WorkerRun.cpp             start-up: lock, set-up, folder, settings, rules
//   WorkerPassLoop.cpp        the run, the directory procedure, the pass loop,
//                             the scheduler conversation, the Trash size limit
//   WorkerTraversal.cpp       one walk of a directory tree
//   WorkerItemMoves.cpp       where the walk's item went: its record follows
//                             it, moves counted, carried signatures stored
//   WorkerFileEvaluation.cpp  the decision for one item: rules and actions
//   WorkerRuleProgress.cpp    where actions left the item, the journal's
//                             step lines, rules a kill cut short
//   WorkerDownloadPurge.cpp   incomplete and duplicate downloads, error retries
//   WorkerTrashUpkeep.cpp     the Trash: purge by age and size, trim, removal
//   WorkerAppSweep.cpp        the Trash: app sweep of trashed applications,
//                             put-back offers, other users' uninstalls
//
// Time comes from the process clock (platform::Clock) and every pause from
// the sleeper, so a test drives whole runs without waiting.
class ComVantorel_FerloWorkerRun {
public:
    using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

    // Seconds: how far ahead something due keeps the passes going, the grace
    // period of duplicate downloads, how recent a move must be to count as a
    // cycle, how long the walk goes between questions to the scheduler.
    static constexpr double dueWindow = 60.0;
    static constexpr double dupeGracePeriod = 180.0;
    static constexpr double staleMoveAge = 1800.0;
    static constexpr double runningCheckInterval = 5.0;
    static constexpr double busyWindow = 10.0;
    static constexpr qint64 moveCycleCount = 6;
    // Sleeps before the first pass.
    static constexpr double settleDelay = 2.0;
    static constexpr double trashSettleDelay = 1.0;

    ComVantorel_FerloWorkerRun(QString folderIdentifier, bool forced,
                               std::shared_ptr<ComVantorel_FerloSchedulerConnection> scheduler,
                               std::shared_ptr<ComVantorel_FerloSleeper> sleeper);
    ~ComVantorel_FerloWorkerRun();
    ComVantorel_FerloWorkerRun(const ComVantorel_FerloWorkerRun&) = delete;
    ComVantorel_FerloWorkerRun& operator=(const ComVantorel_FerloWorkerRun&) = delete;

    // ---- Start-up (WorkerRun.cpp) ---------------------------------------------------

    // How long a script a killed run left running may run before it is
    // ended (see ComVantorel_FerloFileDB::leftoverScriptRuns).
    void setLeftoverScriptBound(double seconds) { leftoverScriptBound_ = seconds; }
    // Tests only: a stall between starting a script's process and noting it
    // (see ComVantorel_FerloActionProcessNotes::setStallBeforeNoting).
    void setScriptStartStall(int milliseconds) { scriptStartStallMs_ = milliseconds; }
    // Nice value 1 (not on forced runs).
    void lowerProcessPriority();
    // Takes the folder's lock without waiting; false when another worker has it.
    bool acquireFolderLock();
    void closeLockFile();
    int lockDescriptor() const { return lockDescriptor_; }
    // One-time set-up; false ends the run with status 0 (before the
    // worker's first call to the scheduler, which retries it with its
    // back-off, and runs it again when a volume is mounted there).
    bool setUpWorker();
    // Whether the folder stands on the volume its records were made on
    // (see platform::VolumeMark): a folder whose disk is unplugged or whose
    // share is not mounted leaves its empty mount point at its path, which
    // is not the folder. Opens the folder's database for the run to take
    // (loadDatabase). Not asked of the Trash, whose folders are the volumes'.
    bool standsOnItsVolume();
    bool resolveSourceFolder();
    // "ScanInvisibles", then the Trash settings or the rules. Between passes
    // a rules file that cannot be read leaves the previous rules in force.
    bool reloadFolderSettings();
    void loadTrashSettings();
    bool loadFolderRuleSet();
    QStringList scanDirectories() const;

    // ---- The run (WorkerPassLoop.cpp) -------------------------------------------------

    // Every directory, end-of-run work, metrics, "Done processing folder".
    void run();
    // The exit status of a run whose records could not all be kept: the
    // journal could not take a line (a full or read-only disk), or the file
    // database could not be written at its end. The scheduler takes it as a
    // failed run and runs the folder again along its error back-off; what
    // the journal holds tells the next run how far the actions got.
    static constexpr int recordsNotKeptStatus = 2;
    // Whether this run's records could not all be kept (see recordsNotKeptStatus).
    bool recordsNotKept() const { return journalUnwritable_ || databaseUnwritten_; }
    // The changed paths of `directory`; none means walk everything.
    std::shared_ptr<ComVantorel_PemmetPathSet> fetchFileEvents(const QString& directory);
    void computeTrashSizeLimit(const QString& trashDirectory);

    // ---- Traversal (WorkerTraversal.cpp) ----------------------------------------------

    void processDirectory(ComVantorel_FerloFileDB& database, const platform::Dictionary& context,
                          const std::shared_ptr<ComVantorel_PemmetPathSet>& events);
    std::shared_ptr<ComVantorel_PemmetPathSet> expandEventPaths(const std::shared_ptr<ComVantorel_PemmetPathSet>& events,
                                                                const QString& root) const;

    // ---- Per-file evaluation (WorkerFileEvaluation.cpp) -------------------------------

    // Answers whether the walk descends into the item.
    bool processFile(const FilePtr& file, const FilePtr& rootData);

    // ---- Downloads and retries (WorkerDownloadPurge.cpp) ------------------------------

    bool purgeDuplicateOrIncompleteDownload(const FilePtr& file, const FilePtr& rootData);
    // Stamps the error times; with `retry`, lowers errorFireTime_ to the
    // item's next retry along the error sequence. Answers that retry time
    // (seconds since the reference date), or never without one.
    double recordExecutionError(platform::Dictionary& record, bool retry);
    // Whether the item at `path` failed earlier in this run and its retry
    // is not due yet; if so, errorFireTime_ is lowered to that retry.
    bool waitsForErrorRetry(const QString& path);
    static double retryDelayForElapsed(ComVantorel_PemmetSequence& sequence, platform::Date first,
                                       platform::Date last);

    // ---- Trash upkeep (WorkerTrashUpkeep.cpp, WorkerAppSweep.cpp) -------------------------

    // An oversize item is deleted this long after it was trashed
    // ("TrashOversizeFileBehavior" 1).
    static constexpr double oversizeGracePeriod = 300.0;

    // Each answers whether it changed the database.
    bool processTrashItem(const FilePtr& file, const std::optional<platform::Dictionary>& parentContents,
                          const std::optional<platform::Dictionary>& fileMap);
    bool trimTrashToSize(ComVantorel_FerloFileDB& database);
    bool processUninstallLogEntries(ComVantorel_FerloFileDB& database);
    bool restoreSweptFilesIfReinstalled(const QString& name, platform::Dictionary& record);
    // Hands the app-sweep entries collected during the run to the uninstall log.
    void appendUninstallLogEntries(const platform::Array& entries);
    // The helper's app-sweep server, cached once found; none while the
    // helper is not running (asked again on the next call).
    std::optional<platform::DBusProxy> sweeperServerProxy();

    // ---- State, for the program and for tests ----------------------------------------------

    const QString& folderIdentifier() const { return folderIdentifier_; }
    bool forced() const { return forced_; }
    bool aborted() const { return aborted_; }
    const ComVantorel_FerloFolder::Ptr& folder() const { return folder_; }
    const ComVantorel_FerloRuleSetPtr& ruleSet() const { return ruleSet_; }
    quint32 folderFlags() const { return folderFlags_; }
    quint64 directoryDepth() const { return directoryDepth_; }
    quint64 trashSizeLimit() const { return trashSizeLimit_; }
    const platform::Dictionary& trashSettings() const { return trashSettings_; }
    // The metrics sent at the end of the run (empty before).
    const platform::Dictionary& sentMetrics() const { return sentMetrics_; }
    // The requested time of the run, seconds since the reference date.
    double requestedTime() const { return requestedTime_; }
    // How many passes each directory ran, in order.
    const QList<int>& passCounts() const { return passCounts_; }

private:
    struct EnumeratorStack;
    // One walk of a directory tree: what it looks at and where it stands.
    struct Walk;

    void processOneDirectory(const QString& path);
    // The pass loop of one directory; answers whether any pass ran.
    bool runPasses(ComVantorel_FerloFileDB& database, const QString& directory, const QString& dbPath,
                   std::shared_ptr<ComVantorel_PemmetPathSet> events);
    void sendMetrics();
    void logException(const QString& line) const;
    std::unique_ptr<ComVantorel_FerloFileDB> loadDatabase(const QString& directory, QString* dbPath);
    // The database of the Trash directory whose items folder is `directory`,
    // taken over from an earlier name when it has none yet; null for none.
    std::unique_ptr<ComVantorel_FerloFileDB> loadTrashDatabase(const QString& directory, QString* dbPath);

    // Traversal steps. The walk's set-up: the change set, the root's file
    // data, its enumerator; false when the folder cannot be walked.
    bool beginWalk(ComVantorel_FerloFileDB& database, const platform::Dictionary& context,
                   const std::shared_ptr<ComVantorel_PemmetPathSet>& events, Walk& walk);
    // One item the walk offers: its record found (following its item),
    // looked at or passed over, evaluated, the records of where its actions
    // left it stored. False ends the walk.
    bool walkItem(Walk& walk, ComVantorel_FerloChildFileDataEnumerator& walker, const FilePtr& file);
    // What the output identities noted tell of the record's item.
    void learnOutputSignatures(platform::Dictionary& record);
    // Whether the walk looks at the item at `path` (due, changed, forced).
    bool isLookedAt(const Walk& walk, const QString& path, const platform::Dictionary& record, bool isFolder) const;
    // Evaluates the item and descends into it when its rules say so; false
    // ends the walk (the run was aborted).
    bool evaluateWalkedItem(Walk& walk, ComVantorel_FerloChildFileDataEnumerator& walker, const FilePtr& file,
                            platform::Dictionary& record, bool isFolder);
    void logItemException(const FilePtr& file, const QString& reason);
    // Lowers the pass's fire time to the item's, and notes its polling.
    void noteItemDue(const platform::Dictionary& record);
    // After a complete walk: the rules cut outside it, garbage collection.
    void endWalk(ComVantorel_FerloFileDB& database);
    bool stillRunning(double* lastRunningCheck);
    // The busy test of the walk, with the busy retry it schedules.
    bool isBusyItem(const FilePtr& file, platform::Dictionary& record);
    // Holds a busy item back: logged, "Found Busy Time", the busy retry.
    void holdBackBusyItem(const FilePtr& file, platform::Dictionary& record);
    // Whether another process has the item open, from a scan of all open
    // files made at most runningCheckInterval seconds ago.
    // `attributes`: the item's, as the walk read them.
    bool isOpenElsewhere(const FilePtr& file,
                         const std::optional<ComVantorel_FerloFileData::PosixAttributes>& attributes);
    // The same asked now of the item at `path`, right before actions change
    // it (the scan may be older than a download that began since), given
    // `item`, its attributes just read by statItemNow.
    bool isOpenElsewhereNow(const QString& path, const std::optional<struct statx>& item);
    // The item's attributes as the busy test and the journal's identifier
    // read them (link not followed, change and birth times asked); none when it cannot
    // be read. `flags` adds to the statx flags (AT_NO_AUTOMOUNT).
    static std::optional<struct statx> statItemNow(const QString& path, int flags = 0);
    // The same for an item about to be acted on: the walk's current item is
    // read relative to the folder the walk opened (as fresh, without walking
    // its path again), any other by path.
    std::optional<struct statx> statActedItemNow(const QString& path) const;
    // The index of open files of the run, made when first needed.
    platform::OpenFileIndex& openFileIndex();
    // `walker` is the enumerator that offered `file`, as the item was offered.
    bool descendInto(const FilePtr& file, const ComVantorel_FerloChildFileDataEnumerator& walker,
                     const QString& rootPath, EnumeratorStack& stack);
    void trackMovedItem(const FilePtr& file, const ComVantorel_FerloChildFileDataEnumerator& walker,
                        platform::Dictionary& record, const QString& originalPath,
                        const std::optional<platform::Dictionary>& parentContents);
    // What stands now at `originalPath`, the name under which `walker`
    // offered its last item: nothing, that very item (volume, inode and birth
    // time as the walk read them), or another item, whose attributes are
    // then in *holder.
    enum class NameHolder { nothing, walkedItem, anotherItem };
    static NameHolder holderOfName(const ComVantorel_FerloChildFileDataEnumerator& walker,
                                   const QString& originalPath, struct statx* holder);
    // After actions that changed the item and left its data at `path`, the
    // walked item's name: the record follows what the actions left there (a
    // rewrite) or marks the item gone from it.
    void trackItemLeftAtItsName(const ComVantorel_FerloChildFileDataEnumerator& walker, platform::Dictionary& record,
                                const QString& path);
    // The record of an item that actions rewrote at its name `name` in
    // `directory`, given to the item that now stands there (attributes
    // `holder`).
    // A new record for the item `itemID` that an action put at `name` of the
    // folder `directory` (whose records are `contents`), in place of the
    // record of another item there.
    platform::Dictionary freshRecordAt(platform::Dictionary& contents, const QString& directory, const QString& name,
                                       const QString& itemID);
    void adoptRecord(platform::Dictionary& record, const QString& directory, const QString& name,
                     const struct statx& holder);
    // Gives the item now at `name` in `directory` (attributes `holder`) in
    // `contents` a fresh record that counts the move of `record`'s item,
    // just marked.
    void carryMoveTo(const platform::Dictionary& contents, const platform::Dictionary& record,
                     const QString& directory, const QString& name, const struct statx& holder);
    // The record of an item that left its name `path` by the actions: the
    // move counted and dated (the next walk gives the name's new file a
    // record of its own, and the count guards against cycles), its matches
    // forgotten; journaled, so that a kill before the database is written
    // leaves the name as free.
    void markMovedAway(platform::Dictionary& record, const QString& path);
    // Hands `record`, that of the item at `path`, what `carried` holds (see
    // ComVantorel_FerloFileDB::carryRecord), journaled when the run keeps a
    // journal: the rules done, a failure, the moves the cycle guard counts.
    void carryInto(const QString& path, platform::Dictionary& record, const platform::Dictionary& carried);
    // Forgets what the record's item matched and when, and its errors.
    void forgetMatches(platform::Dictionary& record);
    // Whether the path `directory` still leads to the folder the run set out
    // to process (rootIdentity_); true when that was not known.
    bool isStillTheProcessedFolder(const QString& directory) const;
    // Whether the walk's path check of the folder holding `file` is made
    // for each item it offers: so in runs whose walk itself removes items
    // (the Trash, incomplete downloads); elsewhere once per folder, and
    // again before rule actions (mayActOnWalkedItem).
    bool checksEachItemsFolder() const;
    // Right before actions change the walk's current item `file`: whether
    // the path of its folder still leads to the folder the walk read it
    // from. When not, the run stops (stopForChangedFolder).
    bool mayActOnWalkedItem(const FilePtr& file);
    // Actions act by path: once a folder being processed was moved, removed
    // or replaced (by a link to another folder, say), its path leads
    // elsewhere and nothing more is done. Logs the folder and ends the run.
    void stopForChangedFolder(const QString& path);
    // Raised where a rule's next action would begin, or where its run
    // ended, once the journal could not take a line: the action's record
    // could not be kept (see ComVantorel_FerloFileDB::journalFailed).
    struct RecordsUnkept {
        QString ruleName;
        int done = 0;
    };
    bool journalUnwritable() const { return database_ && database_->journalFailed(); }
    // The rule stopped as `stop` tells on the item `shown`: logged, and the
    // run ends without writing the database, whose journal is what tells
    // the next run how far the actions got.
    void stopForUnkeptRecords(const QString& shown, const RecordsUnkept& stop);
    // Once the journal of `database` failed: the run stops, and neither
    // this pass nor the end of the run writes the database (a write would
    // remove the journal); logged once.
    void keepJournalAlone(const ComVantorel_FerloFileDB& database);

    // Evaluation steps.
    // The hidden-item and no-active-rules gates; true when the item is left alone.
    bool skipsItem(const FilePtr& file, platform::Dictionary& record);
    // What the evaluation asks of a matched rule, worked out once per rule
    // set read: formatting its conditions and actions for every matched
    // item cost more than many an action. The worker's rules are its own,
    // decoded from the rules file when the set is read (at start and after
    // every pause between passes); nothing in the worker edits them, so
    // answers kept until the set is read again cannot go stale.
    struct RuleFacts {
        QString signature;
        bool requiresExtraPass = false;
        bool alwaysRun = false;
        int actionCount = 0;
    };
    const RuleFacts& factsOf(const ComVantorel_FerloRule& rule);
    // One matcher per entry of `rules`, made again when the set gives another list.
    std::vector<ComVantorel_FerloRuleMatcher>& matchersFor(const ComVantorel_FerloRuleListSnapshot::List& rules);
    // `context` is the pass's context the item carries. The active rules in
    // order: match, skip the actions of a rule whose signature the item
    // knows, run them, record the outcome; then record the item's.
    void evaluateRules(const FilePtr& file, platform::Dictionary& record, platform::Dictionary& context,
                       bool countsAsForced, bool* recurse);
    struct ErrorText;
    struct ItemEvaluation;
    struct ActionRun;
    // Where one rule leaves an item's evaluation: the rule did not match
    // (or cannot run), it ran and the item goes on to the next rules (a
    // Continue), or the evaluation ends with it.
    enum class RuleStep { notMatched, goOn, stop };
    // Matches the rule at `index` of `rules` against the item, and runs its
    // actions when it matches and is not done on the item.
    RuleStep evaluateRuleAt(ItemEvaluation& item, const ComVantorel_FerloRuleListSnapshot::List& rules,
                            std::vector<ComVantorel_FerloRuleMatcher>& matchers, std::size_t index);
    // The index in `rules` of the first active rule whose progress the
    // item's record holds (a kill or a failure cut it); the count of
    // `rules` for none.
    std::size_t heldRuleIndex(ItemEvaluation& item, const ComVantorel_FerloRuleListSnapshot::List& rules);
    // One rule on its way through an item's evaluation.
    struct RuleMatch {
        const ComVantorel_FerloRuleListSnapshot::Entry& entry;
        ComVantorel_FerloRuleMatcher& matcher;
        platform::Date date;
        double predicted = pemmetMaxTimeInterval;
        bool poll = false;
    };
    // Whether the rule matches the item; a raised evaluation error is
    // logged as the item's event and raised again as reported.
    bool matchRule(ItemEvaluation& item, RuleMatch& match);
    // True when the evaluation ends at this rule without running its
    // actions: the item knows its signature (only the match date is
    // updated), or its failed actions wait for their retry.
    // A rule going on from its progress (`resumed`) waits for its retry alone.
    bool skipsKnownSignature(ItemEvaluation& item, const RuleMatch& match, const RuleFacts& facts, bool resumed);
    // Whether the rule, which does not match the item, goes on with it all
    // the same: its record holds the rule's progress, and the item stands
    // as the last action done left it (an uncut run never matches again
    // between its actions, and one of them may make it match no more).
    bool goesOnAsLeft(ItemEvaluation& item, const ComVantorel_FerloRule& rule);
    // Runs the rule's actions (all of them, or those that always run).
    // Raises when the item's folder changed or the item was opened since the scan.
    // Where a rule a kill cut short on the item goes on (its record's
    // "Actions Done", in whichever run the kill was): the first action not
    // done, and what the actions done handed the later ones. The action
    // that was under way is judged here, once: done when the item no longer
    // stands as it was handed over (rewritten, renamed, changed), to run
    // again when it is untouched; while the process it started still runs,
    // the item is busy. None when the record holds no progress of the rule.
    struct Resumption {
        int from = 0;
        platform::Dictionary handedValues;
        bool busy = false;
    };
    std::optional<Resumption> resumption(ItemEvaluation& item, const RuleFacts& facts);
    ActionRun runActions(ItemEvaluation& item, ComVantorel_FerloRule& rule, const RuleFacts& facts,
                         const std::optional<Resumption>& resumed);
    // Before the rule's first action (`done` 0, or the first not done when
    // it goes on) and after each of its actions, the `done`-th of which left
    // the item at `left` (attributes `leftNow`, none when unreadable): notes
    // where (see ActionRun::itemsLeft) and, but after the last, journals how
    // far the run got, on what item the next action begins, and the outputs
    // noted so far.
    void noteActionStep(ActionRun& run, const ComVantorel_FerloRule& rule, const RuleFacts& facts, int done,
                        const QString& left, const std::optional<struct statx>& leftNow);
    // A run of the rule's actions on the item at `itemPath` (identity
    // `itemID`, as the journal names it): its run dictionary carries the
    // notes of its copies (kept in `record` too) and of its scripts.
    ActionRun beginActionRun(const QString& itemPath, const QString& itemID, const RuleFacts& facts,
                             const platform::Dictionary& record);
    // Runs the rule's actions on `file` (read as `fileNow`; named `shown` in
    // the log) from the run's first action, the one way every run of a
    // rule's actions goes, in the walk and after it: the journal's step
    // line before the first and after each (see noteActionStep), `handed`
    // given back to the rule when it goes on, the run's `done` kept as they
    // end, and the stop at an item gone between two. Whether they completed.
    bool performRuleActions(ActionRun& run, ComVantorel_FerloRule& rule, const RuleFacts& facts, const FilePtr& file,
                            const std::optional<struct statx>& fileNow, const QString& shown,
                            const platform::Dictionary* handed);
    // After action `done` of the rule named `ruleName` nothing stands where
    // the item (`shown`) was left (the user deleted it while a script ran,
    // say): the rule stops there, and the log says which actions are not run.
    void stopAtGoneItem(const QString& shown, const QString& ruleName, int done, platform::Dictionary& runDictionary);
    // A completed run: what it made and where it left the item (`file` as
    // the actions left it) learn that the rule with `signature` is done on
    // them, and the item itself the rules `itself` (its record's), in the
    // records inside the folder (storeCarriedSignatures); outputs known by
    // identity are noted.
    void carryRunOutputs(const ActionRun& run, const QString& signature, const platform::Array& itself,
                         const FilePtr& file);
    // The run completed: each item an action left that still stands where
    // it was left is among the run's created paths.
    void claimItemsLeft(ActionRun& run);
    // The places the run's actions left the item at (see ActionRun::itemsLeft)
    // where it still stands.
    static QStringList standingItemsLeft(const ActionRun& run);
    // Journals the outputs the run dictionary names that are not yet journaled.
    void journalNewOutputs(ActionRun& run, const QString& signature);
    // After a complete walk, goes on with the rules a kill cut short on
    // items the walk does not meet (see
    // ComVantorel_FerloFileDB::takeProgressOutsideTheWalk): from the first
    // action not done, on the item where the actions left it, while it
    // stands there as it was left and its rule is still on; otherwise the
    // log names the file and the actions not run. An item whose script
    // still runs waits for a later run.
    void goOnOutsideTheWalk(ComVantorel_FerloFileDB& database);
    void goOnOutsideTheWalk(ComVantorel_FerloFileDB& database, ComVantorel_FerloFileDB::ProgressOutside& left);
    // An action failed where the rule went on outside the walk after `done`
    // of them, the file now at `at`: the progress is kept, from the action
    // that failed, and retried along the error sequence (never dropped).
    void keepFailedProgress(ComVantorel_FerloFileDB& database, ComVantorel_FerloFileDB::ProgressOutside& left,
                            const ComVantorel_FerloRule& rule, int done, const QString& at);
    // The rule's actions failed on the walk's item after some were done:
    // its progress is kept with the item where the actions left it, so
    // that its retry goes on from the action that failed (a rename before
    // it is not made again). The item outside the folder (a copy the
    // actions went on with) is gone on with after the walk. Returns the
    // progress for the walked record itself, where the actions left the
    // item at its name, for keepFailure to journal and store with the
    // failure.
    platform::Dictionary keepFailedRunProgress(ItemEvaluation& item, const ComVantorel_FerloRule& rule,
                                               const RuleFacts& facts, const ActionRun& run);
    // The rule failed and goes on with what its actions took out of the
    // folder: the item they left inside it is done for the rule.
    void markDoneInsideTheFolder(ItemEvaluation& item, const ActionRun& run, const QString& signature);
    // Journals the failure its rule's actions just left in the item's
    // record, with what `carried` holds (the progress keepFailedRunProgress
    // returned), and stores both.
    void keepFailure(ItemEvaluation& item, platform::Dictionary carried);
    // Logs and forgets what a kill left of rules the evaluation of the
    // item through `rules` did not resume.
    void dropCutRules(ItemEvaluation& item, const ComVantorel_FerloRuleListSnapshot::List& rules);
    // The name of the cut rule with `signature` (`stored` when it was cut,
    // else as `rules` hold it) and why it does not go on: switched off, no
    // longer matching, not reached (the evaluation went through the first
    // `reached` of `rules`), edited or removed.
    struct CutRuleFate {
        QString name;
        QString reason;
    };
    CutRuleFate fateOfCutRule(const QString& signature, const QString& stored,
                              const ComVantorel_FerloRuleListSnapshot::List& rules, std::size_t reached);
    // Records a run's outcome in the item's record; true when the next rule
    // is evaluated too (the actions asked to continue, on the item in place).
    bool recordRuleOutcome(ItemEvaluation& item, RuleMatch& match, const RuleFacts& facts, ActionRun& run);
    // The identity of the item the run left at the path it began with: the
    // one it began with, unless its actions changed what stands there.
    QString identityLeftAtStart(const ItemEvaluation& item, const ActionRun& run) const;
    // What a completed run asks for besides its signature; true when it continues.
    // The run's claimedLeft: where actions left the item itself, still standing there.
    bool recordCompletedRun(ItemEvaluation& item, const QString& signature, const ActionRun& run);
    // Notes that the item at `path`, where actions left it, is one the
    // rules with `signatures` are done on: its record learns it once the
    // item's evaluation ends (storeCarriedSignatures).
    void carrySignatures(const QString& path, const platform::Array& signatures);
    // Puts what the evaluation of `walked` (its record) carried into the
    // records of the items where its actions left them, in the database the
    // pass writes: a kill after that write repeats nothing, and no later
    // pass needs a signature held in memory. The paths are looked at again
    // in the next pass, unless the walk meets them first.
    void storeCarriedSignatures(const platform::Dictionary& walked);
    // Notes that the record of the item at `path`, where actions left it,
    // is to hold the keys of `state` once the item's evaluation ends (a
    // failed rule's progress and error, see keepFailedRunProgress).
    void carryRecordState(const QString& path, const platform::Dictionary& state);
    // The item's signatures, predicted time and polling, and, when no rule
    // matched, no errors or signatures left over.
    void recordEvaluationOutcome(ItemEvaluation& item);
    // The "File moved" event with `eventFormat`, then the item and its companion to the Trash.
    void trashStep(const FilePtr& file, const FilePtr& companion, const QString& eventFormat);
    void lowerPredictedFireTime(double time);

    // Trash steps.
    enum class TrashRemoval { ForAge, ForSize, ForTrim };
    // When the item was trashed: its info file's date, a date in the future
    // (the clock was set back since) read as `now`.
    double trashDateAdded(const FilePtr& file, double now) const;
    // Deletes a trashed item (securely when set) with its info file; logs
    // the outcome and its event. *recordChanged is set when a failure event
    // changed the item's record.
    bool removeTrashItem(const FilePtr& file, TrashRemoval reason, bool* recordChanged);
    // The age and oversize checks of one item; lowers *next to its fire time.
    std::optional<TrashRemoval> trashRemovalDue(const FilePtr& file, platform::Dictionary& record, double now,
                                                double* next, bool* changed);
    // App sweep of one trashed item, and the put-back offer of a support-files folder.
    bool sweepTrashedApplication(const FilePtr& file, platform::Dictionary& record,
                                 const std::optional<platform::Dictionary>& parentContents,
                                 const std::optional<platform::Dictionary>& fileMap);
    bool offerSupportFilesBack(const FilePtr& file, platform::Dictionary& record,
                               const std::optional<platform::Dictionary>& parentContents);
    // A new folder in the Trash whose items folder is `trashFiles`, with its
    // info file; "" after logging "Could not create directory".
    QString makeSupportFilesDirectory(const QString& trashFiles, const QString& baseName);
    bool trashFlag(const QString& key) const { return trashSettings_.value(key).toBool(); }

    // Typed preference reads: a value of the wrong type reads as the default, with a log line.
    static bool flagPreference(const QString& key);

    // Start-up state.
    QString folderIdentifier_;
    bool forced_ = false;
    int lockDescriptor_ = -1;
    ComVantorel_FerloFolder::Ptr folder_;
    ComVantorel_FerloRuleSetPtr ruleSet_;
    // Of the rules of ruleSet_, which holds them; emptied when it is replaced.
    QHash<const ComVantorel_FerloRule*, RuleFacts> ruleFacts_;
    // The matchers of the list of rules they were made for, which is held so
    // that no other list takes its place (and address) unnoticed.
    ComVantorel_FerloRuleListSnapshot::List matchedRules_;
    std::vector<ComVantorel_FerloRuleMatcher> ruleMatchers_;
    QSet<QString> monitoredAttributes_;
    quint64 directoryDepth_ = 0;
    bool purgeDupes_ = false;
    bool purgePartialDownloads_ = false;
    platform::Value partialDownloadMaxAge_;
    quint32 folderFlags_ = 0;
    bool scanInvisibles_ = false;
    platform::Dictionary trashSettings_;
    quint64 trashSizeLimit_ = ~quint64(0);
    std::shared_ptr<ComVantorel_FerloEventLogger> eventLogger_;
    std::optional<platform::Array> uninstallEntries_;
    std::optional<platform::DBusProxy> sweeperProxy_;
    // The Trash directory being walked, so that its info files are read
    // directly rather than found again for every item.
    std::optional<platform::TrashDirectory> trashDirectory_;
    ComVantorel_PemmetSequence errorRetrySequence_;
    ComVantorel_PemmetSequence busyRetrySequence_;
    ComVantorel_PemmetSequence passSleepSequence_;
    bool databaseDirty_ = false;
    double leftoverScriptBound_ = ferloDefaultScriptTimeoutSeconds;
    int scriptStartStallMs_ = 0;
    // Whether the last pass of the directory wrote its database (and the
    // write succeeded).
    bool writtenByLastPass_ = false;
    // See recordsNotKept().
    bool journalUnwritable_ = false;
    bool databaseUnwritten_ = false;
    // The folder's database as standsOnItsVolume() opened it (none when it
    // had none), for the directory `openedRoot_`, and the volume the
    // folder stands on now, which the database learns.
    std::unique_ptr<ComVantorel_FerloFileDB> openedDatabase_;
    QString openedRoot_;
    std::optional<platform::VolumeMark> volumeMark_;
    bool aborted_ = false;

    // Pass-level state.
    platform::Date processTime_;
    double predictedFireTime_ = 0.0;
    double errorFireTime_ = 0.0;
    double busyFireTime_ = 0.0;
    bool fileChanged_ = false;
    bool needsPolling_ = false;
    // What the evaluation of the walk's current item carries where its
    // actions left it: path -> signatures (see carrySignatures).
    QHash<QString, QList<platform::Array>> carriedSignatures_;
    // And the keys its record holds there besides (see carryRecordState).
    QHash<QString, platform::Dictionary> carriedStates_;
    // Where actions left items this pass, to look at in the next.
    QSet<QString> carriedPaths_;
    QSet<QString> unavailablePaths_;
    // When each item whose actions failed in this run may try them again
    // (seconds since the reference date), by its path: the passes of one
    // run come seconds apart, and an item retried at each of them would
    // fail (and be reported) a dozen times in a minute.
    QHash<QString, double> errorRetryDue_;
    // The error times of rules that failed where they went on outside the
    // walk, by the file's path, for their retries in this run.
    QHash<QString, platform::Dictionary> outsideFailures_;
    std::shared_ptr<ComVantorel_PemmetPathSet> triggerPaths_;
    double requestedTime_ = 0.0;
    ComVantorel_FerloFileDB* database_ = nullptr;
    // The folders to process, as their paths led when the run began (links
    // followed), and the one being processed: the walk goes through that
    // folder or none.
    QHash<QString, platform::FileIdentity> directoryIdentities_;
    std::optional<platform::FileIdentity> rootIdentity_;
    // One index of open files for the walk's busy test and the test right
    // before actions; openFilesTime_ is when the walk last asked for a fresh one.
    std::unique_ptr<platform::OpenFileIndex> openFiles_;
    double openFilesTime_ = 0.0;
    // Set by the evaluation of the item that it held back as busy before its
    // actions ran; the walk then keeps its busy keys.
    bool heldBackBusy_ = false;
    // Set by the evaluation when actions that ran on the item said they
    // changed it (a script among them may have rewritten it at its name, or
    // taken it away); the walk then looks at what stands at its name.
    bool actionsChangedItem_ = false;
    // The name of the last rule whose actions ran on the item being
    // evaluated, for the moves it counts; empty when none ran.
    QString actingRule_;
    // The walk that offered the item being evaluated; null between items.
    ComVantorel_FerloChildFileDataEnumerator* walkedBy_ = nullptr;

    std::shared_ptr<ComVantorel_FerloSchedulerConnection> scheduler_;
    std::shared_ptr<ComVantorel_FerloSleeper> sleeper_;
    platform::Dictionary sentMetrics_;
    QList<int> passCounts_;
};
