#pragma once

#include "platform/core/ClassRegistry.h"
#include "platform/core/Error.h"
#include "platform/core/Object.h"
#include "platform/core/Value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

struct statx;
class ComVantorel_FerloEventLogger;
class ComVantorel_FerloFileData;
class ComVantorel_FerloFolder;
class ComVantorel_FerloRule;

class ComVantorel_FerloAction;
using ComVantorel_FerloActionPtr = std::shared_ptr<ComVantorel_FerloAction>;

// One step a rule performs on a matching file. This is the base of the
// action family: it holds the action's value (parameter) and its options,
// answers the questions a rule asks of every action, and archives itself.
// The kinds (move, copy, rename, ...) derive from it and override what they
// do differently; the base action itself does nothing and succeeds.
//
// Run protocol: the rule sends executeWithObject() to its actions in order,
// on the caller's thread, with one run dictionary shared by the actions of
// one rule run on one file (none, for a run nobody reads back). false ends
// the rule's chain; true with "Stop" set in the run dictionary ends it too,
// as a success. The keys the kinds set are listed below as constants.
//
// Signature: actionSignature() is "<name>:<parameter text>,<options text>",
// where the options text is the canonical description of the options
// dictionary (sorted keys), so a changed option makes a changed signature.
// The rule's signature wraps each action's in parentheses, and the worker
// records it per file: it is frozen by golden tests.
//
// Keyed coding: "parameter" (any archivable object) and "options" (a
// dictionary of option values); "option", the legacy single flag, is read
// (false when absent) but never written. An archive without "options"
// decodes with an empty dictionary, so options() is always a dictionary.
// Archives that name the class "FerloAction" decode as this class.
//
// Kinds register with registerActionClass() (name, archived class name,
// maker), in the order the rule editor offers them; actionClassWithName()
// finds them. The rule back reference is weak, neither archived nor copied.
class ComVantorel_FerloAction : public platform::Object {
public:
    static QString archivedClassName() { return QStringLiteral("ComVantorel_FerloAction"); }
    static constexpr bool supportsSecureCoding() { return true; }

    // Run-dictionary keys (values are true booleans unless said otherwise).
    static inline const QString fileChangedKey = QStringLiteral("File Changed");
    static inline const QString trackOutputFileKey = QStringLiteral("Track Output File");
    static inline const QString createdPathsKey = QStringLiteral("Created Paths"); // array of paths
    // Items the actions put where no path of theirs tells (a script that
    // moved its file into a subfolder): array of file identifiers
    // (ComVantorel_FerloRuleEngine::fileIDForStat), each the rule's output
    // wherever the walk meets it.
    static inline const QString outputIdentitiesKey = QStringLiteral("Output Identities");
    static inline const QString dirtyKey = QStringLiteral("Dirty");
    static inline const QString stopKey = QStringLiteral("Stop");
    static inline const QString recurseKey = QStringLiteral("Recurse");
    static inline const QString continueKey = QStringLiteral("Continue");
    static inline const QString unavailablePathsKey = QStringLiteral("Unavailable Paths"); // array of distinct paths
    static inline const QString internalInconsistencyException = QStringLiteral("NSInternalInconsistencyException");

    // How many folder levels below a file an action needs: all of them.
    static constexpr quint64 allLevels = ~quint64(0);

    // ---- The registry of kinds ------------------------------------------------

    using Maker = std::function<ComVantorel_FerloActionPtr()>;
    struct Kind {
        QString name;      // the action name ("move")
        QString className; // the archived class name
        Maker make;
    };
    // The 32 action names in the order the rule editor offers them.
    static const QStringList& registryOrder();
    // Adds a kind at its place in registryOrder() (a name not in it goes
    // after all others, in registration order), so the list reads the same
    // whichever module registers first; a name already registered is
    // replaced in place (its position is kept).
    static void registerActionClass(const QString& name, const QString& className, Maker make);
    // The kinds in registration order.
    static QList<Kind> actionClasses();
    // The kind registered under `name`; none for an unknown name.
    static std::optional<Kind> actionClassWithName(const QString& name);

    // Registers the base class (and the alias "FerloAction") with
    // platform::ClassRegistry; calling it again changes nothing.
    static void registerClasses();

    // What a kind's registerKind() does: registers class K (derived from this
    // class) with platform::ClassRegistry, the names older rule files used
    // for it as aliases, and K under `name` in the list of kinds; once per
    // kind, later calls change nothing.
    template <typename K>
    static void registerKindClass(const QString& name, const QStringList& olderClassNames = {})
    {
        static std::once_flag once;
        std::call_once(once, [&] {
            platform::ClassRegistry::add<K>({archivedClassName()});
            for (const QString& older : olderClassNames)
                platform::ClassRegistry::registerAlias(older, K::archivedClassName());
            registerActionClass(name, K::archivedClassName(), [] { return std::make_shared<K>(); });
        });
    }

    // A new action: no parameter, the legacy flag off, empty options.
    ComVantorel_FerloAction();
    ~ComVantorel_FerloAction() override;

    // The kind's name. The base class has none: it throws a
    // platform::FerloException "NSInternalInconsistencyException" with
    // "+actionName must be overridden for <class>.".
    virtual QString actionName() const;
    // The same as actionName().
    QString name() const { return actionName(); }

    // ---- Running ---------------------------------------------------------------

    // The run's event logger, installed once by the worker for every action
    // (none outside a worker run: actions then report nothing).
    static void setEventLogger(std::shared_ptr<ComVantorel_FerloEventLogger> logger);
    static std::shared_ptr<ComVantorel_FerloEventLogger> eventLogger();

    // Runs the action on `file`. `runDictionary` may be null (nothing is
    // read back). The base action does nothing and answers true.
    virtual bool executeWithObject(const std::shared_ptr<ComVantorel_FerloFileData>& file,
                                   platform::Dictionary* runDictionary);

    // ---- Questions the rule asks ----------------------------------------------

    virtual bool usesFolder(const ComVantorel_FerloFolder& folder) const; // false
    virtual bool alwaysRun() const;                                       // false
    virtual bool usesPatterns() const;                                    // false
    virtual bool usesTags() const;                                        // false
    virtual bool precludesContinuation() const;                           // false
    virtual bool isValid() const;                                         // true
    virtual quint64 maxDirectoryDepth() const;                            // 0

    // Tokens. definedCustomTokens: the custom tokens the action defines
    // (none in the base). usedCustomTokens and referencedTokens: with
    // patterns, the custom match tokens the parameter's tokens refer to;
    // with tags, those referred to by the sub-tokens of the parameter's
    // token elements (distinct); else none. referencingTokens: the tokens
    // of the parameter (or of the tag tokens' sub-tokens) that refer to a
    // custom token. allTokens: definedCustomTokens, then referencingTokens.
    virtual QList<platform::ObjectPtr> definedCustomTokens() const;
    virtual QList<platform::ObjectPtr> usedCustomTokens() const;
    virtual QList<platform::ObjectPtr> referencedTokens() const;
    virtual QList<platform::ObjectPtr> referencingTokens() const;
    QList<platform::ObjectPtr> allTokens() const;

    // Tag names the action uses (none in the base), and its tag tokens.
    virtual QStringList referencedTags() const;
    virtual QList<platform::ObjectPtr> dynamicTags() const;

    // "<name>:<formatParameterForSignature>,<options description>".
    QString actionSignature() const;
    // The parameter's description, "" without a parameter.
    virtual QString formatParameterForSignature() const;
    // What the rule search matches: the parameter's display value ("" without one).
    virtual QString searchText() const;
    // Words and quoted phrases of the search text longer than two characters.
    virtual QStringList completionStrings() const;

    // ---- Fields -----------------------------------------------------------------

    // Guarded: the pane's background work may read it while the main thread sets it.
    platform::Value parameter() const;
    void setParameter(const platform::Value& parameter);
    bool option() const { return option_; }
    void setOption(bool option) { option_ = option; }
    // The dictionary itself (shared: changes in place are the action's).
    platform::Dictionary options() const { return options_; }
    std::shared_ptr<ComVantorel_FerloRule> rule() const { return rule_.lock(); }
    void setRule(const std::weak_ptr<ComVantorel_FerloRule>& rule) { rule_ = rule; }

    // Adds `path` to the run dictionary's "Unavailable Paths" (made on first
    // use; a path already there is not added again). A null dictionary is left alone.
    static void _addPathToUnavailablePaths(const QString& path, platform::Dictionary* runDictionary);

    // ---- Shared services for the kinds (ActionServices.cpp) -----------------------

    using FilePtr = std::shared_ptr<ComVantorel_FerloFileData>;

    // Option keys of the kinds that move or copy items.
    static inline const QString replaceExistingKey = QStringLiteral("replaceExisting");
    static inline const QString throwAwayDupesKey = QStringLiteral("throwAwayDupes");
    static inline const QString keepFolderStructureKey = QStringLiteral("keepFolderStructure");

    // What "replaceExisting" asks for when the target name is taken.
    enum ReplaceMode : quint64 {
        keepBothItems = 0,       // the new item gets a unique name
        replaceExistingItem = 1, // the existing item goes to the Trash first
        skipExistingItem = 2,    // the existing item makes the file a duplicate
    };
    // What "keepFolderStructure" recreates below the destination.
    enum FolderStructure : quint64 {
        noFolderStructure = 0,
        enclosingFolderName = 1,    // the enclosing folder's name
        pathBelowWatchedFolder = 2, // the enclosing folder's path below the watched folder
        fullEnclosingPath = 3,      // the enclosing folder's whole path
    };
    // Answers of the destination check.
    enum DestinationCheck : int {
        destinationReady = 0,          // go ahead: the target path is set
        destinationNotCreated = 1,     // the destination folder could not be made
        destinationIsSource = 2,       // the item would stay where it is (same device and inode)
        destinationHoldsDuplicate = 3, // the file is a duplicate of an item there
        existingNotRecycled = 4,       // the item to replace could not go to the Trash
        noUniqueName = 5,              // no free name was found
    };

    // The destination check of moves and copies. `destination` is the folder
    // path on entry and the target path on return (set from the step where the
    // file's name is added). Unless `isTrash`, the folder structure option
    // extends the destination first; the destination is then made with its
    // parents (names are used as the folders on disk spell them). Same-item
    // tests compare device and inode, never names: the destination folder that
    // is the source's own folder, and an existing target that is the source
    // itself (a hard link, a case-insensitive volume), answer
    // destinationIsSource, so nothing is trashed or replaced by mistake. An
    // existing target: in the Trash always a unique name; mode skip, or equal
    // contents with `preventDupe`, a duplicate; mode keep-both a unique name;
    // mode replace trashes it. With `preventDupe` and a free target, an item
    // with equal contents under a name of which the file's name is a duplicate
    // copy (all naming schemes of the rule engine) is a duplicate too.
    // `destinationLook`: what the caller's look at the destination folder
    // read just before (it found a folder there), when it made one; that
    // folder is then not looked at again.
    static int _processMoveCopyOptions(const FilePtr& source, QString* destination, bool preventDupe,
                                       quint64 replaceExisting, quint64 folderStructureOption, bool isTrash,
                                       platform::Error* error, const struct statx* destinationLook = nullptr);

    // The complete move and copy: the item goes to `target` (never replacing
    // anything there: FileTransfer, verified across file systems; a target in
    // a Trash's items folder is a trashing with its info file, and the item
    // may then get another free name there), the file data then stands for
    // the new item, and its comment is written on it. True once the item is
    // at its new place: a comment that cannot be written is logged (log line
    // and error event, without marking the file failed) and does not undo or
    // deny the move. False, with the error stored on the file data, when the
    // item did not move.
    // The comment is read before a move only where the move could lose it:
    // a move within one file system (a rename, or a copy between two mounts
    // of it, which copies extended attributes) keeps it with the item. A
    // target in the item's own folder is told from the paths;
    // `withinFileSystem` says that the caller saw the target's folder on the
    // item's file system.
    static bool _completelyMoveFile(const FilePtr& file, const QString& target, bool withinFileSystem = false);
    static bool _completelyCopyFile(const FilePtr& file, const QString& target);
    // The move of _completelyMoveFile, for a caller that tries the target
    // name before it knows whether it is free: a taken name (EEXIST) is no
    // failure then, only false with *taken set (nothing logged or stored).
    static bool _completelyMoveFileUnlessTaken(const FilePtr& file, const QString& target, bool* taken,
                                               bool withinFileSystem = false);
    // The same, taking another unique name in the target's folder whenever
    // the name was taken meanwhile (EEXIST), until one is free: *target ends
    // as the path used. For keep-both moves, copies and renames.
    static bool _completelyMoveFileToFreeName(const FilePtr& file, QString* target, bool withinFileSystem = false);
    static bool _completelyCopyFileToFreeName(const FilePtr& file, QString* target);
    // The copy of `file` into `destination` (the folder, before the folder
    // structure option extends it) that an earlier run put at one of
    // `earlier` and was cut short before it was recorded: the first of them
    // in that folder holding the file's contents (and not the file itself).
    // The file data then stands for it as after _completelyCopyFile (its
    // path saved, the comment carried). Answers its path; "" when none is
    // such a copy, with nothing changed.
    static QString _adoptEarlierCopy(const FilePtr& file, const QString& destination, quint64 folderStructureOption,
                                     const QStringList& earlier);

    // Whether `name` can be one component of a path: not empty, not "." or
    // "..", no "/" or NUL, at most 255 bytes in UTF-8.
    static bool isUsableFileName(const QString& name);

    // The time-out, in ticks of 1/60 s, of a media-library import of `file`:
    // "ImportTimeout" seconds per gigabyte (10^9 bytes; 80 when the preference
    // is not a number of at least 1) times the size, at least 60 s.
    static qint64 _importTimeoutForFile(const FilePtr& file);
    static qint64 importTimeoutForSize(quint64 bytes, const platform::Value& rate);

    // ---- Kinds whose parameter is a destination folder --------------------------

    // The parameter as a folder; none when it holds something else.
    std::shared_ptr<ComVantorel_FerloFolder> destinationFolder() const;
    // usesFolder() of such kinds: the very folder object held (identity).
    bool holdsFolder(const ComVantorel_FerloFolder& folder) const;
    // formatParameterForSignature() of such kinds: the folder's path.
    QString destinationPathForSignature() const;
    // isValid() of such kinds: a folder that still resolves.
    bool hasValidDestination() const;
    // The real folder for `file`: the folder itself, or what an abstract one
    // (and the Trash) stands for; none when it stands for nothing.
    static std::shared_ptr<ComVantorel_FerloFolder> resolvedFolder(const std::shared_ptr<ComVantorel_FerloFolder>& folder,
                                                                   const FilePtr& file);

    // ---- Run dictionary and reporting -------------------------------------------

    // Sets `key` to true in the run dictionary; a null dictionary is left alone.
    static void setRunFlag(platform::Dictionary* runDictionary, const QString& key);
    // Appends `value` to the array at `key` in the run dictionary, unless it
    // holds it already: what an action notes of its run adds to what the
    // rule's earlier actions noted, never replaces it. A null dictionary is
    // left alone.
    static void appendToRunList(platform::Dictionary* runDictionary, const QString& key, const platform::Value& value);
    // Whether `key` is true in the run dictionary (false without one).
    static bool runFlag(const platform::Dictionary* runDictionary, const QString& key);
    // The English text in the user's language (Qt's translations, context "Ferlo").
    static QString localizedString(const char* english);

    // A failure of `file`: localises title and description format, logs it
    // through the run's event logger (none installed: a log line) and sets
    // "Dirty" when the logger recorded it in the file's record. Always answers
    // false, so that a kind can `return reportFileError(...)`. Without objects
    // the file is the only one.
    static bool reportFileError(const char* title, const char* descriptionFormat, const FilePtr& file,
                                platform::Dictionary* runDictionary, const platform::Array& objects = {});
    // A success event ("File Event") about `file` with these objects.
    static void reportFileEvent(const char* title, const char* descriptionFormat, const platform::Array& objects,
                                const FilePtr& file);
    // A "File Event" about `file`, the file being the only object.
    static void reportSingleFileEvent(const char* title, const char* descriptionFormat, const FilePtr& file);
    // The destination folder is not reachable: its path (when it has one)
    // joins "Unavailable Paths" and "Destination folder %@ is unavailable.
    // Will try again later." is recorded on a file data of that path, under
    // `title`. Answers false.
    static bool reportUnavailableDestination(const ComVantorel_FerloFolder& destination, const char* title,
                                             platform::Dictionary* runDictionary);

    // ---- Object -----------------------------------------------------------------

    QString className() const override { return archivedClassName(); }
    // Same class, equal (or same) parameters, equal legacy flags and equal options.
    bool isEqual(const platform::Object& other) const override;
    std::size_t hash() const override;
    QString description() const override;
    // A new action of the same kind with a deep copy of the parameter and
    // of the options, the legacy flag, and no rule.
    platform::ObjectPtr copy() const override;
    platform::ObjectPtr deepCopy() const override { return copy(); }
    void encodeWithCoder(platform::KeyedArchiver& coder) const override;
    bool initWithCoder(platform::KeyedUnarchiver& coder) override;

protected:
    // A new empty object of the same class, for copy(); kinds answer their own.
    virtual ComVantorel_FerloActionPtr makeEmpty() const;

private:
    // The parameter's elements when it is a list, else none.
    platform::Array parameterArray() const;
    QList<platform::ObjectPtr> tagSubTokens() const;

    mutable std::mutex parameterMutex_;
    platform::Value parameter_;
    bool option_ = false;
    platform::Dictionary options_;
    std::weak_ptr<ComVantorel_FerloRule> rule_;
};
