#pragma once

#include "model/files/Folder.h"
#include "model/rules/Rule.h"
#include "model/rules/RuleListSnapshot.h"

#include "platform/core/Date.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class ComVantorel_PemmetFileAlias;

class ComVantorel_FerloRuleSet;
using ComVantorel_FerloRuleSetPtr = std::shared_ptr<ComVantorel_FerloRuleSet>;

// The ordered rules of one watched folder with the folder's options.
//
// Stores (see ComVantorel_FerloRulesFile and ComVantorel_FerloLocalRulesDatabase):
// the folder's own rules file, the local rules database (per machine: which
// rules are switched on, the options, the shared file's bookmark, the last
// sync time) and, for a folder whose rules are shared with other folders or
// machines, a user-chosen shared rules file of which the own file keeps a
// local copy. Every file is written atomically.
//
// The class side keeps every set this process loaded: one per folder,
// sharing ONE rules array among all cached sets that sync to the same
// shared file, and a queue of dirty sets for flushRuleSets(). The worker
// only reads (readRuleSetForFolder) and never flushes; the queue holds its
// sets weakly, so sets nobody keeps leave it by themselves.
//
// Dirty mask: 0x1 write the local database only; 0x2 write the own rules
// file; 0x4 write the own file and the shared file (then the sync time
// becomes now); 0x8 the sync time becomes now; 0x10 the rules changed
// through another folder syncing with the same shared file: write the own
// file and the local database, leaving the sync state to that folder.
// dirty() adds 0xFFFFFFFF. Adding bits queues the set (unless it has no
// folder and is not being read for one) and posts
// "FerloRulesetDirtyNotification" synchronously. A cached set that uses a
// shared file and gets 0x4 gives 0x10 to every other cached set syncing
// with that file: they hold the same rules, so their own copies (which
// their workers fall back on) and their switches for rules new to them
// follow, while only the changing set counts it as a local change.
//
// Active flags: a rule's isActive() is its switch for the folder. Sets
// that sync with a shared file hold the same rule objects as the other
// folders syncing with it, so each such set keeps its own switches (from
// its local database); switch rules with setRuleActive() and ask
// isRuleActive(), which work for every set.
//
// A set that could not be read keeps readError() and is never written:
// a flush reports an error instead, so that changes made to it are not
// lost silently and its files are not overwritten by it.
//
// Keyed coding: "rules" (list of rules), "version" (22), "modificationDate";
// "options" is read from archives older than the local database. A set
// decoded from an older version is converted right after decoding and
// comes out dirty with every bit; a current one comes out as it was read.
//
// One thread: the worker's, or the pane's main thread; nothing is locked.
class ComVantorel_FerloRuleSet final : public platform::Object {
public:
    using FolderPtr = ComVantorel_FerloFolder::Ptr;
    // Answers true to take the copy read again, false to keep the cached one.
    using ConflictHandler = std::function<bool()>;
    using Block = std::function<void(const FolderPtr& folder, const ComVantorel_FerloRuleSetPtr& set, bool* stop)>;

    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloRuleSet"); }
    static constexpr bool supportsSecureCoding() { return true; }
    static inline const QString dirtyNotification = QStringLiteral("FerloRulesetDirtyNotification");
    static constexpr qint64 currentArchiveVersion = 22;

    enum DirtyBit : quint64 {
        localDatabaseBit = 0x1,
        localFileBit = 0x2,
        sharedFileBit = 0x4,
        syncTimeBit = 0x8,
        peerRulesBit = 0x10,
        allBits = 0xFFFFFFFF,
    };

    // Option keys.
    static inline const QString purgeDupesOption = QStringLiteral("PurgeDupes");
    static inline const QString purgePartialDownloadsOption = QStringLiteral("PurgePartialDownloads");
    static inline const QString partialDownloadMaxAgeOption = QStringLiteral("PartialDownloadMaxAge");

    // Registers the set, rule, condition and action classes; idempotent.
    static void registerClasses();

    // ---- Loading, caching, sharing (one process-wide cache) --------------------------

    // The cached set of the folder, loading it on a miss; a set that cannot
    // be loaded is a blank set carrying the error. Null only for no folder.
    static ComVantorel_FerloRuleSetPtr ruleSetForFolder(const FolderPtr& folder);
    // A blank set for a new folder, cached and dirty (replacing a cached one, logged).
    static ComVantorel_FerloRuleSetPtr generateNewRuleSetForFolder(const FolderPtr& folder);
    // Loads from disk without touching the cache. Null with *error on
    // failure; a set read from the own copy because the shared file could
    // not be read comes with "Ferlo" 902 in *error and carries readError().
    static ComVantorel_FerloRuleSetPtr readRuleSetForFolder(const FolderPtr& folder, platform::Error* error);
    // One rules file, with or without its header (see ComVantorel_FerloRulesFile).
    static ComVantorel_FerloRuleSetPtr readRuleSetFromFile(const QString& path, bool* isDirty, platform::Error* error);
    // Reads the folder's set again; a shared file changed elsewhere replaces
    // the rules of every folder syncing with it. When both the shared file
    // and the cached rules changed since the last sync, `handler` decides;
    // without a handler the copy read again is taken (as when syncing with
    // an existing file, whose rules are meant to replace the folder's).
    static bool refreshRuleSetForFolder(const FolderPtr& folder, platform::Error* error,
                                        const ConflictHandler& handler = {});
    // Whether refreshing the folder's set now would meet a conflict: both
    // the shared file and the cached rules changed since the last sync.
    // Reads the file and changes nothing, so the caller may ask the user
    // before refreshing with the answer.
    static bool sharedFileConflictForFolder(const FolderPtr& folder);
    // Whether some cached set syncing with `path` last wrote or read the
    // shared file with this content digest (ComVantorel_FerloRulesFile::contentDigest):
    // a change of the file to it is our own, or one already taken in.
    static bool isKnownSharedFileDigest(const QString& path, const QByteArray& digest);
    // Whether what stands at the shared file's `path` is not what this
    // process last wrote there or took in from there: someone else's change,
    // never to be overwritten before it is taken in or decided. A missing
    // file is no change (it is written anew).
    static bool sharedFileChangedElsewhere(const QString& path);
    // While a shared file is held, flushes write the sets syncing with it
    // to their own files only and keep them dirty for it: nothing of ours
    // replaces a changed shared file while the user decides on its conflict.
    static void setSharedFileHeld(const QString& path, bool held);
    // Makes the folder sync with the existing rules file at `path`, taking its rules.
    static bool syncRuleSetForFolder(const FolderPtr& folder, const QString& path, platform::Error* error);
    // Moves the set to another folder (the old folder's files go to the Trash).
    static void changeRuleSetForFolder(const FolderPtr& oldFolder, const FolderPtr& newFolder);
    // Flushes every queued set; false when one met an error other than its previous one.
    static bool flushRuleSets();
    // Forgets the folder's set; moves its database and own rules file to the
    // Trash (a shared file is kept).
    static void deleteRuleSetForFolder(const FolderPtr& folder);
    // Empties the cache and the shared table; no file is touched.
    static void deleteAllRules();
    static void enumerateAllRuleSetsUsingBlock(const Block& block);

    static QString _ruleSetFilePathForFolder(const ComVantorel_FerloFolder& folder);
    static QString _ruleSetDBFilePathForFolder(const ComVantorel_FerloFolder& folder);

    // Conversion of older archives: backups and the flags it raises.
    static void setDoBackupsBeforeConversion(bool on);
    static bool doBackupsBeforeConversion();
    static bool foundKeywordActions();
    static void resetFoundKeywordActions();
    static bool foundOpenMetaActions();
    static void resetFoundOpenMetaActions();
    // Sizes in the conditions of every cached set from binary to SI units
    // (once, after an upgrade from a system that counted in binary units).
    static void convertAllRulesetsToSIDataCapacityUnits();
    // Some cached set has a size condition.
    static bool usesSizeInAnySet();
    // Raised by the conversion when it removes such actions.
    static void noteFoundKeywordActions();
    static void noteFoundOpenMetaActions();
    // The rules file being read for a folder at the moment; "" otherwise.
    static QString pathBeingRead();

    // ---- Queries over every cached set -----------------------------------------------------

    static platform::Array allReferencedCriteriaShellScripts();
    static platform::Array allReferencedCriteriaAppleScripts();
    static platform::Array allReferencedCriteriaJavaScripts();
    static QStringList allReferencedNonstandardAttributes();
    static QStringList allReferencedSpotlightKinds();
    static platform::Array allReferencedFolders();
    static platform::Array allReferencedApps();
    static platform::Array allReferencedActionAppleScripts();
    static platform::Array allReferencedActionJavaScripts();
    static platform::Array allReferencedActionShellScripts();
    static platform::Array allReferencedAutomatorWorkflows();
    static platform::Array allReferencedServers();
    static QStringList allReferencedTags();

    // ---- Instance ----------------------------------------------------------------------------

    // init: no rules, no options, version 22, no folder.
    ComVantorel_FerloRuleSet();
    ~ComVantorel_FerloRuleSet() override;

    FolderPtr folder() const { return folder_.lock(); }
    void _setFolder(const FolderPtr& folder) { folder_ = folder; }

    // The rules in order (the array itself: shared with other sets syncing
    // with the same file, and edited in place by the pane).
    platform::Array rules() const { return rules_; }
    void setRules(const platform::Array& rules) { rules_ = rules; }
    std::vector<ComVantorel_FerloRulePtr> ruleList() const;
    // The same rules with the elements holding them, without copying or
    // casting while the array stays as it was: for a pass that asks for
    // them once per item.
    ComVantorel_FerloRuleListSnapshot::List ruleSnapshot() const { return ruleSnapshots_.of(rules_); }

    platform::Dictionary options() const { return options_; }
    // Stores the value (null removes the key), then dirty().
    void setOption(const platform::Value& value, const QString& key);

    std::shared_ptr<ComVantorel_PemmetFileAlias> rulesFile() const { return rulesFile_; }
    void setRulesFile(std::shared_ptr<ComVantorel_PemmetFileAlias> alias);
    bool usesSharedFile() const { return rulesFile_ != nullptr; }
    // Whether, when the set was read, its local database named a shared
    // rules file that cannot be found (a bookmark that cannot be decoded or
    // leads to no path): the folder's own copy of the rules stands in for
    // it. A set that failed to load tells it too; choosing a shared file, or
    // none, since settles it.
    bool sharedFileUnresolved() const { return sharedFileUnresolved_; }
    // The shared file's path when there is one, else the own rules file's.
    QString filePath() const;

    bool isRuleActive(const ComVantorel_FerloRule& rule) const;
    // Switches the rule for this folder and adds the local-database bit.
    void setRuleActive(const ComVantorel_FerloRulePtr& rule, bool active);
    bool hasActiveRules() const { return activeRuleCount() != 0; }
    quint64 activeRuleCount() const;
    bool hasInactiveRules() const;
    void validateRules();
    bool hasRuleUsingFolder(const ComVantorel_FerloFolder& folder) const;
    quint64 maxDirectoryDepth() const;
    // Some rule has a size condition.
    bool usesSize() const;
    // The sizes of this set's size conditions from binary to SI units;
    // true when one changed (the set is then dirty).
    bool convertToSIDataCapacityUnits();

    std::optional<platform::Date> lastModificationTime() const { return lastModificationTime_; }
    void setLastModificationTime(std::optional<platform::Date> date) { lastModificationTime_ = date; }
    std::optional<platform::Date> lastSyncTime() const { return lastSyncTime_; }
    void setLastSyncTime(std::optional<platform::Date> date) { lastSyncTime_ = date; }
    // None for an archive without a version.
    std::optional<qint64> archiveVersion() const { return archiveVersion_; }
    // Only the conversion of older archives moves it.
    void setArchiveVersion(std::optional<qint64> version) { archiveVersion_ = version; }
    quint64 originalArchiveVersion() const { return originalArchiveVersion_; }
    quint64 dirtyMask() const { return dirtyMask_; }
    void setDirtyMask(quint64 mask) { dirtyMask_ = mask; }
    const std::optional<platform::Error>& readError() const { return readError_; }
    void setReadError(std::optional<platform::Error> error) { readError_ = std::move(error); }
    const std::optional<platform::Error>& syncError() const { return syncError_; }
    void setSyncError(std::optional<platform::Error> error) { syncError_ = std::move(error); }
    // The content digest of the shared file as this set last wrote or read it; empty before.
    // What counts for every set of the file is isKnownSharedFileDigest().
    const QByteArray& sharedFileDigest() const { return sharedFileDigest_; }

    void addToDirtyMask(quint64 bits);
    void dirty() { addToDirtyMask(allBits); }

    bool flushWithError(platform::Error* error);
    bool flush() { return flushWithError(nullptr); }
    bool flushLocalDBWithError(platform::Error* error);
    bool flushLocalDB() { return flushLocalDBWithError(nullptr); }
    // Makes the set sync with a new shared file at `path`, writing its rules
    // there; an empty path stops sharing, keeping the rules in the own file.
    bool syncToFile(const QString& path, platform::Error* error);

    // The answers of every rule, in rule order.
    platform::Array referencedCriteriaShellScripts() const;
    platform::Array referencedCriteriaAppleScripts() const;
    platform::Array referencedCriteriaJavaScripts() const;
    QStringList referencedNonstandardAttributes() const;
    QStringList referencedSpotlightKinds() const;
    platform::Array referencedFolders() const;
    platform::Array referencedApps() const;
    platform::Array referencedActionAppleScripts() const;
    platform::Array referencedActionJavaScripts() const;
    platform::Array referencedActionShellScripts() const;
    platform::Array referencedAutomatorWorkflows() const;
    platform::Array referencedServers() const;
    // Distinct.
    QStringList referencedTags() const;
    QStringList monitoredAttributes() const;

    QString className() const override { return archivedClassName(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;
    // Converts a set decoded from an older archive to the current version
    // (ComVantorel_FerloArchiveConversion), backing the file up first when
    // backups are on. A version it cannot convert raises
    // "FerloRuleConversionException", which ends the decoding.
    platform::ObjectPtr awakeAfterDecoding() override;

private:
    // readRuleSetForFolder, also telling through `sharedFileUnresolved`
    // (see the member of that name) what a set that failed to load cannot
    // carry, so that the database is read once.
    static ComVantorel_FerloRuleSetPtr readRuleSetForFolder(const FolderPtr& folder, platform::Error* error,
                                                            bool* sharedFileUnresolved);
    // Whether both the cached rules (`cached`, may be null) and the file
    // read again (`fresh`) changed since the cached set's last sync.
    static bool bothChangedSinceSync(const ComVantorel_FerloRuleSet* cached, const ComVantorel_FerloRuleSet& fresh);
    // Own switches of a set that syncs with a shared file (rule identifier -> on).
    void rememberActiveFlags();
    // Makes the set hold the one rules array of its shared file (entering its
    // own when there is none yet); with `takeOwnRules` the array's contents
    // become this set's rules first.
    void joinSharedRules(bool takeOwnRules);
    // The rules this set shares with other cached sets changed through it.
    void tellPeersRulesChanged();

    std::weak_ptr<ComVantorel_FerloFolder> folder_;
    std::shared_ptr<ComVantorel_PemmetFileAlias> rulesFile_;
    platform::Array rules_;
    ComVantorel_FerloRuleListSnapshot ruleSnapshots_;
    std::optional<platform::Date> lastModificationTime_;
    std::optional<platform::Date> lastSyncTime_;
    platform::Dictionary options_;
    std::optional<qint64> archiveVersion_ = currentArchiveVersion;
    quint64 originalArchiveVersion_ = 0;
    quint64 dirtyMask_ = 0;
    std::optional<platform::Error> readError_;
    std::optional<platform::Error> syncError_;
    QByteArray sharedFileDigest_;
    QHash<QString, bool> activeFlags_;
    bool sharedFileUnresolved_ = false;
};
